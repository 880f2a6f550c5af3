#!/usr/bin/env bash
# Times every JSON reader of compare.cpp, jq, Python's json.load and `vorax check` on one problem
# file, each run in its own process pinned to one CPU, and prints a Markdown table: the median
# wall-clock time of the runs, the rate in MB/s (10^6 bytes a second) and the largest peak
# resident set of the runs (/usr/bin/time's %M). The readers take turns, one run of each a
# round, so that a change of the machine's load falls on all of them alike.
#
#   bash bench/parsers/measure.sh [--runs N] [--cpu C] [--work DIR] [--before OLD] VORAX FILE
#
# VORAX is the command line (a Release build), OLD another build of it to time beside it (the
# row "vorax check, before"), FILE the problem, such as
# `python3 bench/problems/generate.py 2000 > /tmp/dense2000.json`. compare.cpp is built into
# DIR (default /tmp/vorax-parsers) with the flags of a Release build.
set -euo pipefail

runs=3
cpu=2
work=/tmp/vorax-parsers
before=
while [ $# -gt 2 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --cpu) cpu=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --before) before=$2; shift 2 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done
[ $# -eq 2 ] || { sed -n 2,13p "$0" >&2; exit 2; }
vorax=$1
file=$2
here=$(cd "$(dirname "$0")" && pwd)

mkdir -p "$work"
compare=$work/compare
g++ -std=c++20 -O3 -DNDEBUG -o "$compare" "$here/compare.cpp" -lsimdjson

# name|command, the command's words quoted as the shell reads them
printf -v c %q "$compare"
printf -v f %q "$file"
printf -v v %q "$vorax"
readers=(
  "nlohmann|$c nlohmann $f"
  "nlohmann-positions|$c nlohmann-positions $f"
  "rapidjson|$c rapidjson $f"
  "rapidjson-positions|$c rapidjson-positions $f"
  "rapidjson-positions-from-chars|$c rapidjson-positions-from-chars $f"
  "simdjson|$c simdjson $f"
  "jq empty|jq empty $f"
  "python json.load|python3 -c 'import json, sys; json.load(open(sys.argv[1]))' $f"
  "vorax check|$v check $f"
)
if [ -n "$before" ]; then
  printf -v o %q "$before"
  readers+=("vorax check, before|$o check $f")
fi

bytes=$(stat -c %s "$file")
cat "$file" >/dev/null  # in the page cache before the first run

results=$work/results.txt
: >"$results"
for ((r = 1; r <= runs; r++)); do
  for entry in "${readers[@]}"; do
    name=${entry%%|*}
    command=${entry#*|}
    eval "set -- $command"
    if ! /usr/bin/time -o "$work/time.txt" -f "%e %M" taskset -c "$cpu" "$@" >/dev/null 2>"$work/err.txt"; then
      echo "$name failed:" >&2
      cat "$work/err.txt" >&2
      exit 1
    fi
    echo "$name|$(cat "$work/time.txt")" >>"$results"
  done
done

echo "File: $file, $bytes bytes; $runs runs each, pinned to CPU $cpu; $(date -u '+%Y-%m-%d %H:%M') UTC, load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "| reader | median s | MB/s | peak MiB | time / vorax check |"
echo "|---|---|---|---|---|"
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
check=$(grep '^vorax check|' "$results" | cut -d'|' -f2 | cut -d' ' -f1 | median)
for entry in "${readers[@]}"; do
  name=${entry%%|*}
  t=$(grep "^$name|" "$results" | cut -d'|' -f2 | cut -d' ' -f1 | median)
  peak=$(grep "^$name|" "$results" | cut -d'|' -f2 | cut -d' ' -f2 | sort -g | tail -1)
  awk -v n="$name" -v t="$t" -v k="$peak" -v b="$bytes" -v c="$check" \
    'BEGIN { printf "| %s | %.2f | %.0f | %.0f | %.2f |\n", n, t, b / t / 1e6, k / 1024, t / c }'
done
