#!/usr/bin/env bash
# The title's choice of level, as a player uses it: a player who has reached
# nothing sees the title as designed; one who has reached level 3 of four is
# offered levels 1 to 3 with Left and Right (name and best time shown), never
# level 4; A starts the level chosen. The session, recorded, plays back
# headless to the race time shown at its finish, to the hundredth.
. "$(dirname "$0")/lib/e2e.sh"
copy_game
make_map levels/lap.png 150
printf '%s\n' "Warm Lap|E2E Tester|levels/lap.png|levels/panels.png" \
    "Second Lap|E2E Tester|levels/lap.png|levels/circuit.png" \
    "Third Lap|E2E Tester|levels/lap.png|levels/panels.png" \
    "Fourth Lap|E2E Tester|levels/lap.png|levels/circuit.png" >"$GAME/levels/laps.txt"
REACHED="$PLAYER_DATA/levels/laps.reached"
RECORDED="$WORK/chose.replay"
start_x

# The choice's two lines, centred under the title banner.
CHOICE_Y=150
BEST_Y=166
has_choice() { has_text "$1" "$2" "$CENTRE" "$CHOICE_Y"; }

# Nothing reached: the title as designed, no choice under the banner.
start_game levels/laps.txt
wait_screen title-new 30 has_title
has_choice title-new "  Level 1: Warm Lap >" && fail "a choice is offered with nothing reached"
expect_no_text title-new "Best 99:59.99 by zil" "$CENTRE" "$BEST_Y"
quit_game
restart_x

# Level 3 reached: Right twice chooses it; a third press goes no further, so
# Left then comes back to level 2. A direction acts when it is first held:
# each is held until the screen shows the choice it made. A direction let go
# and held again within one pass of the game would be no new press: the
# volume bar is the witness that an update has seen it let go ("-" held
# until the bar shows, then the bar gone again), and where the choice shows
# nothing, that an update has taken the third Right ("+" held with it).
mkdir -p "$(dirname "$REACHED")"
echo 3 >"$REACHED"
start_game --no-stall-pause --record "$RECORDED" levels/laps.txt
wait_screen title 30 has_choice "  Level 1: Warm Lap >"
expect_text title "Best 99:59.99 by zil" "$CENTRE" "$BEST_Y"
expect_text title "Press [A] or [B] to start" 10 214
# (bar_shown NAME: the volume bar's black border, top and bottom.)
bar_shown() { has_colour "$1" 31 219 258 1 0 0 0 && has_colour "$1" 31 230 258 1 0 0 0; }
bar_gone() { ! bar_shown "$1"; }
# let_go_seen NAME: until an update has run since the keys were let go.
let_go_seen() {
    hold_until minus "$1" 10 bar_shown
    wait_screen "$1-gone" 10 bar_gone
}
hold_until Right second 10 has_choice "< Level 2: Second Lap >"
let_go_seen released-second
hold_until Right third 10 has_choice "< Level 3: Third Lap  "
let_go_seen released-third
xdotool keydown Right
hold_until plus no-further 10 bar_shown
xdotool keyup Right
has_choice no-further "< Level 3: Third Lap  " || fail "a Right past the last level reached moved the choice"
hold_until Left back 10 has_choice "< Level 2: Second Lap >"
hold_until Right third-again 10 has_choice "< Level 3: Third Lap  "

# A starts the level chosen.
start_level runup 3 || finish
expect_text runup "Level 3: Third Lap" 10 10
hold_until Up finish 30 has_text "New best time!" 10 214
finish_time=$(race_time finish)
[ -n "$finish_time" ] || fail "no race time at the finish"
quit_game
[ "$(cat "$REACHED")" = 3 ] || fail "the level reached changed: $(cat "$REACHED")"

# The recording plays back headless: level 3 again, in the same time.
grep -qx 'reached 3' "$RECORDED" || fail "the recording lacks the level reached: $(head -n 5 "$RECORDED")"
(cd "$GAME" && ./gyrotube --headless --play "$RECORDED") >"$WORK/played.out" 2>"$WORK/played.err" ||
    fail "playing the recording: $(cat "$WORK/played.err")"
expect_line "$WORK/played.out" "level 3 \"Third Lap\": finished in ${finish_time/;/.}"
finish
