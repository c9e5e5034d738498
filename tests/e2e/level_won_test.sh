#!/usr/bin/env bash
# Two short levels won as a player wins them. Level 1 already holds an
# unbeatable record (0:00.01 by XYZ): finishing it is no new best. Level 2
# keeps the defaults (99:59.99 by zil): finishing it opens the initials grid,
# and the initials spelled there go into level 2's record, the second 8-byte
# record of the best-times file, which a fresh start of the game shows.
. "$(dirname "$0")/lib/e2e.sh"
copy_game
# Long enough (some five seconds of racing) that Up, let go once the race
# time shows, is never still held when the level ends, however slowly a
# loaded machine takes the screenshots that wait for it.
make_map levels/lap.png 400
printf '%s\n' "Warm Lap|E2E Tester|levels/lap.png|levels/panels.png" \
    "Second Lap|Test Pilot|levels/lap.png|levels/circuit.png" >"$GAME/levels/laps.txt"
# The game's own level sets keep their best times in the player's folder.
BEST="$PLAYER_DATA/levels/laps.hi"
mkdir -p "$(dirname "$BEST")"
printf '\0\0\0\001XYZ\0' >"$BEST"
start_x

# finish_line NAME: the race runs until the level complete banner.
finish_line() {
    wait_screen "$1" 30 has_banner "$BANNER_LEVEL_COMPLETE"
}

# expect_runup NAME LEVEL LEVEL_NAME AUTHOR BEST INITIALS
expect_runup() {
    expect_text "$1" "Level $2: $3" 10 10
    expect_text "$1" "by $4" 10 26
    expect_text "$1" "$5" -11 10
    expect_text "$1" "$6" -11 26
    expect_text "$1" "$(printf 'Retries left: 5\n')" 10 198
    has_gauge "$1" 0 || fail "$TEST_NAME-$1.png: the gauge at rest is not its empty picture"
    has_race_time "$1" && fail "$TEST_NAME-$1.png: a race time in the run-up"
}

start_game --no-stall-pause levels/laps.txt
wait_screen title 30 has_title
start_level runup1 1 || finish
expect_runup runup1 1 "Warm Lap" "E2E Tester" "0:00.01" XYZ

# Across the start line the clock runs: a later reading shows a later time.
# (time_past NAME CS: a race time later than CS centiseconds is shown.)
time_past() {
    local t
    t=$(race_time "$1") && [ "$(centiseconds "$t")" -gt "$2" ]
}
race_off race1
shot race1a
t1=$(race_time race1a)
if [ -z "$t1" ]; then
    fail "no race time in the race"
else
    wait_screen race1b 10 time_past "$(centiseconds "$t1")"
fi
expect_text race1b "0:00.01" -11 10
expect_no_text race1b "Level 1: Warm Lap" 10 10

# Not a new best: level complete, the clock stopped, no grid.
finish_line finish1
expect_text finish1 "Press [A] or [B] to continue" 10 214
expect_text finish1 "0:00.01" -11 10
wait_sound 0.5
shot finish1-later
[ -n "$(race_time finish1)" ] && [ "$(race_time finish1)" = "$(race_time finish1-later)" ] ||
    fail "the race time is not stopped at the finish: $(race_time finish1), then $(race_time finish1-later)"

# On to level 2, with the defaults.
start_level runup2 2 || finish
expect_runup runup2 2 "Second Lap" "Test Pilot" "99:59.99" zil

race_off race2
finish_line finish2
expect_text finish2 "New best time!" 10 214
expect_text finish2 "A B C D E F G H" 96 152
expect_text finish2 "I J K L M N O P" 96 168
expect_text finish2 "Q R S T U V W X" 96 184
expect_text finish2 "Y Z" 96 200
expect_text finish2 "Del" 160 200
expect_text finish2 "End" 192 200
# The first initial sits in a blinking box: wait for the phase that shows it.
wait_screen finish2 10 has_text "A__" 148 136
finish_time=$(race_time finish2)
[ -n "$finish_time" ] || fail "no race time on the initials screen"

enter_initials ACE
wait_for_line "$OUT" "New best time " 20
line=$(grep "^New best time " "$OUT")
best=$(sed -n 's/^New best time \([0-9]*:[0-9][0-9]\.[0-9][0-9]\) by ACE$/\1/p' <<<"$line")
[ -n "$best" ] || fail "the new best time line reads: $line"
[ "$best" = "${finish_time/;/.}" ] || fail "new best time $best, but the finish showed $finish_time"
wait_screen finish2-done 10 has_text "Press [A] or [B] to continue" 10 214
expect_text finish2-done "$best" -11 10
expect_banner finish2-done "$BANNER_LEVEL_COMPLETE"

# The file: level 1's record untouched, level 2's written at byte 8.
cs=$(centiseconds "$best")
expected=$(printf '000000015859 5a00%08x4143 4500' "$cs" | sed 's/ //g')
actual=$(od -An -v -t x1 "$BEST" | tr -d ' \n')
[ "$actual" = "$expected" ] || fail "best-times file holds $actual, expected $expected"
quit_game

# A fresh start shows both records.
restart_x
start_game --no-stall-pause levels/laps.txt
wait_screen fresh-title 30 has_title
start_level fresh-runup1 1 || finish
expect_runup fresh-runup1 1 "Warm Lap" "E2E Tester" "0:00.01" XYZ
race_off fresh-race1
finish_line fresh-finish1
start_level fresh-runup2 2 || finish
expect_runup fresh-runup2 2 "Second Lap" "Test Pilot" "$best" ACE
quit_game
grep -q "^New best time" "$OUT" && fail "a best time was set again after the restart"
actual=$(od -An -v -t x1 "$BEST" | tr -d ' \n')
[ "$actual" = "$expected" ] || fail "best-times file changed to $actual by a race that set no record"
errors=$(game_errors)
[ -z "$errors" ] || fail "unexpected standard error: $errors"
finish
