#!/usr/bin/env bash
# P in the middle of a race: the paused banner, the race time standing still
# and the engine all but silent; P again and the clock runs on from there.
. "$(dirname "$0")/lib/e2e.sh"
copy_game
make_map levels/long.png 800
printf '%s\n' "Long Haul|E2E Tester|levels/long.png|levels/magma.png" >"$GAME/levels/long.txt"
start_x 83

# region_sum NAME: a checksum of the race time's corner of the screen.
region_sum() {
    convert "$(shot_path "$1")" -crop 160x32+0+0 rgb:- | md5sum
}

start_game levels/long.txt
wait_screen title 30 has_title
start_level runup 1 || finish
race_off race
listen 0.7
race_peak=$PEAK
[ "$race_peak" -gt 1000 ] || fail "the engine is not heard in the race (peak $race_peak)"

press p
wait_screen paused 10 has_banner "$BANNER_PAUSED"
listen 0.3  # what was mixed before the pause
listen 1
[ "$PEAK" -lt $((race_peak / 20)) ] || fail "paused engine peak $PEAK against $race_peak in the race"
shot paused-later
[ "$(region_sum paused)" = "$(region_sum paused-later)" ] || fail "the race time's corner changes while paused"
paused_time=$(race_time paused-later)
[ -n "$paused_time" ] || fail "no race time on the pause screen"
[ "$(race_time paused)" = "$paused_time" ] || fail "paused race time moved: $(race_time paused) then $paused_time"
has_text paused-later "99:59.99" -11 10 && fail "the best time shows while paused"

# racing NAME: the race time without the paused banner.
racing() { has_race_time "$1" && ! has_banner "$1" "$BANNER_PAUSED"; }
# now_cs: the wall clock in centiseconds.
now_cs() { local t=${EPOCHREALTIME/./}; echo $((t / 10000)); }
press p
pressed=$(now_cs)
wait_screen resumed 10 racing
waited=$(($(now_cs) - pressed))
sleep 0.5
shot resumed-later
t0=$(centiseconds "$paused_time")
t1=$(centiseconds "$(race_time resumed)")
t2=$(centiseconds "$(race_time resumed-later)")
# The clock goes on from the paused time: it counts no more than the time
# since the second P (a frame or two of slack), none of the pause itself.
[ "$t1" -ge "$t0" ] && [ "$t1" -le $((t0 + waited + 10)) ] ||
    fail "after resuming the time is $t1 cs, paused at $t0 cs, resumed $waited cs before"
[ "$t2" -gt "$t1" ] || fail "the race time does not run after resuming: $t1 then $t2 cs"
expect_text resumed-later "99:59.99" -11 10
listen 0.5
[ "$PEAK" -gt $((race_peak / 4)) ] || fail "the engine stays quiet after resuming (peak $PEAK, $race_peak before)"
quit_game
errors=$(game_errors)
[ -z "$errors" ] || fail "unexpected standard error: $errors"
finish
