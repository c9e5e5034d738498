#!/usr/bin/env bash
# A level raced against the kept best run of a slower rider, as a player
# races it: the ghost waits at the start line during the run-up, creeps on
# ahead in the tube while the player stands (found by its pixels), falls
# behind ("Ghost behind") once the throttle is held, and the splits against
# it are green and negative, down to the finish's. --no-ghost races alone.
#
#   GYROTUBE_DOCS_SCREENSHOTS=docs/screenshots bash tests/e2e/ghost_test.sh build/bin
# copies the race with its ghost ahead there as ghost.png.
. "$(dirname "$0")/lib/e2e.sh"
copy_game
cp "$GAME_DIR/gyrotube-check" "$GAME/"
# A long straight tube of grey squares, where the bluish ghost is the only
# thing of its colour.
make_map levels/straight.png 600
convert -size 64x64 pattern:checkerboard -colorspace gray "PNG24:$GAME/levels/grey.png"
printf '%s\n' "Straight|E2E Tester|levels/straight.png|levels/grey.png" >"$GAME/levels/ghosts.txt"

# The slower rider's best run, kept where the game keeps the player's: the
# throttle held onto the start line, a hard brake, then a crawl to the
# finish. Its level line (with the map's fingerprint) is the checker's.
mkdir -p "$WORK/routes" "$PLAYER_DATA/levels"
(cd "$GAME" && ./gyrotube-check --quiet --replays "$WORK/routes" levels/ghosts.txt) >"$WORK/check.out" 2>&1 ||
    fail "gyrotube-check: $(cat "$WORK/check.out")"
{ head -n 4 "$WORK/routes/ghosts-1.replay"; printf '01 1 30\n02 1 13\n00 1 6000\nend\n'; } \
    >"$PLAYER_DATA/levels/ghosts-1.replay"

# ghost_pixels NAME [ROWS]: how many pixels (of the top ROWS rows, by default
# all) are much bluer than red: the ghost's body blended into the grey tube
# (the HUD has no such colour).
# (Blue less red, by whole channels: a pixel expression over the picture
# took half a second a screen, and on a loaded machine the screen waits
# missed the ghost passing by.)
ghost_pixels() {
    convert "$(shot_path "$1")" -crop "320x${2:-240}+0+0" +repage -separate -delete 1 \
        -compose Minus_Dst -composite -threshold 20% -format '%[fx:round(mean * w * h)]' info: 2>/dev/null
}
GHOST_SEEN=10  # pixels: the ghost at the start line, seen from the run-up, covers 20
GHOST_NEAR=20  # pixels: a ghost up to 30 rings ahead, big enough for the README
GAUGE_TOP=187  # the ghost wanted ahead is above the gauge's row
has_ghost() { [ "$(ghost_pixels "$1")" -ge "$GHOST_SEEN" ]; }
racing_with_ghost() {
    [ "$(ghost_pixels "$1" "$GAUGE_TOP")" -ge "$GHOST_NEAR" ] &&
        has_race_time "$1" && ! has_banner "$1" "$BANNER_PAUSED"
}

# The split at the HUD's right, under the best time: its text (read from
# where a text of its length would start) and its box, green when ahead.
SPLIT_END=309  # the right edge of right-aligned HUD text, 11 pixels in
split_text() {
    local length text
    for length in 8 7 6 5; do
        text=$("$PROBE" "$(shot_path "$1")" read "$FONT" 8 8 32 "+-.0123456789" $((SPLIT_END - 8 * length)) 26 2>/dev/null)
        [[ "$text" =~ ^[-+]?[0-9]+\.[0-9][0-9]$ ]] && [ "${#text}" -eq "$length" ] && { echo "$text"; return 0; }
    done
    return 1
}
has_split_ahead() {
    [[ "$(split_text "$1")" == -* ]] && has_colour "$1" $((SPLIT_END + 1)) 24 1 2 0 150 0
}

start_x

# Without a ghost: the run-up shows none.
start_game --no-ghost levels/ghosts.txt
wait_screen title-alone 30 has_title
start_level runup-alone 1 || finish
has_ghost runup-alone && fail "--no-ghost: a ghost is drawn ($(ghost_pixels runup-alone) pixels)"
quit_game
restart_x

# The race is live, with keys (the best run raced is the player's own), and
# a stall of a loaded machine does not pause it.
start_game --no-stall-pause levels/ghosts.txt
wait_screen title 30 has_title
start_level runup 1 || finish
has_ghost runup || fail "the ghost is not waiting at the start line ($(ghost_pixels runup) pixels)"

# Up in taps (see tap) until the race time runs: each adds a little speed,
# so the craft crosses the start line slowly however late the screen is read
# (Up held until the screen shows the race would cross it at the speed of
# the screen's delay: on a loaded machine, far too fast for the ghost to
# catch up). Then Down until it stands (the gauge empty): the ghost creeps
# past and on ahead.
for ((i = 0; i < 100; i++)); do
    tap Up
    shot race-start
    has_race_time race-start && break
done
has_race_time race-start || { fail "the race did not start (last screen in $TEST_NAME-race-start.png)"; finish; }
hold_until Down stopped 20 has_gauge 0
wait_screen ghost-ahead 30 racing_with_ghost
expect_no_text ghost-ahead "Ghost behind" -11 42

# Full throttle: past the ghost, and ahead at the splits.
xdotool keydown Up
wait_screen ghost-behind 30 has_text "Ghost behind" -11 42
wait_screen split-ahead 30 has_split_ahead
# The finish's split stays on the initials screen: the player's best.
wait_screen finish 30 has_text "New best time!" 10 214
xdotool keyup Up
has_split_ahead finish || fail "no negative split at the finish (\"$(split_text finish)\")"
grep -q '^split' "$OUT" && fail "a windowed game printed its splits"
quit_game
[ -z "$(game_errors)" ] || fail "standard error: $(game_errors)"

if [ -n "${GYROTUBE_DOCS_SCREENSHOTS:-}" ] && [ "$FAILURES" -eq 0 ]; then
    mkdir -p "$GYROTUBE_DOCS_SCREENSHOTS"
    convert "$(shot_path ghost-ahead)" -strip "PNG24:$GYROTUBE_DOCS_SCREENSHOTS/ghost.png"
fi
finish
