#!/usr/bin/env bash
# At home on a 1920x1080 desktop with a window manager: a start with no sound
# device (one warning, then the game plays on and SIGINT still runs the whole
# exit chain); the A and B keys start a level from the title; the window titled
# "Gyrotube" with its icon; F11 to a 960x720 window showing the full screen's
# frame, and back, any number of times; a race paused by a lost focus and by
# a stopped-and-continued process, its clock not counting either. The race
# that tests the keys and the focus runs with --no-stall-pause, so that a
# loaded machine's slow pass does not pause it; the stall has a game of its
# own, with the rule on.
. "$(dirname "$0")/lib/e2e.sh"
copy_game
make_map levels/long.png 800
printf '%s\n' "Long Haul|E2E Tester|levels/long.png|levels/magma.png" >"$GAME/levels/long.txt"
start_x 1920x1080
openbox >/dev/null 2>&1 &
PIDS+=($!)
for ((i = 0; i < 100; i++)); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done

SCREEN_W=1920
SCREEN_H=1080
WINDOW_W=960  # three times 320x240: the largest whole factor that leaves room
WINDOW_H=720
# Pixels of the game's 320x240 frame that may differ between the window and
# the full screen brought back to 320x240 (both sampled at block centres).
FRAME_TOLERANCE=0

# game_window: the X window titled "Gyrotube" exactly, or nothing.
game_window() { xdotool search --name '^Gyrotube$' 2>/dev/null | head -n 1; }

# window_size: "WIDTHxHEIGHT+X+Y" of the game's window on the screen, or
# nothing before it is there (xwininfo without a window waits for a click).
window_size() {
    local window
    window=$(game_window)
    [ -n "$window" ] || return 0
    xwininfo -id "$window" 2>/dev/null | awk '
        /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        /Width:/ { w = $NF } /Height:/ { h = $NF } END { printf "%sx%s+%s+%s\n", w, h, x, y }'
}

# wait_window WIDTH HEIGHT: until the game's window has that size.
wait_window() {
    local i
    for ((i = 0; i < 100; i++)); do
        case $(window_size) in "$1x$2+"*) return 0 ;; esac
        sleep 0.1
    done
    fail "the window never became $1x$2 (it is $(window_size))"
    return 1
}

# shot NAME (replaces the common one): the game's picture brought back to its
# own 320x240, so the frame probes read it as everywhere else: the full
# screen's letter-boxed picture or the window, each block of the whole-number
# or nearest-neighbour scale sampled at its centre.
shot() {
    local geometry w h
    geometry=$(window_size)
    [ -n "$geometry" ] || return 1
    if [ "${geometry%%+*}" = "${SCREEN_W}x$SCREEN_H" ]; then
        w=$((SCREEN_H * 4 / 3))
        h=$SCREEN_H
        geometry="${w}x$h+$(((SCREEN_W - w) / 2))+0"
    fi
    import -window root -crop "$geometry" +repage ppm:- | convert ppm:- -sample '320x240!' "$(shot_path "$1")"
}

# frame_differs A B: how many pixels of two shots differ, beyond the fuzz.
frame_differs() { compare -metric AE -fuzz 3% "$(shot_path "$1")" "$(shot_path "$2")" null: 2>&1; }

# expect_frame_equal A B: two shots show the same frame, within the tolerance.
expect_frame_equal() {
    local differ
    differ=$(frame_differs "$1" "$2")
    echo "$1 against $2: $differ pixels differ"
    [ "${differ%% *}" -le "$FRAME_TOLERANCE" ] 2>/dev/null ||
        fail "$TEST_NAME-$1.png and $TEST_NAME-$2.png differ in $differ pixels"
}

# shot_equal NAME REF: shots into NAME until it shows the frame REF showed
# (a new display mode is drawn a pass or more after the window has its
# size), then expect_frame_equal.
shot_equal() {
    local i differ
    for ((i = 0; i < 50; i++)); do
        shot "$1"
        differ=$(frame_differs "$1" "$2")
        [ "${differ%% *}" -le "$FRAME_TOLERANCE" ] 2>/dev/null && break
        sleep 0.1
    done
    expect_frame_equal "$2" "$1"
}

# start_with KEY NAME: from the title, KEY until the run-up shows (a press
# before the new window has the keyboard is simply repeated).
start_with() {
    local i
    for ((i = 0; i < 5; i++)); do
        press "$1"
        wait_screen_quiet "$2" 3 has_text "Level 1: Long Haul" 10 10 && return 0
    done
    fail "the $1 key did not start level 1 (last screen in $TEST_NAME-$2.png)"
    return 1
}

# no_errors: standard error holds nothing but the game's warning of no sound
# and what the library's sound drivers say about themselves.
no_errors() {
    local errors
    errors=$(game_errors | grep -v -e '^ALSA lib ' -e ': warning: .*; playing without sound$')
    [ -z "$errors" ] || fail "unexpected standard error: $errors"
}

# --- No sound device: SDL's real ALSA back-end with no sound card -----------
if compgen -G '/dev/snd/pcm*' >/dev/null; then
    echo "this machine has a sound card: the start without one is not tried"
    start_game levels/long.txt
else
    AUDIO_DRIVER=alsa start_game levels/long.txt
