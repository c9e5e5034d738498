#!/usr/bin/env bash
# Replays at the limits of what a replay may hold, played headless: an update
# of almost a day of play (3196000 frame periods; a replay holds at most
# 3196800) while sparks fly, and a chain of 30 replays of a day of play
# each, in one update apiece. Every position,
# clock and count stays in range: each plays to its end with status 0 and
# nothing on standard error (under the sanitizer build, no report).
. "$(dirname "$0")/../lib/common.sh"
. "$(dirname "$0")/lib/maps.sh"
copy_game
cd "$GAME"

# A start, then a floor under the craft's left edge only: its right edge
# rides over the gap and throws sparks, the length of the replay's ride.
rings 40 "################################"
rings 1500 "################................"
save_map "$WORK/sparks.png"
convert -size 16x16 xc:gray50 "$WORK/wall.png"
SET="$WORK/sparks.txt"
printf 'Sparks|Tester|%s|%s\n' "$WORK/sparks.png" "$WORK/wall.png" >"$SET"

# The level's line as the game records it (its map's fingerprint).
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy env --default-signal=INT \
    ./gyrotube --level 1 --record "$WORK/start.replay" "$SET" >"$WORK/record.out" 2>"$WORK/record.err" &
game=$!
PIDS+=($game)
wait_for_line "$WORK/record.out" "Using high score file:" 60
kill -INT $game
wait_exit $game 30
LEVEL=$(grep '^level 1 best [0-9]* map [0-9a-f]*$' "$WORK/start.replay")
[ -n "$LEVEL" ] || { fail "no level line recorded: $(cat "$WORK/record.out" "$WORK/record.err")"; finish; }

# replay FILE UPDATES...: a replay of the set from level 1's run-up.
replay() {
    local file=$1
    shift
    { printf 'gyrotube replay 1\nset %s\nstart level 1\n%s\n' "$SET" "$LEVEL"; printf '%s\n' "$@" end; } >"$file"
}

# Throttle held over the start line and on along the lane, the frame of the
# last such update kept, then the long update.
THROTTLE=200
replay "$WORK/sparks.replay" "01 1 $THROTTLE" "00 3196000 1"
./gyrotube --headless --shot "$THROTTLE:$WORK/sparks.bmp" --play "$WORK/sparks.replay" >"$WORK/sparks.out" 2>"$WORK/sparks.err"
status=$?
[ "$status" -eq 0 ] || fail "sparks and a long update: status $status: $(head -c 2000 "$WORK/sparks.err")"
[ -s "$WORK/sparks.err" ] && fail "sparks and a long update: standard error: $(head -c 2000 "$WORK/sparks.err")"
expect_line "$WORK/sparks.out" 'level 1 "Sparks": quit'
# The sparks were flying when the long update began: the frame before it
# shows their pale blue-white (200, 200, 255, as 16-bit colour shows it).
sparks=$(convert "$WORK/sparks.bmp" -fuzz 4% -fill black +opaque 'rgb(200,200,255)' -fill white -opaque 'rgb(200,200,255)' \
    -format '%[fx:int(mean*w*h)]' info:)
[ "${sparks:-0}" -gt 0 ] || fail "no sparks on the screen before the long update"

# A day of play, in one update, 30 times over in one chain.
replay "$WORK/day.replay" "00 3196800 1"
chain=()
for _ in $(seq 30); do chain+=(--play "$WORK/day.replay"); done
./gyrotube --headless "${chain[@]}" >"$WORK/day.out" 2>"$WORK/day.err"
status=$?
[ "$status" -eq 0 ] || fail "a chain of days: status $status: $(head -c 2000 "$WORK/day.err")"
[ -s "$WORK/day.err" ] && fail "a chain of days: standard error: $(head -c 2000 "$WORK/day.err")"
[ "$(grep -c '^level 1 "Sparks": quit$' "$WORK/day.out")" -eq 30 ] ||
    fail "a chain of days: not every day played to its end: $(grep -c '^level' "$WORK/day.out") outcomes"
finish
