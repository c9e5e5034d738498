#!/usr/bin/env bash
# A new best time set through the real main loop, by the installed game run
# from a folder of its own: in a virtual X server a short straight level of
# the game's data is played with keys, the initials AII are entered on the
# grid, the 8-byte record lands in the player's data folder
# ($XDG_DATA_HOME/gyrotube) and nowhere in the installed tree, and the next
# start shows those initials on the run-up screen.
# The screens are read as the end-to-end tests read them, and waited for.
. "$(dirname "$0")/../e2e/lib/e2e.sh"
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

# installed_game NAME: the installed game on the level, its output in
# $WORK/NAME.out and .err (OUT and ERR), raced with keys (so a slow pass of a
# loaded machine must not pause the race: --no-stall-pause).
installed_game() {
    OUT="$WORK/$1.out"
    ERR="$WORK/$1.err"
    SDL_AUDIODRIVER=dummy "$PREFIX/bin/gyrotube" --no-stall-pause levels/short.txt >"$OUT" 2>"$ERR" &
    GAME_PID=$!
    PIDS+=($GAME_PID)
    wait_for_line "$OUT" "level: 1" 20 || finish
    wait_screen "$1-title" 30 has_title || finish
}

installed_game first
expect_line "$OUT" "Using high score file: $BEST"
start_level first-runup 1 || finish
# Up held past the last ring, to the name entry (which takes no direction
# held into it until it is let go); then A, one step down the grid to I,
# and I again.
hold_until Up first-grid 30 has_text "New best time!" 10 214 || finish
enter_initials AII
wait_for_line "$OUT" "New best time" 10
xdotool key Escape
wait_exit "$GAME_PID" 20
[ "$STATUS" -eq 0 ] || fail "first game: exit status $STATUS"

# The record: the time in centiseconds, most significant byte first, then
# the initials and a zero byte, and it matches the line the game printed.
bytes=$(od -An -tx1 -v "$BEST" | tr -d ' \n')
[ "${#bytes}" -eq 16 ] || fail "the best-times file holds '$bytes', not one record"
[ "${bytes:8}" = "41494900" ] || fail "the record's initials are ${bytes:8}, not AII and a zero byte"
t=$((16#${bytes:0:8}))
[ "$t" -gt 0 ] || fail "the record's time is 0"
printed=$(printf 'New best time %d:%02d.%02d by AII' $((t / 6000)) $((t / 100 % 60)) $((t % 100)))
expect_line "$WORK/first.out" "$printed"
# Nothing beside the installed data, nothing in the folder the game ran in.
written=$(find "$PREFIX" "$WORK/elsewhere" -newer "$WORK/installed")
[ -z "$written" ] || fail "written outside the player's folder: $written"

# The next start reads the record: the run-up shows AII right-aligned,
# ending 11 pixels from the edge on the second line (y 26).
installed_game second
start_level best-time-runup 1 || finish
xdotool key Escape
wait_exit "$GAME_PID" 20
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