fi
wait_screen title 30 has_title || finish
if ! compgen -G '/dev/snd/pcm*' >/dev/null; then
    warnings=$(grep -c 'warning' "$ERR")
    [ "$warnings" -eq 1 ] || fail "$warnings warning lines, expected one"
    grep -qE '^[^ ]*gyrotube: warning: .*Couldn.t open audio device.*; playing without sound$' "$ERR" ||
        fail "no warning naming the cause: $(cat "$ERR")"
fi
[ -n "$(game_window)" ] || fail "no window titled Gyrotube"
xprop -id "$(game_window)" _NET_WM_ICON | grep -q 'Icon (32 x 32)' || fail "the window has no 32x32 icon"
[ "$(window_size)" = "${SCREEN_W}x$SCREEN_H+0+0" ] || fail "the game starts in $(window_size), not full screen"
start_with b b-runup
kill -INT "$GAME_PID"
wait_exit "$GAME_PID" 20
[ "$STATUS" -eq 0 ] || fail "SIGINT: exit status $STATUS"
expect_order "$OUT" "Free textures:" "Free level maps:" "Free level set." "Free samples:" "Free sprites:"
no_errors

# --- Keys, the window and the race held --------------------------------------
start_game --no-stall-pause levels/long.txt
wait_screen title 30 has_title || finish
start_with a a-runup || finish
race_off race
press p
wait_screen paused-full 10 has_banner "$BANNER_PAUSED"
wait_sound 0.3
shot paused-full

press F11
wait_window $WINDOW_W $WINDOW_H
# Wholly on the screen (the game asks for the middle; the window manager has
# the last word on the place).
IFS='x+' read -r w h x y <<<"$(window_size)"
[ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le $SCREEN_W ] && [ $((y + h)) -le $SCREEN_H ] ||
    fail "the window at $(window_size) does not lie wholly on the ${SCREEN_W}x$SCREEN_H screen"
wait_sound 0.5
shot paused-window
expect_frame_equal paused-full paused-window
press F11
wait_window $SCREEN_W $SCREEN_H
press F11
wait_window $WINDOW_W $WINDOW_H
press F11
wait_window $SCREEN_W $SCREEN_H
shot_equal paused-full-again paused-full
press F11
wait_window $WINDOW_W $WINDOW_H
xprop -id "$(game_window)" _NET_WM_ICON | grep -q 'Icon (32 x 32)' || fail "the window lost its icon"
xprop -id "$(game_window)" _NET_WM_NAME | grep -q '"Gyrotube"' || fail "the window lost its title"

# racing NAME: the race time without the paused banner.
racing() { has_race_time "$1" && ! has_banner "$1" "$BANNER_PAUSED"; }
# now_cs: the wall clock in centiseconds.
now_cs() { local t=${EPOCHREALTIME/./}; echo $((t / 10000)); }
# A frame period, rounded up to whole centiseconds, as the clock shows it.
FRAME_CS=3

press p
wait_screen resumed 10 racing

# Another window takes the focus: the race pauses and its clock stands.
xmessage -geometry +1400+100 "Somewhere else" >/dev/null 2>&1 &
PIDS+=($!)
for ((i = 0; i < 50; i++)); do
    other=$(xdotool search --class Xmessage 2>/dev/null | head -n 1)
    [ -n "$other" ] && break
    sleep 0.1
done
xdotool windowactivate "$other" 2>/dev/null || xdotool windowfocus "$other"
wait_screen unfocused 10 has_banner "$BANNER_PAUSED"
wait_sound 1.5
shot unfocused-later
t1=$(centiseconds "$(race_time unfocused)")
t2=$(centiseconds "$(race_time unfocused-later)")
[ $((t2 - t1)) -le $FRAME_CS ] && [ $((t1 - t2)) -le $FRAME_CS ] ||
    fail "the clock moved while the focus was away: $t1 then $t2 cs"
xdotool windowactivate "$(game_window)" 2>/dev/null || xdotool windowfocus "$(game_window)"
wait_sound 0.5
shot refocused
has_banner refocused "$BANNER_PAUSED" || fail "the race resumed by itself when the focus came back"
press p
wait_screen resumed-again 10 racing
quit_game
no_errors

# --- A stall: the process stopped for two seconds and continued --------------
# The stall rule is on: a slow pass of the loaded machine may pause this race
# before the stop as well; that pause is the rule at work, and P takes the
# race on to the stop.
start_game levels/long.txt
wait_screen stall-title 30 has_title || finish
start_with a stall-runup || finish
race_off stall-race
if ! wait_screen_quiet before-stall 10 racing; then
    has_banner before-stall "$BANNER_PAUSED" && press p
    wait_screen before-stall 10 racing
fi
stop_from=$(now_cs)
shot before-stall
kill -STOP "$GAME_PID"
shot_to_stop=$(($(now_cs) - stop_from))
t0=$(centiseconds "$(race_time before-stall)")
sleep 2  # the stall itself (the stopped game plays no sound to count it by)
kill -CONT "$GAME_PID"
wait_screen stalled 10 has_banner "$BANNER_PAUSED"
t3=$(centiseconds "$(race_time stalled)")
# The clock counts what ran between the shot and the stop, and a frame.
[ "$t3" -ge "$t0" ] && [ "$t3" -le $((t0 + shot_to_stop + FRAME_CS)) ] ||
    fail "after the stall the clock reads $t3 cs, $t0 cs before it ($shot_to_stop cs from that shot to the stop)"
echo "stall: $t0 cs before, $t3 cs after; $shot_to_stop cs from the shot to the stop"

quit_game
no_errors
finish
