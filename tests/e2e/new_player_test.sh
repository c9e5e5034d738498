#!/usr/bin/env bash
# Two things a new player met, on a desktop with a window manager (openbox):
# - The focus given to another window in the run-up: the craft coasts on to
#   the start line and the race waits there, paused before its clock has run
#   a pass, for as long as the player is away; the focus back, the player
#   resumes with P and the race goes on. The recording of the session holds
#   the pause: played back, it shows the same paused screen.
# - A quit at the initials grid, by Escape or by closing the window through
#   the window manager: the new best time is kept with the letters chosen so
#   far and spaces for the rest; a second start shows that record, and a
#   slower race is no new best time.
# A pass of over a quarter of a second (a stall of a loaded machine) pauses a
# running race too. None of the checks can be passed by such a pause: the
# race that waits for the player is paused before its clock has run one
# pass, which a stall cannot bring about; and the races of the second part
# are started with --no-stall-pause, so that no pause comes into them.
. "$(dirname "$0")/lib/e2e.sh"
copy_game
make_map levels/long.png 800
make_map levels/lap.png 150
printf '%s\n' "Long Haul|E2E Tester|levels/long.png|levels/magma.png" >"$GAME/levels/long.txt"
printf '%s\n' "Short Lap|E2E Tester|levels/lap.png|levels/panels.png" >"$GAME/levels/lap.txt"

# The longest pass that is not a stall (platform.h: PLATFORM_STALL_MS), in
# centiseconds: all the race clock may run before a race pauses itself.
PASS_CS=25

# start_desktop: a new virtual screen with openbox managing its windows.
WM_PID=
start_desktop() {
    local i
    if [ -n "$WM_PID" ]; then
        kill "$WM_PID" 2>/dev/null
        wait "$WM_PID" 2>/dev/null
        restart_x
    else
        start_x
    fi
    openbox >/dev/null 2>&1 &
    WM_PID=$!
    PIDS+=("$WM_PID")
    for ((i = 0; i < 100; i++)); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        sleep 0.1
    done
    fail "openbox never took the screen"
    finish
}

# game_window: the X window titled "Gyrotube", or nothing.
game_window() { xdotool search --name '^Gyrotube$' 2>/dev/null | head -n 1; }

# wait_focus WINDOW: until the window has the keyboard focus.
wait_focus() {
    local i
    for ((i = 0; i < 100; i++)); do
        [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ] && return 0
        sleep 0.1
    done
    fail "the window $1 never got the focus (it is on $(xdotool getwindowfocus 2>/dev/null))"
    return 1
}

# time_past NAME CS: a race time later than CS centiseconds is shown.
time_past() {
    local t
    t=$(race_time "$1") && [ "$(centiseconds "$t")" -gt "$2" ]
}

# runup_over NAME: the run-up's screen is gone: a race time is shown.
runup_over() { has_race_time "$1"; }

# The throttle gauge fills from the left, two columns a unit of speed, with
# the full picture (the sheet's lower frame) over the empty one; the two are
# alike up to column 7. SPEED_SEEN: the speed at which a craft moves on in
# passes of a frame period each (a quarter of it in depth units), which
# shows as the full picture's columns 6 and 7.
SPEED_SEEN=4
GAUGE_X=157
GAUGE_Y=187
GAUGE_H=50
convert "$GAME_DIR/data/throttler.png" -crop "2x$GAUGE_H+$((2 * SPEED_SEEN - 2))+$GAUGE_H" +repage \
    "PNG24:$WORK/gauge-columns.png"

# speed_seen NAME: the gauge shows at least SPEED_SEEN.
speed_seen() {
    "$PROBE" "$(shot_path "$1")" sprite "$WORK/gauge-columns.png" 2 "$GAUGE_H" 0 0 \
        $((GAUGE_X + 2 * SPEED_SEEN - 2)) "$GAUGE_Y" 2>/dev/null
}
# moved_on NAME: the craft is fast enough to move on, or past the start line.
moved_on() { speed_seen "$1" || has_race_time "$1"; }

# --- The focus lost in the run-up --------------------------------------------
# other_window: a window to give the focus to, made before the game's so
# that the game's takes the focus from it; placed off the game's screen, it
# hides nothing of it. Sets OTHER.
other_window() {
    local i
    xmessage -geometry 1x1+330+0 "Somewhere else" >/dev/null 2>&1 &
    PIDS+=($!)
    for ((i = 0; i < 100; i++)); do
        OTHER=$(xdotool search --class Xmessage 2>/dev/null | head -n 1)
        [ -n "$OTHER" ] && return 0
        sleep 0.1
    done
    fail "no other window to give the focus to"
    finish
}

