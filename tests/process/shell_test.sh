#!/usr/bin/env bash
# The real game binary: start-up, the exit chain on SIGINT, and in a real
# window the volume bar and quitting with Escape.
. "$(dirname "$0")/../e2e/lib/e2e.sh"  # the screens read and waited for as there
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
GAME_PID=$!
PIDS+=($GAME_PID)
wait_for_line "$WORK/out2" "Using high score file:" 20
wait_screen title 30 has_title || finish
# (over_half NAME: the bar's border shows, its strip reaching past x 160:
# a volume over 128.)
over_half() { has_colour "$1" 31 219 258 1 0 0 0 && ! has_colour "$1" 160 225 1 1 0 0 0; }
hold_until plus volume-bar 10 over_half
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
wait_exit "$GAME_PID" 20
[ "$STATUS" -eq 0 ] || fail "Escape: exit status $STATUS"
expect_line "$WORK/out2" "Free sprites:"
finish
