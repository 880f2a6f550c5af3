#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for SECONDS seconds (default 20), starting from its
# committed corpus, several at a time. Fails on any finding: a crash, a sanitizer report, a
# broken property or a hang. The input that found it is left in <build>/findings/<target>/;
# copy it into tests/fuzz/corpus/<target>/ once the fault is mended, so it stays a test.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#
# VORAX_FUZZ_BUILD_DIR (default build-fuzzers) is the build directory; VORAX_JOBS (default: every
# processor) how many compilers the build runs at once, and how many targets run at once unless
# VORAX_FUZZ_JOBS says otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
seconds=${1:-20}
shift || true
build=${VORAX_FUZZ_BUILD_DIR:-build-fuzzers}
build_jobs=$jobs
jobs=$(vorax_jobs VORAX_FUZZ_JOBS "$jobs") || exit 2

CC=clang CXX=clang++ cmake -S . -B "$build" -DVORAX_FUZZ=ON -DVORAX_WERROR=ON \
  -DVORAX_BUILD_TESTS=OFF -DVORAX_BUILD_EXAMPLES=OFF -DVORAX_BUILD_CLI=OFF >/dev/null
cmake --build "$build" -j "$build_jobs"

if [ $# -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets <"$build/fuzz/targets.txt"
fi

run_target() {
  local target=$1
  local work="$build/fuzz/run/$target"
  rm -rf "$work" "$build/findings/$target"
  mkdir -p "$work/corpus" "$build/findings/$target"
  # A scratch copy: what the fuzzer adds to its corpus stays out of the repository.
  cp tests/fuzz/corpus/"$target"/* "$work/corpus/"
  if "$build/fuzz/vorax_fuzz_$target" "$work/corpus" -max_total_time="$seconds" -max_len=2048 \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/findings/$target/" >"$work/log" 2>&1; then
    local runs
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log")
    echo "fuzz $target: ${runs:-?} inputs in ${seconds} s, no finding"
    echo ok >"$work/status"
  else
    {
      echo "fuzz $target: FINDING (log $work/log, input in $build/findings/$target/)"
      grep -E -A 30 'property failed|ERROR: |runtime error|SUMMARY' "$work/log" | head -60 ||
        tail -40 "$work/log"
    } >&2
    echo finding >"$work/status"
  fi
}

for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_target "$target" &
done
wait

status=0
for target in "${targets[@]}"; do
  [ "$(cat "$build/fuzz/run/$target/status" 2>/dev/null)" = ok ] || status=1
done
exit $status
