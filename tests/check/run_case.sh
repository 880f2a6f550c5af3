#!/usr/bin/env bash
# Runs one case of cases.txt: the host with the checking layer preloaded and the findings sent to
# a file of their own, then compares the file with the case's lines.
#
#   run_case.sh LAYER HOST LANGUAGE CASE TABLE WORKDIR
#
# A case without lines must report nothing and its host must exit with status 0; a case with
# lines may end as the mistake makes it end (a crash, the abort the case asks for).
set -u
layer=$1 host=$2 language=$3 case=$4 table=$5 work=$6

settings=()
# A case's block runs from its "==" line to the next blank line.
expected=$(awk -v language="$language" -v name="$case" '
  /^== / {
    inside = 0
    count = split($2, hosts, ",")
    for (h = 1; h <= count; ++h) if (hosts[h] == language && $3 == name) inside = 1
    if (inside) { found = 1; for (k = 4; k <= NF; ++k) print "SETTING " $k }
    next
  }
  /^#/ { next }
  /^$/ { inside = 0; next }
  inside { print "LINE " $0 }
  END { if (!found) print "MISSING" }' "$table")
if [[ $expected == *MISSING* ]]; then
  echo "no case $case for $language in $table"
  exit 1
fi
while IFS= read -r line; do
  [[ $line == SETTING\ * ]] && settings+=("${line#SETTING }")
done <<<"$expected"
want=$(sed -n 's/^LINE //p' <<<"$expected")

mkdir -p "$work"
log="$work/$language.$case.log"
rm -f "$log"
env "${settings[@]}" VORAX_CHECK_LOG="$log" LD_PRELOAD="$layer" "$host" "$case" \
  >"$work/$language.$case.out" 2>"$work/$language.$case.err"
status=$?
got=$(cat "$log" 2>/dev/null || true)

if [ "$got" != "$want" ]; then
  echo "case $case ($language): the findings differ"
  diff <(echo "$want") <(echo "$got")
  exit 1
fi
if [ -z "$want" ] && [ "$status" -ne 0 ]; then
  echo "case $case ($language): the host exited with status $status"
  cat "$work/$language.$case.out" "$work/$language.$case.err"
  exit 1
fi
echo "case $case ($language): as expected"
