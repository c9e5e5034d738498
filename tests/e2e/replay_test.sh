#!/usr/bin/env bash
# A session recorded with --record as a player plays it (a new best time on
# level 1 with its initials, a crash on level 2, then Escape), played back:
# headless twice, telling the same story to the hundredth both times; the
# best run kept beside the best-times file finishing in the same time; and in
# the window, with the race screens, a pause that holds the playback, and
# the end of the replay ending the game. No playback writes a best time.
. "$(dirname "$0")/lib/e2e.sh"
copy_game
# (Long enough that Up is let go before the finish: see level_won_test.sh.)
make_map levels/lap.png 400
make_map levels/drop.png 300 200
printf '%s\n' "Lap|Recorder|levels/lap.png|levels/panels.png" \
    "Drop|Recorder|levels/drop.png|levels/circuit.png" >"$GAME/levels/rec.txt"
start_x

start_game --no-stall-pause --record "$WORK/ride.replay" levels/rec.txt
wait_screen title 30 has_title
start_level runup1 1 || finish
race_off race1
wait_screen finish1 30 has_text "New best time!" 10 214
enter_initials AAA  # the cursor starts on A
wait_for_line "$OUT" "New best time " 20
live=$(sed -n 's/^New best time \([0-9]*:[0-9][0-9]\.[0-9][0-9]\) by AAA$/\1/p' "$OUT")
[ -n "$live" ] || fail "no new best time by AAA: $(grep 'New best' "$OUT")"
wait_for_line "$OUT" "Best run kept: $PLAYER_DATA/levels/rec-1.replay" 10
start_level runup2 2 || finish
race_off race2
wait_screen crash2 30 has_banner "$BANNER_CRASHED"
quit_game
expect_line "$OUT" "Replay written: $WORK/ride.replay"
HI=$(md5sum <"$PLAYER_DATA/levels/rec.hi")

# Headless, twice: the same story, and level 1 in the time the player saw.
for run in 1 2; do
    (cd "$GAME" && ./gyrotube --headless --play "$WORK/ride.replay") >"$WORK/headless$run.out" 2>"$WORK/headless$run.err"
    status=$?
    [ "$status" -eq 0 ] || fail "headless run $run: status $status: $(cat "$WORK/headless$run.err")"
    grep '^level [0-9]' "$WORK/headless$run.out" >"$WORK/story$run"
done
expect_order "$WORK/story1" "level 1 \"Lap\": finished in $live"
grep -qE '^level 2 "Drop": crashed at ring 20[0-9]$' "$WORK/story1" ||
    fail "level 2 did not crash at its gap: $(cat "$WORK/story1")"
cmp -s "$WORK/story1" "$WORK/story2" || fail "the second playback differs: $(diff "$WORK/story1" "$WORK/story2")"
[ -s "$WORK/headless1.err" ] && fail "headless: standard error: $(cat "$WORK/headless1.err")"

# The best run kept: level 1 alone, the same time.
(cd "$GAME" && ./gyrotube --headless --play "$PLAYER_DATA/levels/rec-1.replay") >"$WORK/best.out" 2>&1
[ "$(grep '^level' "$WORK/best.out")" = "level 1 \"Lap\": finished in $live" ] ||
    fail "the kept best run: $(grep '^level' "$WORK/best.out")"

# In the window: the run-up, the race, a pause that holds the clock, the
# finish, and the game ends with the replay, on the crash screen it was
# quit on (the frame after the replay's last update).
restart_x
updates=$(awk '$0 ~ /^[0-9a-f][0-9a-f] [0-9]+ [0-9]+$/ { n += $2 * $3 } END { print n }' "$WORK/ride.replay")
shot_at play-crash "$updates"
start_game --play "$WORK/ride.replay"
wait_screen play-runup 30 has_text "Level 1: Lap" 10 10
wait_screen play-race 20 has_race_time
press p
# Held, the clock stands while the game's sound runs on.
wait_sound 0.3
shot play-held-a
wait_sound 0.6
shot play-held-b
held=$(race_time play-held-a)
[ -n "$held" ] && [ "$held" = "$(race_time play-held-b)" ] ||
    fail "pause did not hold the playback: $held, then $(race_time play-held-b)"
has_banner play-held-b "$BANNER_PAUSED" || fail "a held playback shows no pause banner"
press p
wait_screen play-finish 30 has_text "New best time!" 10 214
wait_shot play-crash 40
expect_banner play-crash "$BANNER_CRASHED"
wait_exit "$GAME_PID" 30
[ "$STATUS" -eq 0 ] || fail "the window playback ended with status $STATUS"
expect_line "$OUT" "level 1 \"Lap\": finished in $live"
grep -q '^Replay: new best time .* by AAA (a replay keeps no record)$' "$OUT" ||
    fail "the playback did not enter the initials, or did not say a replay keeps no record"
grep -q '^New best time ' "$OUT" && fail "the playback announced a record as if kept"
[ "$(md5sum <"$PLAYER_DATA/levels/rec.hi")" = "$HI" ] || fail "a playback changed the best-times file"
errors=$(game_errors)
[ -z "$errors" ] || fail "unexpected standard error: $errors"
finish
