#!/usr/bin/env bash
# The checking layer's binary interface: it defines exactly the routine names given as
# arguments, untagged, and needs no shared library but the C library.
#
#   layer_abi.sh LAYER NAME ...
set -u
layer=$1
shift
status=0
defined=$(nm -D --defined-only "$layer" | awk '{print $3}' | sort)
expected=$(printf '%s\n' "$@" | sort)
if [ "$defined" != "$expected" ]; then
  echo "defined dynamic symbols differ from the export table:"
  diff <(echo "$expected") <(echo "$defined")
  status=1
fi
for needed in $(readelf -d "$layer" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
  case "$needed" in
    libc.so.6 | libdl.so.2) ;;
    *) echo "needs a library beyond the C library: $needed"; status=1 ;;
  esac
done
[ "$status" -eq 0 ] && echo "the layer exports the $# routine names and needs only the C library"
exit "$status"
