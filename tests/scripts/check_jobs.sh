#!/usr/bin/env bash
# The scripts' builds and tests run as many jobs at once as VORAX_JOBS says (default: every
# processor), and a bad setting is refused by name.
#
#   check_jobs.sh SOURCE_DIR
set -euo pipefail
cd "$1"
fail=0
check() {  # what, expected, actual
  if [ "$2" != "$3" ]; then
    echo "$1: expected \"$2\", got \"$3\"" >&2
    fail=1
  fi
}
jobs_of() { (cd scripts && bash -c 'source ./jobs.sh && echo "$jobs"' check_jobs.sh 2>&1); }
check "VORAX_JOBS=3" "3" "$(VORAX_JOBS=3 jobs_of)"
check "VORAX_JOBS unset" "$(nproc)" "$(env -u VORAX_JOBS bash -c "$(declare -f jobs_of); jobs_of")"
check "VORAX_JOBS=abc" "check_jobs.sh: VORAX_JOBS=abc: expected a whole number of 1 or more" \
  "$(VORAX_JOBS=abc jobs_of || true)"
check "VORAX_JOBS=0 status" "2" "$(VORAX_JOBS=0 bash -c 'source scripts/jobs.sh' 2>/dev/null; echo $?)"
# Every build and test run of the scripts takes that number: none counts the processors itself.
for script in scripts/test.sh scripts/demo.sh scripts/fuzz.sh; do
  check "$script sources jobs.sh" 1 "$(grep -c '^source scripts/jobs.sh$' "$script")"
  if grep -n 'nproc' "$script"; then
    echo "$script counts the processors itself" >&2
    fail=1
  fi
  while read -r line; do
    case $line in
      *'-j "$jobs"'* | *'-j "$build_jobs"'*) ;;
      *) echo "$script: a build or test run without the jobs setting: $line" >&2; fail=1 ;;
    esac
  done < <(grep -E 'cmake --build|ctest ' "$script" | grep -v '^ *#')
done
exit $fail
