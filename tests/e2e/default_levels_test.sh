#!/usr/bin/env bash
# The first level of the default set as a player first sees it: its run-up
# screen with the level's name, author, default best time and attempts, and
# the race under way. These two screens are the README's screenshots:
#   GYROTUBE_DOCS_SCREENSHOTS=docs/screenshots bash tests/e2e/default_levels_test.sh build/bin
# copies them there as runup.png and race.png.
. "$(dirname "$0")/lib/e2e.sh"
copy_game
start_x 86
start_game
wait_screen title 30 has_title
start_level runup 1 || finish
expect_text runup "Level 1: First Light" 10 10
expect_text runup "by Gyrotube team" 10 26
expect_text runup "99:59.99" -11 10
expect_text runup zil -11 26
expect_text runup "$(printf 'Retries left: 5\n')" 10 198

# Straight down the middle of the floor, Up held.
xdotool keydown Up
wait_screen race-start 20 has_race_time
sleep 0.8
shot race
xdotool keyup Up
time=$(race_time race)
[ -n "$time" ] && [ "$(centiseconds "$time")" -gt 0 ] || fail "no race time on the race screen"
expect_text race "99:59.99" -11 10
expect_no_text race "Level 1: First Light" 10 10
expect_no_text race "$(printf 'Retries left: 5\n')" 10 198
quit_game

if [ -n "${GYROTUBE_DOCS_SCREENSHOTS:-}" ] && [ "$FAILURES" -eq 0 ]; then
    mkdir -p "$GYROTUBE_DOCS_SCREENSHOTS"
    # Without the date and other chunks that would change at every run.
    convert "$(shot_path runup)" -strip "PNG24:$GYROTUBE_DOCS_SCREENSHOTS/runup.png"
    convert "$(shot_path race)" -strip "PNG24:$GYROTUBE_DOCS_SCREENSHOTS/race.png"
fi
finish
