#!/usr/bin/env bash
# Builds vorax and its command-line host, then runs the set-up routines on the bundled example.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/bootstrap.sh
build=${VORAX_BUILD_DIR:-build}
if [ -x "$build/cli/vorax" ]; then
  echo "demo.sh: bringing the build in $build up to date..." >&2
else
  echo "demo.sh: building vorax and its command line in $build (the first time takes about half a minute)..." >&2
fi
cmake -S . -B "$build" -DVORAX_REQUIRE_CLI=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target vorax_cli >/dev/null  # it depends on libvorax
echo "demo.sh: built; running vorax demo" >&2
exec "$build/cli/vorax" demo "$@"
