#!/usr/bin/env bash
# Checks the binary interface of a built libvorax.so:
#   - its dynamic symbol table defines exactly the exported routines given as arguments;
#   - it needs no shared library but libc and libm;
#   - what it takes from outside is the host's names and a short list of C library and libm
#     functions: no heap, no C++ runtime, no locale, no formatted I/O.
set -u
lib=$1
shift
status=0

defined=$(nm -D --defined-only "$lib" | awk '{print $3}' | sort)
expected=$(printf '%s\n' "$@" | sort)
if [ "$defined" != "$expected" ]; then
  echo "defined dynamic symbols differ from the export table:"
  diff <(echo "$expected") <(echo "$defined")
  status=1
fi

needed=$(readelf -d "$lib" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort)
for n in $needed; do
  case "$n" in
    libc.so.6 | libm.so.6) ;;
    *) echo "needs a library beyond libc and libm: $n"; status=1 ;;
  esac
done

# Strong undefined symbols only; weak ones (__cxa_finalize, __gmon_start__, the ITM hooks) are
# the toolchain's start-up hooks and resolve to nothing when absent.
undefined=$(nm -D --undefined-only "$lib" | awk '$1 == "U" {print $2}' | sed 's/@.*//' | sort -u)
allowed='^(HOST_[A-Z]+|memcpy|memset|memmove|memcmp|log|pow|sqrt|fabs|__stack_chk_fail)$'
for u in $undefined; do
  if ! [[ "$u" =~ $allowed ]]; then
    echo "takes a symbol from outside that it must not need: $u"
    status=1
  fi
done

tags=$(nm -D --defined-only "$lib" | awk '{print $3}' | grep '@' || true)
if [ -n "$tags" ]; then
  echo "exported names carry a version tag: $tags"
  status=1
fi

[ $status -eq 0 ] && echo "libvorax ABI: $(echo "$defined" | wc -l) exports, needs: $(echo $needed)"
exit $status
