#!/usr/bin/env bash
# The expert set as a player starts it from the command line: its first level
# on the run-up screen, and the race under way on its first rings, ridden by
# a replay (Up held: the run-up is whole floor) and seen in the frames after
# given updates.
. "$(dirname "$0")/lib/e2e.sh"
copy_game
start_x

RACE_UPDATE=60  # the start line is behind, the race time runs (the crash is later)
map=$(cut -d'|' -f3 <<<"$(grep -m 1 '^[^[:space:]]' "$GAME/levels/expert.txt")")
{
    replay_head levels/expert.txt 1 1 "$NO_BEST" "$map"
    echo "$UP 1 $((RACE_UPDATE + 10))"
    echo end
} >"$WORK/straight.replay"
shot_at runup 1
shot_at race "$RACE_UPDATE"
start_game --play "$WORK/straight.replay"
wait_shot race 60
wait_exit "$GAME_PID" 30
[ "$STATUS" -eq 0 ] || fail "the end of the replay: exit status $STATUS, expected 0"

expect_text runup "Level 1: Deep End" 10 10
expect_text runup "by Gyrotube team" 10 26
expect_text runup "99:59.99" -11 10
expect_text runup "$(printf 'Retries left: 5\n')" 10 198
expect_line "$OUT" "Loading level set: levels/expert.txt"

time=$(race_time race)
[ -n "$time" ] && [ "$(centiseconds "$time")" -gt 0 ] || fail "no race time on the race screen"
expect_no_text race "Level 1: Deep End" 10 10
finish
