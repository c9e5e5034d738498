#!/usr/bin/env bash
# P in the middle of a race: the paused banner, the race time standing still
# and the engine all but silent; P again and the clock runs on from there.
# Ridden by a replay (Up held across the start line, then let go: the craft
# keeps its speed; P, a wait, P) and seen in the frames after given updates;
# the sound is what the game played between two of those frames.
. "$(dirname "$0")/lib/e2e.sh"
copy_game
make_map levels/long.png 800
printf '%s\n' "Long Haul|E2E Tester|levels/long.png|levels/magma.png" >"$GAME/levels/long.txt"
start_x

# Updates of the ride: Up held to RUN, coasting to PAUSED_AT, P, paused to
# RESUME, P, coasting to the END. The race time runs from some 33 updates in.
RUN=60
PAUSED_AT=100
RESUME=$((PAUSED_AT + 110))
END=$((RESUME + 60))
# The sound played lags what is drawn by the mixer's buffers: every sound
# window starts this many updates after what it listens to has begun, and
# ends as many before what follows it (the frames are saved as they are
# drawn, the sound is marked when the test sees them).
SOUND_LAG=30
{
    replay_head levels/long.txt 1 1 "$NO_BEST" levels/long.png
    echo "$UP 1 $RUN"
    echo "00 1 $((PAUSED_AT - RUN - 1))"
    echo "$PAUSE 1 1"
    echo "00 1 $((RESUME - PAUSED_AT - 1))"
    echo "$PAUSE 1 1"
    echo "00 1 $((END - RESUME))"
    echo end
} >"$WORK/pause.replay"
shot_at race-heard $((RUN - 30 + SOUND_LAG))
shot_at race $((PAUSED_AT - 1))
shot_at paused $((PAUSED_AT + 2))
shot_at paused-heard $((PAUSED_AT + SOUND_LAG))
shot_at paused-heard-end $((RESUME - SOUND_LAG))
shot_at paused-later $((RESUME - 1))
shot_at resumed $((RESUME + 1))
shot_at resumed-heard $((RESUME + SOUND_LAG))
shot_at resumed-later $((RESUME + 20))
shot_at resumed-done $((END - 1))

# heard FROM TO: sets PEAK and RMS of the sound played between the game's
# saving of two frames.
heard() {
    local from to
    wait_shot "$1" 60 || return
    from=$(sound_mark)
    wait_shot "$2" 60 || return
    to=$(sound_mark)
    read -r PEAK RMS <<<"$(sound_level "$from" "$to")"
    [ "$to" -gt "$from" ] || fail "no sound captured between $1 and $2"
}

start_game --play "$WORK/pause.replay"
heard race-heard race
race_peak=$PEAK
heard paused-heard paused-heard-end
paused_peak=$PEAK
heard resumed-heard resumed-done
resumed_peak=$PEAK
wait_exit "$GAME_PID" 30
[ "$STATUS" -eq 0 ] || fail "the end of the replay: exit status $STATUS, expected 0"

[ "$race_peak" -gt 1000 ] || fail "the engine is not heard in the race (peak $race_peak)"
[ "$paused_peak" -lt $((race_peak / 20)) ] || fail "paused engine peak $paused_peak against $race_peak in the race"
[ "$resumed_peak" -gt $((race_peak / 4)) ] ||
    fail "the engine stays quiet after resuming (peak $resumed_peak, $race_peak before)"

# region_sum NAME: a checksum of the race time's corner of the screen.
region_sum() {
    convert "$(shot_path "$1")" -crop 160x32+0+0 rgb:- | md5sum
}
# racing NAME: the race time without the paused banner.
racing() { has_race_time "$1" && ! has_banner "$1" "$BANNER_PAUSED"; }

racing race || fail "$TEST_NAME-race.png: no race under way"
expect_banner paused "$BANNER_PAUSED"
expect_banner paused-later "$BANNER_PAUSED"
[ "$(region_sum paused)" = "$(region_sum paused-later)" ] || fail "the race time's corner changes while paused"
paused_time=$(race_time paused-later)
[ -n "$paused_time" ] || fail "no race time on the pause screen"
[ "$(race_time paused)" = "$paused_time" ] || fail "paused race time moved: $(race_time paused) then $paused_time"
has_text paused-later "99:59.99" -11 10 && fail "the best time shows while paused"

racing resumed || fail "$TEST_NAME-resumed.png: the race did not resume"
t0=$(centiseconds "$paused_time")
t1=$(centiseconds "$(race_time resumed)")
t2=$(centiseconds "$(race_time resumed-later)")
# The clock goes on from the paused time: it counts the update since the
# second P (a frame or two of slack), none of the pause itself.
[ "$t1" -ge "$t0" ] && [ "$t1" -le $((t0 + 10)) ] ||
    fail "after resuming the time is $t1 cs, paused at $t0 cs"
[ "$t2" -gt "$t1" ] || fail "the race time does not run after resuming: $t1 then $t2 cs"
expect_text resumed-later "99:59.99" -11 10
errors=$(game_errors)
[ -z "$errors" ] || fail "unexpected standard error: $errors"
finish
