#!/usr/bin/env bash
# A replay watched in the window whose update covers 100000 frame periods,
# 45 minutes at 37 a second: the wait is cut into slices that still hear the
# player, so Escape, SIGINT, SIGTERM and the window's close each end the game
# within a second of being given, with the quit's status, 0. The game is
# known to be inside the long update when it has saved the frame of the
# update before it and played a little more sound.
. "$(dirname "$0")/lib/e2e.sh"
copy_game
make_map levels/still.png 200
printf '%s\n' "Still|Waiter|levels/still.png|levels/panels.png" >"$GAME/levels/still.txt"
BEFORE=40  # updates of one period each before the long one
{
    replay_head levels/still.txt 1 1 "$NO_BEST" levels/still.png
    printf '00 1 %d\n00 100000 1\nend\n' "$BEFORE"
} >"$WORK/long.replay"
# Far more than the second it takes, far less than the update's 45 minutes.
GONE_SECONDS=5

# ended_within PID SECONDS FROM: true once the process is gone, at most
# SECONDS after FROM (date +%s%N); sets STATUS and ENDED_MS, the milliseconds
# from FROM to the end.
ended_within() {
    local from=$3 now
    while kill -0 "$1" 2>/dev/null; do
        now=$(date +%s%N)
        if [ $(((now - from) / 1000000)) -gt $(($2 * 1000)) ]; then
            kill -KILL "$1" 2>/dev/null
            wait "$1" 2>/dev/null
            return 1
        fi
        sleep 0.01
    done
    wait "$1"
    STATUS=$?
    ENDED_MS=$((($(date +%s%N) - from) / 1000000))
}

# window_manager: openbox on the virtual screen, which closes the focused
# window at Alt+F4 as a desktop does (the window's close button).
window_manager() {
    local i
    openbox >/dev/null 2>&1 &
    PIDS+=($!)
    for ((i = 0; i < 100; i++)); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        sleep 0.1
    done
    fail "openbox did not start"
    return 1
}

# How the player ends it | the command that does so (the window manager's
# case last: it stays on the screen)
start_x
case=0
while IFS='|' read -r name command; do
    case=$((case + 1))
    [ "$case" -gt 1 ] && restart_x
    [ "$name" = "the window's close" ] && { window_manager || continue; }
    shot_at "before-$case" "$BEFORE"
    start_game --play "$WORK/long.replay"
    wait_shot "before-$case" 30 || continue
    wait_sound 0.3 || continue
    given=$(date +%s%N)
    eval "$command"
    if ended_within "$GAME_PID" "$GONE_SECONDS" "$given"; then
        echo "$name: the game ended $ENDED_MS ms after"
        [ "$STATUS" -eq 0 ] || fail "$name: exit status $STATUS, expected 0"
    else
        fail "$name: the game still ran $GONE_SECONDS s after, inside its long update"
    fi
    expect_order "$OUT" "Playing replay: $WORK/long.replay" "Free level set."
    errors=$(game_errors)
    [ -z "$errors" ] || fail "$name: unexpected standard error: $errors"
done <<'EOF'
Escape|xdotool key Escape
SIGINT|kill -INT "$GAME_PID"
SIGTERM|kill -TERM "$GAME_PID"
the window's close|xdotool key alt+F4
EOF
finish
