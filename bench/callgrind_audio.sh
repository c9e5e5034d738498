#!/bin/bash
# Instructions per output frame of the mixer (four looping voices at mixed
# pitches), counted by callgrind around the mixing only; the count repeats
# exactly from run to run.
#
#   bench/callgrind_audio.sh [BUILD_DIR]    (default: build)
#
# BUILD_DIR must hold bin/audio_bench (cmake --build BUILD_DIR --target audio_bench).
# Valgrind 3.19 cannot read Clang's default DWARF 5: build with Clang using
# -DCMAKE_CXX_FLAGS=-gdwarf-4.
set -euo pipefail

build=${1:-build}
bench=$build/bin/audio_bench
if [ ! -x "$bench" ]; then
    echo "no $bench: build the audio_bench target first" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for case in long short; do
    out=$work/$case.out
    if ! frames=$(valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$out" \
        "$bench" --callgrind "$case" 2>"$work/valgrind.log" | awk '/ frames$/ {print $1}') || [ -z "$frames" ]; then
        cat "$work/valgrind.log" >&2
        exit 1
    fi
    instructions=$(callgrind_annotate "$out" 2>/dev/null | awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1}')
    awk -v c="$case" -v i="$instructions" -v f="$frames" \
        'BEGIN { printf "%-5s loops: %d instructions / %d frames = %.2f per output frame\n", c, i, f, i / f }'
done
