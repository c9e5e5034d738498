#!/bin/bash
# How gyrotube-check's time grows with a level's length: one generated level
# (a 250-ring stretch of full floor, a swerving 8-tile lane, a 28-ring gap and
# a 5-tile lane, repeated) checked at 1,000, 2,000 and 4,000 rings, with the
# processor time of each run and per 1,000 rings. Times drift by tens of
# percent on a shared machine: compare the lengths within one run.
#
#   bench/checker_scaling.sh [BUILD_DIR]    (default: build)
#
# BUILD_DIR must hold bin/gyrotube-check (cmake --build BUILD_DIR --target gyrotube-check).
set -euo pipefail

build=${1:-build}
check=$(cd "$build/bin" 2>/dev/null && pwd)/gyrotube-check
if [ ! -x "$check" ]; then
    echo "no $build/bin/gyrotube-check: build the gyrotube-check target first" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The map as a plain grey-map picture (the game reads it as SDL_image does),
# top row the last ring.
make_level() {
    awk -v N="$1" '
    function lane(c, w,   s, i) {
        s = ""
        for (i = 0; i < 32; i++) s = s ((i >= c && i < c + w) ? "255 " : "0 ")
        return s
    }
    BEGIN {
        full = lane(0, 32); gap = lane(0, 0); n = 0
        while (n < N) {
            for (i = 0; i < 50; i++) row[n++] = full
            for (k = 0; k < 60; k++) row[n++] = lane(12 + int(6 * sin(k / 60 * 6.2832)), 8)
            for (i = 0; i < 30; i++) row[n++] = full
            for (i = 0; i < 28; i++) row[n++] = gap
            for (i = 0; i < 40; i++) row[n++] = full
            for (i = 0; i < 30; i++) row[n++] = lane(13, 5)
            for (i = 0; i < 12; i++) row[n++] = full
        }
        printf "P2\n32 %d\n255\n", N
        for (i = N - 1; i >= 0; i--) print row[i]
    }' >"$work/level$1.pgm"
    printf 'Long %d|Bench|%s|%s\n' "$1" "$work/level$1.pgm" "$work/level$1.pgm" >"$work/level$1.txt"
}

printf '%6s  %8s  %16s  %s\n' rings seconds "s/1000 rings" report
for rings in 1000 2000 4000; do
    make_level "$rings"
    TIMEFORMAT=%U
    seconds=$( { time "$check" "$work/level$rings.txt" >"$work/out$rings" 2>&1; } 2>&1) || {
        echo "gyrotube-check failed on $rings rings:" >&2
        cat "$work/out$rings" >&2
        exit 1
    }
    per=$(awk -v s="$seconds" -v r="$rings" 'BEGIN { printf "%.2f", s * 1000 / r }')
    printf '%6d  %8s  %16s  %s\n' "$rings" "$seconds" "$per" "$(grep -o 'finished in .*\|difficulty [0-9]*' "$work/out$rings" | tr '\n' ' ')"
done
