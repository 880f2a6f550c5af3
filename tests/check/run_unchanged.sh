#!/usr/bin/env bash
# Runs a host program twice, as it is and with the checking layer preloaded, and fails unless
# both exit with status 0, print the same standard output and the layer reports nothing.
#
#   run_unchanged.sh LAYER WORKDIR NAME PROGRAM [ARGUMENT ...]
set -u
layer=$1 work=$2 name=$3
shift 3
mkdir -p "$work"
log="$work/$name.log"
rm -f "$log"
"$@" >"$work/$name.bare.out" 2>&1
bare=$?
VORAX_CHECK_LOG="$log" LD_PRELOAD="$layer" "$@" >"$work/$name.layer.out" 2>&1
layered=$?
status=0
if [ "$bare" -ne 0 ] || [ "$layered" -ne 0 ]; then
  echo "$name: exit status $bare as it is, $layered with the layer"
  status=1
fi
if ! cmp -s "$work/$name.bare.out" "$work/$name.layer.out"; then
  echo "$name: the output differs with the layer"
  diff "$work/$name.bare.out" "$work/$name.layer.out" | head -20
  status=1
fi
if [ -s "$log" ]; then
  echo "$name: the layer reports findings for a correct host:"
  head -20 "$log"
  status=1
fi
[ "$status" -eq 0 ] && echo "$name: unchanged, no finding"
exit "$status"
