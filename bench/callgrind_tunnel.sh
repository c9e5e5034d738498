#!/bin/bash
# Instructions per pixel of the tube renderer (the view a level starts with
# and a race view) and of the floor loop beside it, counted by callgrind
# around the frames only; the count repeats exactly from run to run.
#
#   bench/callgrind_tunnel.sh [BUILD_DIR]    (default: build)
#
# BUILD_DIR must hold bin/tunnel_bench (cmake --build BUILD_DIR --target tunnel_bench).
set -euo pipefail

build=${1:-build}
bench=$build/bin/tunnel_bench
if [ ! -x "$bench" ]; then
    echo "no $bench: build the tunnel_bench target first" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for view in setup race floor; do
    out=$work/$view.out
    if ! valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$out" \
        "$bench" --callgrind "$view" >"$work/stdout" 2>"$work/stderr"; then
        echo "callgrind failed on the $view view:" >&2
        tail -5 "$work/stderr" >&2
        exit 1
    fi
    pixels=$(awk '/ pixels$/ {print $1}' "$work/stdout")
    instructions=$(callgrind_annotate "$out" | awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1}')
    awk -v v="$view" -v i="$instructions" -v p="$pixels" \
        'BEGIN { printf "%-5s: %d instructions / %d pixels = %.2f per pixel\n", v, i, p, i / p }'
done
