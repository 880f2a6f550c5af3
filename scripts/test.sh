#!/usr/bin/env bash
# Builds vorax with warnings as errors and runs every test; then the robustness checks: every
# test again with AddressSanitizer and UndefinedBehaviorSanitizer, and a bounded run of every
# fuzz target (scripts/fuzz.sh, VORAX_FUZZ_SECONDS seconds each, default 20), each in a build
# directory of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/bootstrap.sh
build=${VORAX_BUILD_DIR:-build}
cmake -S . -B "$build" -DVORAX_WERROR=ON -DVORAX_REQUIRE_CLI=ON
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"

# The first sanitizer report ends the test that caused it, with a stack trace.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
cmake -S . -B "$build-sanitized" -DVORAX_WERROR=ON -DVORAX_SANITIZE=ON -DVORAX_REQUIRE_CLI=ON
cmake --build "$build-sanitized" -j "$(nproc)"
ctest --test-dir "$build-sanitized" --output-on-failure -j "$(nproc)"

VORAX_FUZZ_BUILD_DIR="$build-fuzzers" bash scripts/fuzz.sh "${VORAX_FUZZ_SECONDS:-20}"
