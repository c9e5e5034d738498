#!/usr/bin/env bash
# Five crashes on a level whose floor ends at ring 10: each crash shows its
# banner with the attempts left and no race time; the fifth ends the game, and
# the game goes back to the title by itself. Ridden by a replay: Up held
# through every attempt, A once each crash screen has waited for it, and seen
# in the frames after given updates.
. "$(dirname "$0")/lib/e2e.sh"
copy_game
make_map levels/cliff.png 40 10
printf '%s\n' "The Cliff|E2E Tester|levels/cliff.png|levels/rock.png" >"$GAME/levels/cliff.txt"
start_x

# An attempt with Up held crashes some 40 updates after its run-up starts;
# the crash screen takes A from 10 updates after the crash, the game over
# goes back to the title 60 updates after the last one. Each attempt here is
# ATTEMPT updates of Up, then A with it: well past both.
ATTEMPT=80
# (crashed NAME RETRIES: the crash screen with that many attempts left.)
crashed() {
    has_banner "$1" "$BANNER_CRASHED" && has_text "$1" "$(printf 'Retries left: %d\n' "$2")" 10 198
}
{
    replay_head levels/cliff.txt 1 1 "$NO_BEST" levels/cliff.png
    for attempt in 1 2 3 4; do
        echo "$UP 1 $ATTEMPT"
        echo "$UP_A 1 1"
    done
    echo "$UP 1 $((ATTEMPT + 60))"  # the fifth crash, the game over, the title
    echo end
} >"$WORK/cliff.replay"
shot_at runup 1
for attempt in 1 2 3 4; do
    a_update=$(((ATTEMPT + 1) * attempt))
    shot_at "crash-$((5 - attempt))" $((a_update - 2))
    shot_at "restart-$((5 - attempt))" $((a_update + 2))
done
last=$(((ATTEMPT + 1) * 4 + 1))  # the fifth attempt's first update
shot_at game-over $((last + ATTEMPT - 10))
shot_at title-again $((last + ATTEMPT + 55))
start_game --play "$WORK/cliff.replay"
wait_shot title-again 60
wait_exit "$GAME_PID" 30
[ "$STATUS" -eq 0 ] || fail "the end of the replay: exit status $STATUS, expected 0"

expect_text runup "$(printf 'Retries left: 5\n')" 10 198
for retries in 4 3 2 1; do
    crashed "crash-$retries" "$retries" || fail "$TEST_NAME-crash-$retries.png is not the crash screen with $retries left"
    expect_text "crash-$retries" "Press [A] or [B] to continue" 10 214
    has_race_time "crash-$retries" && fail "crash with $retries left: the stopwatch is still shown"
    # A started the next attempt.
    crashed "restart-$retries" "$retries" && fail "A did not start the attempt after the crash with $retries left"
    expect_text "restart-$retries" "$(printf 'Retries left: %d\n' "$retries")" 10 198
done
expect_banner game-over "$BANNER_GAME_OVER"
has_race_time game-over && fail "game over: the stopwatch is still shown"
has_text game-over "Retries left: " 10 198 && fail "game over shows the attempts line"
has_text game-over "Press [A] or [B] to continue" 10 214 && fail "game over asks for a button"
# Back to the title with no key pressed.
has_title title-again || fail "$TEST_NAME-title-again.png is not the title"
has_race_time title-again && fail "the title after a crash-out shows a race time"
grep -q "^New best time" "$OUT" && fail "a crashed level set a best time"
errors=$(game_errors)
[ -z "$errors" ] || fail "unexpected standard error: $errors"
finish
