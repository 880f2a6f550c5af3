#!/usr/bin/env bash
# Builds vorax with warnings as errors and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/bootstrap.sh
build=${VORAX_BUILD_DIR:-build}
cmake -S . -B "$build" -DVORAX_WERROR=ON
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
