#!/usr/bin/env bash
# Every bundled problem file through the reference host, its arrays placed plainly and between
# inaccessible pages, the command line run once with
# libvorax.so and once with the checking layer in its place (--library): the reports, the JSON
# documents (but the library's own name) and the trace lines must be the same byte for byte, and
# the layer must report nothing, the reference host being a correct host.
#
#   cli_examples.sh VORAX LAYER EXAMPLES_DIR WORKDIR
set -u
vorax=$1 layer=$2 examples=$3 work=$4
mkdir -p "$work"
status=0
# Plain placement, and every array between inaccessible pages (the mappings the layer reads).
for problem in "$examples"/*.json; do
  for mode in "" --guarded; do
    name=$(basename "$problem" .json)${mode:+.guarded}
    for run in bare layer; do
      library=()
      [ "$run" = layer ] && library=(--library "$layer")
      [ -n "$mode" ] && library+=("$mode")
      rm -f "$work/$name.trace" "$work/$name.log"
      # The same trace path for both runs: the report names it.
      VORAX_CHECK_LOG="$work/$name.log" "$vorax" run "$problem" "${library[@]}" --exact \
        --trace "$work/$name.trace" --json="$work/$name.$run.json" >"$work/$name.$run.out" 2>&1
      echo $? >"$work/$name.$run.status"
      touch "$work/$name.trace" && mv "$work/$name.trace" "$work/$name.$run.trace"
      if [ "$run" = layer ] && ! grep -q '"library":"[^"]*libvorax_check' "$work/$name.$run.json"; then
        echo "$name: the run did not load the layer"
        status=1
      fi
      # The document names the library's file; everything else must agree.
      sed -i 's/"library": *"[^"]*"/"library":""/' "$work/$name.$run.json" 2>/dev/null || true
    done
    for part in status out trace json; do
      if ! cmp -s "$work/$name.bare.$part" "$work/$name.layer.$part"; then
        echo "$name: the $part differs with the layer"
        diff "$work/$name.bare.$part" "$work/$name.layer.$part" | head -10
        status=1
      fi
    done
    if [ -s "$work/$name.log" ]; then
      echo "$name: the layer reports findings:"
      head -5 "$work/$name.log"
      status=1
    fi
  done
done
[ "$status" -eq 0 ] && echo "every example unchanged through the layer, no finding"
exit "$status"
