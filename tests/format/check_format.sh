#!/usr/bin/env bash
# Fails when a tracked C or C++ source is not formatted as the repository's .clang-format says.
# Fix with: git ls-files '*.c' '*.h' '*.cpp' '*.hpp' | xargs clang-format -i
set -euo pipefail
cd "$1"
git ls-files -z '*.c' '*.h' '*.cpp' '*.hpp' | xargs -0 "$2" --dry-run --Werror