# Up held briefly, and the focus given to the other window while it is down
# (the game lets go of the keys it held as the focus leaves): the craft is
# left coasting through the run-up. A busy game may have taken too little
# of Up to move on (a pass of over a quarter of a second counts as one frame
# period): then the focus comes back and Up is held again. Should the game
# not have seen the focus go before the start line, the test has not
# happened: the game is started again.
left_in_runup=
for ((attempt = 1; attempt <= 3; attempt++)); do
    start_desktop
    other_window
    start_game --level 1 --record "$WORK/away.replay" levels/long.txt
    wait_screen runup 30 has_text "Level 1: Long Haul" 10 10 || finish
    has_race_time runup && fail "$TEST_NAME-runup.png: a race time in the run-up"
    game=$(game_window)
    for ((held = 0; held < 10; held++)); do
        wait_focus "$game" || finish
        xdotool keydown Up sleep 0.3 windowactivate --sync "$OTHER" keyup Up
        wait_focus "$OTHER" || finish
        # (The frame on the screen may be one drawn before the focus left.)
        if wait_screen_quiet away 3 moved_on; then break; fi
        xdotool windowactivate --sync "$game"
    done
    if has_text away "Level 1: Long Haul" 10 10 && ! has_race_time away; then
        # (Slow on a busy machine: a craft at SPEED_SEEN needs 100 passes.)
        wait_screen away-over 90 runup_over || finish
        left_in_runup=yes
        break
    fi
    echo "note: the race had started before the focus left (try $attempt)" >&2
    xdotool windowactivate --sync "$game"
    quit_game
done
[ -n "$left_in_runup" ] || { fail "the focus never left in the run-up in $attempt tries"; finish; }

# The race started without the player: it waits, its clock stopped at most
# a pass after the start line, and stays so while the player is away.
if ! has_banner away-over "$BANNER_PAUSED"; then
    fail "$TEST_NAME-away-over.png: the race started while the focus was away, and runs ($(race_time away-over))"
fi
waiting=$(race_time away-over)
waiting_cs=$(centiseconds "$waiting")
[ "$waiting_cs" -le "$PASS_CS" ] || fail "the race waits at $waiting: its clock ran before it waited"
wait_sound 1.5
shot away-later
expect_banner away-later "$BANNER_PAUSED"
[ "$(race_time away-later)" = "$waiting" ] ||
    fail "the race time moved while the player was away: $waiting, then $(race_time away-later)"

# The focus back: the race waits for the player's P, then goes on.
xdotool windowactivate --sync "$game"
wait_focus "$game" || finish
wait_sound 0.5
shot back
expect_banner back "$BANNER_PAUSED"
[ "$(race_time back)" = "$waiting" ] || fail "the race time moved as the focus came back: $(race_time back)"
press p
wait_screen resumed 20 time_past "$waiting_cs"
quit_game
expect_line "$OUT" "Replay written: $WORK/away.replay"
errors=$(game_errors)
[ -z "$errors" ] || fail "unexpected standard error: $errors"

