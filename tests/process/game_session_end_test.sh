#!/usr/bin/env bash
# How a session ends, and what it keeps: a --record path that cannot be
# written is refused before anything is ridden (status 2), as is one that
# would overwrite the level set, its best-times file or one of its pictures;
# a recording that cannot be written at the end fails the session (status 1);
# SIGHUP and SIGQUIT keep the recording as SIGINT and SIGTERM do; and a
# headless chain of replays stops at SIGINT at once, with status 130.
. "$(dirname "$0")/../lib/common.sh"
. "$(dirname "$0")/lib/maps.sh"
copy_game
cd "$GAME"

rings 400 "################################"
save_map "$WORK/long.png"
convert -size 16x16 xc:gray50 "$WORK/wall.png"
SET="$WORK/long.txt"
printf 'Long|Tester|%s|%s\n' "$WORK/long.png" "$WORK/wall.png" >"$SET"

# refused WHY ARGS...: status 2 at once, the reason on standard error, and
# no level set loaded.
refused() {
    local why=$1
    shift
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 20 ./gyrotube "$@" >"$WORK/refused.out" 2>"$WORK/refused.err"
    local status=$?
    [ "$status" -eq 2 ] || fail "$why: exit status $status, expected 2"
    grep -q "^gyrotube: cannot record to .*: " "$WORK/refused.err" ||
        fail "$why: no reason on standard error: $(cat "$WORK/refused.err")"
    grep -q '^Playing\|crashed\|finished' "$WORK/refused.out" && fail "$why: something was ridden"
}
refused "a missing folder" --record "$WORK/missing/ride.replay" "$SET"
refused "a folder" --record "$WORK" "$SET"
refused "an empty path" --record "" "$SET"
refused "the level set itself" --record "$SET" "$SET"
cp "$WORK/long.png" "$WORK/before.png"
refused "a picture of the set" --record "$WORK/long.png" "$SET"
cmp -s "$WORK/long.png" "$WORK/before.png" || fail "the refused recording changed the picture"
printf '' >"$WORK/long.hi"
refused "the set's best-times file" --record "$WORK/long.hi" "$SET"

# The folder goes while the game runs: the recording is lost, and the
# session says so with status 1.
mkdir "$WORK/gone"
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy env --default-signal=INT \
    ./gyrotube --record "$WORK/gone/ride.replay" "$SET" >"$WORK/gone.out" 2>"$WORK/gone.err" &
game=$!
PIDS+=($game)
wait_for_line "$WORK/gone.out" "Using high score file:" 20
rm -r "$WORK/gone"
kill -INT $game
wait_exit $game 20
[ "$STATUS" -eq 1 ] || fail "a recording that cannot be written: exit status $STATUS, expected 1"
grep -q "cannot write the replay $WORK/gone/ride.replay" "$WORK/gone.err" ||
    fail "no reason for the lost recording: $(cat "$WORK/gone.err")"

# Each signal that ends the game keeps the recording and quits with status 0.
for signal in INT TERM HUP QUIT; do
    out="$WORK/$signal.out"
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy env --default-signal=INT,TERM,HUP,QUIT \
        ./gyrotube --level 1 --record "$WORK/$signal.replay" "$SET" >"$out" 2>"$WORK/$signal.err" &
    game=$!
    PIDS+=($game)
    wait_for_line "$out" "Using high score file:" 20
    kill -"$signal" $game
    wait_exit $game 20
    [ "$STATUS" -eq 0 ] || fail "SIG$signal: exit status $STATUS"
    expect_line "$out" "Replay written: $WORK/$signal.replay"
    head -n 1 "$WORK/$signal.replay" | grep -qx 'gyrotube replay 1' || fail "SIG$signal: no replay kept"
done

# A long headless chain stops at SIGINT at once, with the signal's status.
{
    printf 'gyrotube replay 1\nset %s\nstart level 1\n' "$SET"
    sed -n 's/^\(level 1 best [0-9]* map [0-9a-f]*\)$/\1/p' "$WORK/INT.replay"
    printf '00 1 3196800\nend\n'  # a day of standing at the start
} >"$WORK/idle.replay"
grep -q '^level 1 best' "$WORK/idle.replay" || fail "no level line to build the idle replay from"
chain=()
for _ in $(seq 20); do chain+=(--play "$WORK/idle.replay"); done
SDL_AUDIODRIVER=dummy env --default-signal=INT ./gyrotube --headless "${chain[@]}" >"$WORK/chain.out" 2>"$WORK/chain.err" &
game=$!
PIDS+=($game)
wait_for_line "$WORK/chain.out" "Playing replay:" 120
kill -INT $game
wait_exit $game 10
[ "$STATUS" -eq 130 ] || fail "a headless chain at SIGINT: exit status $STATUS, expected 130"
played=$(grep -c '^Playing replay:' "$WORK/chain.out")
[ "$played" -lt 20 ] || fail "SIGINT did not stop the chain: all $played replays played"
finish
