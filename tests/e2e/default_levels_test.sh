#!/usr/bin/env bash
# The first level of the default set as a player first sees it: its run-up
# screen with the level's name, author, default best time and attempts, and
# the race under way, ridden by a replay (Up held straight down the middle of
# the floor) and seen in the frames after given updates. These two screens
# are the README's screenshots:
#   GYROTUBE_DOCS_SCREENSHOTS=docs/screenshots bash tests/e2e/default_levels_test.sh build/bin
# copies them there as runup.png and race.png.
. "$(dirname "$0")/lib/e2e.sh"
copy_game
start_x

RACE_UPDATE=150  # four seconds in: the start line is behind, the race time runs
{
    replay_head levels/default.txt 1 1 "$NO_BEST" levels/first_light.png
    echo "$UP 1 $((RACE_UPDATE + 10))"
    echo end
} >"$WORK/straight.replay"
shot_at runup 1
shot_at race "$RACE_UPDATE"
start_game --play "$WORK/straight.replay"
wait_shot race 60
# The game ends with its replay.
wait_exit "$GAME_PID" 30
[ "$STATUS" -eq 0 ] || fail "the end of the replay: exit status $STATUS, expected 0"

expect_text runup "Level 1: First Light" 10 10
expect_text runup "by Gyrotube team" 10 26
expect_text runup "99:59.99" -11 10
expect_text runup zil -11 26
expect_text runup "$(printf 'Retries left: 5\n')" 10 198
has_race_time runup && fail "a race time in the run-up"

time=$(race_time race)
[ -n "$time" ] && [ "$(centiseconds "$time")" -gt 0 ] || fail "no race time on the race screen"
expect_text race "99:59.99" -11 10
expect_no_text race "Level 1: First Light" 10 10
expect_no_text race "$(printf 'Retries left: 5\n')" 10 198
errors=$(game_errors)
[ -z "$errors" ] || fail "unexpected standard error: $errors"

if [ -n "${GYROTUBE_DOCS_SCREENSHOTS:-}" ] && [ "$FAILURES" -eq 0 ]; then
    mkdir -p "$GYROTUBE_DOCS_SCREENSHOTS"
    # Without the date and other chunks that would change at every run.
    convert "$(shot_path runup)" -strip "PNG24:$GYROTUBE_DOCS_SCREENSHOTS/runup.png"
    convert "$(shot_path race)" -strip "PNG24:$GYROTUBE_DOCS_SCREENSHOTS/race.png"
fi
finish
