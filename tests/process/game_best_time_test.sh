#!/usr/bin/env bash
# A new best time set through the real main loop, by the installed game run
# from a folder of its own: in a virtual X server a short straight level of
# the game's data is played with keys, the initials AII are entered on the
# grid, the 8-byte record lands in the player's data folder
# ($XDG_DATA_HOME/gyrotube) and nowhere in the installed tree, and the next
# start shows those initials on the run-up screen.
. "$(dirname "$0")/../lib/common.sh"
PREFIX="$WORK/prefix"
DATA="$PREFIX/share/gyrotube"
install_game "$PREFIX"
convert -size 32x8 xc:white "$DATA/levels/short.png"
printf 'Short|Tester|levels/short.png|levels/panels.png\n' >"$DATA/levels/short.txt"
mkdir "$WORK/elsewhere"
touch "$WORK/installed"
cd "$WORK/elsewhere"
BEST="$PLAYER_DATA/levels/short.hi"

start_x

SDL_AUDIODRIVER=dummy "$PREFIX/bin/gyrotube" levels/short.txt >"$WORK/out" 2>"$WORK/err" &
game=$!
PIDS+=($game)
wait_for_line "$WORK/out" "level: 1" 20 || finish
expect_line "$WORK/out" "Using high score file: $BEST"
sleep 1
xdotool key space           # title: start the level
xdotool keydown Up          # about 22 frames of throttle, then let it run
sleep 0.6
xdotool keyup Up
sleep 2.5                   # past the last ring: the name entry
xdotool key space           # A
sleep 0.5
# One step down the grid, to I: held about three frames, while the idle
# cursor looks every two and a held direction repeats only after four.
xdotool keydown Down sleep 0.08 keyup Down
sleep 0.5
xdotool key space           # I
sleep 0.5
xdotool key space           # I again
wait_for_line "$WORK/out" "New best time" 10
xdotool key Escape
wait_exit $game 20
[ "$STATUS" -eq 0 ] || fail "first game: exit status $STATUS"

# The record: the time in centiseconds, most significant byte first, then
# the initials and a zero byte, and it matches the line the game printed.
bytes=$(od -An -tx1 -v "$BEST" | tr -d ' \n')
[ "${#bytes}" -eq 16 ] || fail "the best-times file holds '$bytes', not one record"
[ "${bytes:8}" = "41494900" ] || fail "the record's initials are ${bytes:8}, not AII and a zero byte"
t=$((16#${bytes:0:8}))
[ "$t" -gt 0 ] || fail "the record's time is 0"
printed=$(printf 'New best time %d:%02d.%02d by AII' $((t / 6000)) $((t / 100 % 60)) $((t % 100)))
expect_line "$WORK/out" "$printed"
# Nothing beside the installed data, nothing in the folder the game ran in.
written=$(find "$PREFIX" "$WORK/elsewhere" -newer "$WORK/installed")
[ -z "$written" ] || fail "written outside the player's folder: $written"

# The next start reads the record: the run-up shows AII right-aligned,
# ending 11 pixels from the edge on the second line (y 26).
SDL_AUDIODRIVER=dummy "$PREFIX/bin/gyrotube" levels/short.txt >"$WORK/out2" 2>"$WORK/err2" &
game=$!
PIDS+=($game)
wait_for_line "$WORK/out2" "level: 1" 20 || finish
sleep 1
xdotool key space
sleep 0.3
shot best-time-runup
xdotool key Escape
wait_exit $game 20
[ "$STATUS" -eq 0 ] || fail "second game: exit status $STATUS"

# glyph_shown CODE X: the font's glyph for CODE lies over the screen at (X, 26):
# laid over the screenshot with its transparent magenta, it changes nothing.
glyph_shown() {
    local frame=$(($1 - 32))
    local fx=$((frame * 8 % 128)) fy=$((frame * 8 / 128 * 8))
    convert "$(shot_path best-time-runup)" -crop "8x8+$2+26" +repage "$WORK/cell.png"
    convert "$DATA/data/font.png" -crop "8x8+$fx+$fy" +repage -transparent magenta "$WORK/glyph.png"
    convert "$WORK/cell.png" "$WORK/glyph.png" -composite "$WORK/merged.png"
    [ "$(compare -metric AE -fuzz 4% "$WORK/merged.png" "$WORK/cell.png" null: 2>&1)" = "0" ]
}
glyph_shown 65 285 || fail "the run-up does not show A as the first initial"
glyph_shown 73 293 || fail "the run-up does not show I as the second initial"
glyph_shown 73 301 || fail "the run-up does not show I as the third initial"
glyph_shown 122 285 && fail "the run-up still shows the default initials"
finish
