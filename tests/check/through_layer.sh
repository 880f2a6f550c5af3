#!/usr/bin/env bash
# Runs a test program with the checking layer preloaded, its findings sent to a file: the
# program must pass, and the file must hold findings (the layer was in the call path and the
# program's host states hold mistakes the layer reports: zeros, NaNs, arrays over one another).
#
#   through_layer.sh LAYER WORKDIR NAME PROGRAM [ARGUMENT ...]
set -u
layer=$1 work=$2 name=$3
shift 3
mkdir -p "$work"
log="$work/$name.log"
rm -f "$log"
VORAX_CHECK_LOG="$log" LD_PRELOAD="$layer" "$@" >"$work/$name.out" 2>&1
status=$?
if [ "$status" -ne 0 ]; then
  echo "$name: exit status $status with the layer"
  tail -40 "$work/$name.out"
  exit 1
fi
if ! grep -q '^vorax-check: ' "$log" 2>/dev/null; then
  echo "$name: no finding at all: was the layer in the call path?"
  exit 1
fi
echo "$name: passed with the layer ($(wc -l <"$log") findings)"
