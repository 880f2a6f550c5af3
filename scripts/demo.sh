#!/usr/bin/env bash
# Builds vorax and its command-line host, then runs the set-up routines on the bundled example.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/bootstrap.sh
build=${VORAX_BUILD_DIR:-build}
cmake -S . -B "$build" -DVORAX_REQUIRE_CLI=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target vorax_cli >/dev/null  # it depends on libvorax
exec "$build/cli/vorax" demo "$@"
