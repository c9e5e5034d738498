#!/usr/bin/env bash
# The real game binary: start-up, the exit chain on SIGINT, and in a real
# window the volume bar and quitting with Escape.
. "$(dirname "$0")/../lib/common.sh"
copy_game
cd "$WORK/game"

# Headless: SIGINT ends the main loop like a window close, and the whole exit
# chain runs.
headless_game "$WORK/out" "$WORK/err" "Using high score file:" ./gyrotube
[ "$STATUS" -eq 0 ] || fail "SIGINT: exit status $STATUS"
expect_order "$WORK/out" "Loading sprites: data/splash.png" "Loading level set: levels/default.txt" \
    "Free textures:" "Free level maps:" "Free level set." "Free samples:" "Free sprites:"
[ -s "$WORK/err" ] && fail "SIGINT: unexpected standard error: $(cat "$WORK/err")"

# In a window: "+" held shows the bar in its colours; Escape quits.
start_x
SDL_AUDIODRIVER=dummy ./gyrotube >"$WORK/out2" 2>"$WORK/err2" &
game=$!
PIDS+=($game)
wait_for_line "$WORK/out2" "Using high score file:" 20
sleep 1
xdotool keydown plus
sleep 0.4
shot volume-bar
xdotool keyup plus
# The strip grows from x 32; its length is the volume.
length=0
for ((x = 32; x < 289; x++)); do
    [ "$(pixel volume-bar $x 225)" = "0 0 0" ] && break
    length=$((length + 1))
done
read -r r g b <<<"$(pixel volume-bar 32 225)"
red=$(((length * 255) >> 8))
green=$(((256 - red) % 256))
[ "$length" -gt 128 ] || fail "volume bar only $length long after holding +"
[ $((r - red)) -le 8 ] && [ $((red - r)) -le 8 ] || fail "bar red $r, expected about $red"
[ $((g - green)) -le 4 ] && [ $((green - g)) -le 4 ] || fail "bar green $g, expected about $green"
[ "$b" -eq 0 ] || fail "bar blue $b"
[ "$(pixel volume-bar 31 219)" = "0 0 0" ] || fail "bar border not black"
xdotool key Escape
wait_exit $game 20
[ "$STATUS" -eq 0 ] || fail "Escape: exit status $STATUS"
expect_line "$WORK/out2" "Free sprites:"
finish
