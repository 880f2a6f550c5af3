#!/usr/bin/env bash
# Builds vorax with warnings as errors and runs every test; then the robustness checks: every
# test again with AddressSanitizer and UndefinedBehaviorSanitizer, and a bounded run of every
# fuzz target (scripts/fuzz.sh, VORAX_FUZZ_SECONDS seconds each, default 20), each in a build
# directory of its own.
#
# Every stage runs, whatever an earlier one found, and ends with its summary line
# ("plain build: 225 passed, 0 failed"); the run ends with one line for all of them,
# "N passed, M failed", counting the tests of both builds and the fuzz targets. A build that
# fails counts as one failure of its stage. The exit status is 0 only when nothing failed.
# VORAX_JOBS (default: every processor) is how many compilers, tests and fuzz targets run at once.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
bash scripts/bootstrap.sh
build=${VORAX_BUILD_DIR:-build}

passed=0
failed=0

# Prints a stage's summary line and adds its counts to the run's.
summary() {
  echo "$1: $2 passed, $3 failed"
  passed=$((passed + $2))
  failed=$((failed + $3))
}

# Configures and builds one build directory with the given options, then runs its tests.
ctest_stage() {
  local stage=$1 dir=$2
  shift 2
  if ! { cmake -S . -B "$dir" -DVORAX_WERROR=ON -DVORAX_REQUIRE_CLI=ON "$@" &&
    cmake --build "$dir" -j "$jobs"; }; then
    echo "$stage: the build failed" >&2
    summary "$stage" 0 1
    return
  fi
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" 2>&1 | tee "$dir/ctest.log" || true
  # CTest's own count: "100% tests passed, 0 tests failed out of 225".
  local counts
  counts=$(sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests failed out of \([0-9]*\)$/\1 \2/p' \
    "$dir/ctest.log" | tail -1)
  if [ -z "$counts" ]; then
    echo "$stage: no test count from ctest" >&2
    summary "$stage" 0 1
    return
  fi
  local stage_failed=${counts% *} total=${counts#* }
  summary "$stage" $((total - stage_failed)) "$stage_failed"
}

ctest_stage "plain build" "$build"

# The first sanitizer report ends the test that caused it, with a stack trace.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
ctest_stage "sanitizer build" "$build-sanitized" -DVORAX_SANITIZE=ON

# One line per fuzz target from fuzz.sh: "fuzz <target>: ... no finding" or "... FINDING ...".
mkdir -p "$build-fuzzers"
fuzz_log="$build-fuzzers/fuzz.log"
fuzz_status=0
VORAX_FUZZ_BUILD_DIR="$build-fuzzers" bash scripts/fuzz.sh "${VORAX_FUZZ_SECONDS:-20}" 2>&1 |
  tee "$fuzz_log" || fuzz_status=$?
fuzz_passed=$(grep -c '^fuzz [^ ]*: .*, no finding$' "$fuzz_log" || true)
fuzz_failed=$(grep -c '^fuzz [^ ]*: FINDING' "$fuzz_log" || true)
if [ "$fuzz_status" -ne 0 ] && [ "$fuzz_failed" -eq 0 ]; then
  echo "fuzz: the fuzz build or run failed" >&2
  fuzz_failed=1
fi
summary "fuzz" "$fuzz_passed" "$fuzz_failed"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
