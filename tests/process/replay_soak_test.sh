#!/usr/bin/env bash
# Seeded random rides: a few hundred replays of thousands of random updates
# each (held directions, jumps, pauses, late frames, from the title or a
# level's run-up, with and without a best time to beat) played headless in
# one game, twice. Every session must end cleanly and tell the same story on
# both runs. Under the sanitizer build this is a soak of the whole game.
# GYROTUBE_SOAK_SEED picks another seed (the default repeats).
. "$(dirname "$0")/../lib/common.sh"
. "$(dirname "$0")/lib/maps.sh"
SEED="${GYROTUBE_SOAK_SEED:-16}"
SESSIONS=300
FULL="################################"
GAP="................................"

# Three short levels that random riding can finish now and then: a straight,
# half-floor rings that throw sparks, and a gap to jump.
rings 60 "$FULL"
save_map "$WORK/straight.png"
rings 30 "$FULL"
rings 20 "################................"
rings 30 "$FULL"
save_map "$WORK/sparks.png"
rings 40 "$FULL"
rings 3 "$GAP"
rings 40 "$FULL"
save_map "$WORK/gap.png"
convert -size 16x16 xc:gray50 "$WORK/wall.png"
SET="$WORK/soak.txt"
for level in straight sparks gap; do
    printf '%s|Soak|%s|%s\n' "$level" "$WORK/$level.png" "$WORK/wall.png" >>"$SET"
done

# The maps' fingerprints, as the checker writes them into its replays.
mkdir -p "$WORK/routes" "$WORK/soak"
"$GAME_DIR/gyrotube-check" --quiet --replays "$WORK/routes" "$SET" >"$WORK/check.out" 2>&1 ||
    { fail "gyrotube-check: $(cat "$WORK/check.out")"; finish; }
FINGERPRINTS=$(cat "$WORK"/routes/soak-*.replay | sed -n 's/^level \([0-9]*\) best [0-9]* map \([0-9a-f]*\)$/\1 \2/p' | sort -n)

awk -v seed="$SEED" -v sessions="$SESSIONS" -v dir="$WORK/soak" -v set="$SET" -v prints="$FINGERPRINTS" '
function chance(p) { return rand() < p }
BEGIN {
    srand(seed)
    levels = split(prints, words, /[ \n]/) / 2
    for (s = 1; s <= sessions; s++) {
        file = sprintf("%s/%03d.replay", dir, s)
        printf "gyrotube replay 1\nset %s\n", set > file
        if (chance(0.5)) print "start title" > file
        else printf "start level %d\n", 1 + int(rand() * levels) > file
        for (l = 1; l <= levels; l++) {
            best = chance(0.5) ? 599999 : 60 + int(rand() * 400)
            printf "level %d best %d map %s\n", words[2 * l - 1], best, words[2 * l] > file
        }
        target = 2000 + int(rand() * 3000)
        for (n = 0; n < target; n += count) {
            flags = 0
            if (chance(0.7)) flags += 1    # up
            if (chance(0.15)) flags += 2   # down
            if (chance(0.3)) flags += 4    # left
            if (chance(0.3)) flags += 8    # right
            if (chance(0.15)) flags += 16  # A
            if (chance(0.02)) flags += 32  # pause
            if (chance(0.01)) flags += 64  # the unnamed per-pass bit
            if (chance(0.01)) flags += 128 # volume
            r = rand()
            frames = r < 0.9 ? 1 : r < 0.99 ? 2 + int(rand() * 3) : 5 + int(rand() * 36)
            count = 1 + int(rand() * (flags >= 16 ? 3 : 25))
            printf "%02x %d %d\n", flags, frames, count > file
        }
        print "end" > file
        close(file)
        updates += n
    }
    print updates > (dir "/updates")
}'

replays=()
for file in "$WORK"/soak/*.replay; do replays+=(--play "$file"); done
for run in 1 2; do
    OUT="$WORK/run$run.out"
    ERR="$WORK/run$run.err"
    start=$EPOCHREALTIME
    (cd "$GAME_DIR" && ./gyrotube --headless "${replays[@]}") >"$OUT" 2>"$ERR"
    status=$?
    seconds=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')
    [ "$status" -eq 0 ] || fail "run $run: status $status"
    [ -s "$ERR" ] && fail "run $run: standard error: $(head -c 2000 "$ERR")"
    grep -E '^(Playing replay: |level [0-9]+ ")' "$OUT" >"$WORK/run$run.story"
    echo "run $run: $SESSIONS sessions, $(cat "$WORK/soak/updates") updates in $seconds s"
done
played=$(grep -c '^Playing replay: ' "$WORK/run1.story")
[ "$played" -eq "$SESSIONS" ] || fail "$played of $SESSIONS sessions played"
cmp -s "$WORK/run1.story" "$WORK/run2.story" ||
    fail "the second run told another story: $(diff "$WORK/run1.story" "$WORK/run2.story" | head -20)"
# The soak is only worth its time if the rides go places.
for outcome in 'finished in' 'crashed at ring' 'quit'; do
    n=$(grep -c ": $outcome" "$WORK/run1.story")
    echo "$outcome: $n"
    [ "$n" -gt 0 ] || fail "no session $outcome"
done
finish
