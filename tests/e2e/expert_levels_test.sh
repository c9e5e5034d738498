#!/usr/bin/env bash
# The expert set as a player starts it from the command line: its first level
# on the run-up screen, and the race under way on its first rings.
. "$(dirname "$0")/lib/e2e.sh"
copy_game
start_x 87
start_game levels/expert.txt
wait_screen title 30 has_title
start_level runup 1 || finish
expect_text runup "Level 1: Deep End" 10 10
expect_text runup "by Gyrotube team" 10 26
expect_text runup "99:59.99" -11 10
expect_text runup "$(printf 'Retries left: 5\n')" 10 198
expect_line "$OUT" "Loading level set: levels/expert.txt"

# The run-up is whole floor: Up held crosses the start line.
race_off race
time=$(race_time race)
[ -n "$time" ] && [ "$(centiseconds "$time")" -gt 0 ] || fail "no race time on the race screen"
expect_no_text race "Level 1: Deep End" 10 10
quit_game
finish
