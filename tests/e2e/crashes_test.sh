#!/usr/bin/env bash
# Five crashes on a level whose floor ends at ring 10: each crash shows its
# banner with the attempts left and no race time; the fifth ends the game, and
# the game goes back to the title by itself.
. "$(dirname "$0")/lib/e2e.sh"
copy_game
make_map levels/cliff.png 40 10
printf '%s\n' "The Cliff|E2E Tester|levels/cliff.png|levels/rock.png" >"$GAME/levels/cliff.txt"
start_x 82

# crashed NAME RETRIES: the crash screen with that many attempts left.
crashed() {
    has_banner "$1" "$BANNER_CRASHED" && has_text "$1" "$(printf 'Retries left: %d\n' "$2")" 10 198
}

start_game levels/cliff.txt
wait_screen title 30 has_title
start_level runup 1 || finish
expect_text runup "$(printf 'Retries left: 5\n')" 10 198
# Up stays held through every attempt: each one runs off the end of the floor.
xdotool keydown Up
for retries in 4 3 2 1; do
    wait_screen "crash-$retries" 20 crashed "$retries" || break
    expect_text "crash-$retries" "Press [A] or [B] to continue" 10 214
    has_race_time "crash-$retries" && fail "crash with $retries left: the stopwatch is still shown"
    # A waits for the crash countdown; repeat until the attempt starts.
    for ((i = 0; i < 20; i++)); do
        sleep 0.3
        press space
        shot "restart-$retries"
        crashed "restart-$retries" "$retries" || break
    done
done
wait_screen game-over 20 has_banner "$BANNER_GAME_OVER"
xdotool keyup Up
has_race_time game-over && fail "game over: the stopwatch is still shown"
has_text game-over "Retries left: " 10 198 && fail "game over shows the attempts line"
has_text game-over "Press [A] or [B] to continue" 10 214 && fail "game over asks for a button"
# Back to the title with no key pressed.
wait_screen title-again 20 has_title
has_race_time title-again && fail "the title after a crash-out shows a race time"
quit_game
grep -q "^New best time" "$OUT" && fail "a crashed level set a best time"
errors=$(game_errors)
[ -z "$errors" ] || fail "unexpected standard error: $errors"
finish
