#!/usr/bin/env bash
# Builds vorax and its command-line host, then runs the set-up routines on the bundled example.
# VORAX_JOBS (default: every processor) is how many compilers the build runs at once.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
bash scripts/bootstrap.sh
build=${VORAX_BUILD_DIR:-build}
if [ -x "$build/cli/vorax" ]; then
  echo "demo.sh: bringing the build in $build up to date..." >&2
else
  echo "demo.sh: building vorax and its command line in $build (the first time takes about half a minute)..." >&2
fi
cmake -S . -B "$build" -DVORAX_REQUIRE_CLI=ON >/dev/null
cmake --build "$build" -j "$jobs" --target vorax_cli >/dev/null  # it depends on libvorax
echo "demo.sh: built; running vorax demo" >&2
exec "$build/cli/vorax" demo "$@"