# The recording holds the pause: the passes handed the pause flag (20) are
# the game's own, at the start line, and the player's P. Updates are counted
# as --shot counts them, frame periods from the start; each line printed is
# "FIRST LAST": the updates before and after such a pass.
mapfile -t pauses < <(awk '
    NF == 3 && $1 ~ /^[0-9a-f][0-9a-f]$/ {
        high = index("0123456789abcdef", substr($1, 1, 1)) - 1
        for (i = 0; i < $3; i++) {
            if (int(high / 2) % 2) print done, done + $2
            done += $2
        }
    }' "$WORK/away.replay")
if [ "${#pauses[@]}" -lt 2 ]; then
    fail "the recording holds ${#pauses[@]} pause(s), not the race's own and the player's: $(cat "$WORK/away.replay")"
else
    read -r _ paused_at <<<"${pauses[0]}"
    read -r resumed_from _ <<<"${pauses[1]}"
    shot_at replay-paused "$paused_at"
    shot_at replay-resuming "$resumed_from"
    start_game --headless --play "$WORK/away.replay"
    wait_exit "$GAME_PID" 60
    [ "$STATUS" -eq 0 ] || fail "playing the recording: exit status $STATUS"
    for name in replay-paused replay-resuming; do
        if wait_shot "$name" 1; then
            expect_banner "$name" "$BANNER_PAUSED"
            [ "$(race_time "$name")" = "$waiting" ] ||
                fail "$TEST_NAME-$name.bmp: the replay's race time is $(race_time "$name"), not $waiting"
        fi
    done
fi

# --- A quit at the initials grid -----------------------------------------------

# choose_letters NAME TEXT: the letters of TEXT, all of the grid's first
# row, chosen one by one and steered by what the screen shows (as
# enter_initials chooses a whole name), the name left unfinished: a letter
# is taken once the next position shows one. The position being chosen
# previews the letter under the cursor; Right, held for two frame periods,
# moves the cursor along the row (wrapping), and the next is given once the
# screen shows where it went (a press no update saw, or one seen twice, is
# steered on from there); A takes the letter, once.
RIGHT_TAP_SECONDS=0.05
choose_letters() {
    local pos letter shown tries
    for ((pos = 0; pos < ${#2}; pos++)); do
        letter=${2:pos:1}
        for ((tries = 0; tries < 40; tries++)); do
            shot "$1-$pos"
            shown=$(initial_at "$1-$pos" "$pos")
            if [ "$shown" = "$letter" ]; then
                press space
                wait_screen "$1-$pos" 30 initial_taken "$pos" -1 || return 1
                break
            elif [ -n "$shown" ] && [ "$shown" != _ ]; then
                xdotool keydown Right sleep "$RIGHT_TAP_SECONDS" keyup Right
                wait_screen_quiet "$1-$pos" 2 initial_moved "$pos" "$shown"
            else
                wait_screen_quiet "$1-$pos" 2 initial_moved "$pos" _
            fi
        done
        [ "$tries" -lt 40 ] || { fail "could not choose $letter on the grid"; return 1; }
    done
}

# close_window: the window closed as a player closes it, by the window
# manager's Alt+F4; the game must end with status 0.
close_window() {
    xdotool key alt+F4
    wait_exit "$GAME_PID" 30
    [ "$STATUS" -eq 0 ] || fail "the window closed: exit status $STATUS, expected 0"
}

BEST="$PLAYER_DATA/levels/lap.hi"
# How the player leaves the grid, and the letters chosen before it.
cases=("quit_game AB" "close_window C")
for entry in "${cases[@]}"; do
    read -r leave letters <<<"$entry"
    initials=$(printf '%-3s' "$letters")
    rm -f "$PLAYER_DATA"/levels/lap*
    start_desktop
    start_game --no-stall-pause --level 1 levels/lap.txt
    wait_screen "$leave-runup" 30 has_text "Level 1: Short Lap" 10 10 || finish
    expect_text "$leave-runup" "99:59.99" -11 10
    # Up held all the way: no later race of the level can be faster.
    xdotool keydown Up
    wait_screen "$leave-grid" 60 has_text "New best time!" 10 214
    xdotool keyup Up
    best=$(race_time "$leave-grid")
    best=${best/;/.}
    [ -n "$best" ] || { fail "no race time on the initials grid"; finish; }
    choose_letters "$leave" "$letters"
    "$leave"
    expect_line "$OUT" "New best time $best by $initials"
    expect_line "$OUT" "Best run kept: $PLAYER_DATA/levels/lap-1.replay"
    expected=$(printf '%08x' "$(centiseconds "$best")")$(printf '%s' "$initials" | od -An -v -t x1 | tr -d ' \n')00
    actual=$(od -An -v -t x1 "$BEST" 2>/dev/null | tr -d ' \n')
    [ "$actual" = "$expected" ] || fail "$leave at the grid: the best-times file holds '$actual', expected $expected"

    # A second start shows the record; a slower race sets none. (The kept
    # run is set aside first: its ghost, drawn over the whole frame, hides
    # pixels of the banners that the waits read.)
    [ -e "$PLAYER_DATA/levels/lap-1.replay" ] && mv "$PLAYER_DATA/levels/lap-1.replay" "$WORK/"
    start_desktop
    start_game --no-stall-pause --level 1 levels/lap.txt
    wait_screen "$leave-again" 30 has_text "Level 1: Short Lap" 10 10 || finish
    expect_text "$leave-again" "$best" -11 10
    expect_text "$leave-again" "$initials" -11 26
    # Up held a moment in the run-up, then let go: the craft keeps a speed
    # well below the first race's.
    xdotool keydown Up sleep 0.8 keyup Up
    wait_screen "$leave-again-finish" 90 has_banner "$BANNER_LEVEL_COMPLETE"
    again=$(race_time "$leave-again-finish")
    again=${again/;/.}
    if [ -n "$again" ] && [ "$(centiseconds "$again")" -lt "$(centiseconds "$best")" ]; then
        # (Passes of several frame periods can carry a craft further.)
        echo "note: the slower craft finished in $again, faster than $best: nothing to check" >&2
        quit_game
    else
        expect_text "$leave-again-finish" "Press [A] or [B] to continue" 10 214
        expect_no_text "$leave-again-finish" "New best time!" 10 214
        quit_game
        grep "^New best time" "$OUT" && fail "$again after $leave at the grid was kept as a new best time"
        actual=$(od -An -v -t x1 "$BEST" 2>/dev/null | tr -d ' \n')
        [ "$actual" = "$expected" ] || fail "the best-times file changed to '$actual' by a race that set no record"
    fi
    errors=$(game_errors)
    [ -z "$errors" ] || fail "unexpected standard error: $errors"
done
finish
