#!/bin/bash
# What the handheld's frame costs: for the tube renderer (the view a level
# starts with, and a race view), the mixer (four voices in long loops, and in
# loops shorter than a buffer) and one whole race frame (update, tube, sparks
# and HUD, volume bar), counted between the benchmarks' instrumentation
# markers:
#   ARM     ARM instructions of the armel build, run under qemu-arm with the
#           counting plugin bench/qemu/count_plugin.c
#   x86     x86-64 instructions (callgrind)
#   D1 rd / D1 wr   data cache read and write misses, callgrind's cache
#           simulation with the ARM920T's geometry (16 KiB, 64-way, 32-byte
#           lines; the access pattern does not depend on the instruction set)
#   ms      modelled time at 200 MHz: CYCLES_PER_INSTRUCTION cycles per ARM
#           instruction and READ_MISS_CYCLES per read miss; writes go through
#           the write buffer and are not charged (see README, "Performance")
# Every count repeats exactly from run to run.
#
#   bench/measure.sh X86_BUILD [ARMEL_BUILD SYSROOT]
#
# X86_BUILD and ARMEL_BUILD must hold bin/tunnel_bench, bin/audio_bench and
# bin/frame_bench with the game's data beside them (./test.sh builds them);
# SYSROOT is the armel sysroot the armel build was made against. Without the
# armel build the ARM column and the times read "-".
set -euo pipefail

CYCLES_PER_INSTRUCTION=1.3
READ_MISS_CYCLES=30
CLOCK_KHZ=200000
PIXELS=$((320 * 240))
MIX_FRAMES_PER_GAME_FRAME=$(awk 'BEGIN { print 22050 / 37 }')  # output frames mixed per 27 ms frame

if [ $# -ne 1 ] && [ $# -ne 3 ]; then
    sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2
    exit 2
fi
x86=$(cd "$1" && pwd)
arm=${2:+$(cd "$2" && pwd)}
sysroot=${3:+$(cd "$3" && pwd)}
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The game keeps best times relative to the folder it runs in: run there.
cd "$work"

if [ -n "$arm" ]; then
    cc -std=c11 -O2 -Wall -Wextra -Werror -shared -fPIC -o "$work/count_plugin.so" "$here/qemu/count_plugin.c"
fi

# callgrind's totals over the markers: Ir D1mr D1mw
host_counts() {
    local out=$work/callgrind.out
    if ! valgrind --tool=callgrind --instr-atstart=no --cache-sim=yes \
        --D1=16384,64,32 --I1=16384,64,32 --LL=16384,64,32 --callgrind-out-file="$out" \
        "$@" >"$work/stdout" 2>"$work/stderr"; then
        echo "callgrind failed on $*:" >&2
        tail -5 "$work/stderr" >&2
        exit 1
    fi
    awk '/^totals:/ { print $2, $6, $7 }' "$out"
}

arm_count() {
    if [ -z "$arm" ]; then
        echo -
        return
    fi
    if ! qemu-arm -L "$sysroot" -plugin "$work/count_plugin.so" "$@" >"$work/stdout" 2>"$work/stderr"; then
        echo "qemu-arm failed on $*:" >&2
        tail -5 "$work/stderr" >&2
        exit 1
    fi
    awk '/^arm instructions:/ { print $3 }' "$work/stderr"
}

# row NAME UNITS_PER_RUN UNIT_NAME SCALE_TO_GAME_FRAME BENCH ARGS...
# UNITS_PER_RUN: pixels, output frames or game frames counted in one run;
# SCALE_TO_GAME_FRAME: units per game frame, for the modelled time.
row() {
    local name=$1 units=$2 unit=$3 per_frame=$4 bench=$5
    shift 5
    read -r ir rd wr < <(host_counts "$x86/bin/$bench" "$@")
    local arm_ir
    arm_ir=$(arm_count ${arm:+"$arm/bin/$bench"} "$@")
    awk -v n="$name" -v u="$units" -v un="$unit" -v f="$per_frame" -v a="$arm_ir" -v x="$ir" \
        -v rd="$rd" -v wr="$wr" -v cpi="$CYCLES_PER_INSTRUCTION" -v miss="$READ_MISS_CYCLES" \
        -v khz="$CLOCK_KHZ" 'BEGIN {
        arm = a == "-" ? "-" : sprintf("%.2f", a / u)
        ms = a == "-" ? "-" : sprintf("%.2f", (a * cpi + rd * miss) / u * f / khz)
        printf "| %-22s | %-12s | %10s | %10.2f | %9.0f | %9.0f | %6s |\n", n, un, arm, x / u, rd / u * f, wr / u * f, ms
    }'
}

tunnel_frames=20
mix_frames=$((1000 * 256))
game_frames=20

echo "| case                   | per          |        ARM |        x86 | D1 rd/frm | D1 wr/frm | ms/frm |"
echo "|------------------------|--------------|-----------:|-----------:|----------:|----------:|-------:|"
row "renderer, set-up view" $((tunnel_frames * PIXELS)) pixel $PIXELS tunnel_bench --callgrind setup
row "renderer, race view" $((tunnel_frames * PIXELS)) pixel $PIXELS tunnel_bench --callgrind race
row "mixer, long loops" $mix_frames "output frame" "$MIX_FRAMES_PER_GAME_FRAME" audio_bench --callgrind long
row "mixer, short loops" $mix_frames "output frame" "$MIX_FRAMES_PER_GAME_FRAME" audio_bench --callgrind short
row "whole race frame" $game_frames "game frame" 1 frame_bench --callgrind
row "race frame, a ghost" $game_frames "game frame" 1 frame_bench --callgrind ghost
echo
echo "Model: $CYCLES_PER_INSTRUCTION cycles per ARM instruction + $READ_MISS_CYCLES cycles per D1 read miss, at 200 MHz;"
echo "mixer rows scaled to the $MIX_FRAMES_PER_GAME_FRAME output frames mixed per 27 ms game frame."
