#!/usr/bin/env bash
# gyrotube-check --draw: a picture per level of the map unrolled (8 by 2
# pixels a tile, ring 0 at the bottom) with the best ride over it: green on
# the floor, blue in the air, orange where it throws sparks, and a red line
# across the ring where the furthest ride ended when none finishes. Also the
# picture of a shipped level that the README shows (docs/route.png).
. "$(dirname "$0")/../lib/common.sh"
. "$(dirname "$0")/lib/maps.sh"
CHECK="$GAME_DIR/gyrotube-check"
FULL="################################"
GAP="................................"

# 40 rings of floor, 80 of a one-tile lane under the craft's left edge (its
# right edge rides over the gap: sparks wherever it touches down; longer than
# a jump), 30 of floor, a 20-ring gap to jump, 40 of floor: 210 rings.
rings 40 "$FULL"
rings 80 "...............#................"
rings 30 "$FULL"
rings 20 "$GAP"
rings 40 "$FULL"
save_map "$WORK/course.png"
# A gap no jump clears: 210 rings too.
rings 60 "$FULL"
rings 70 "$GAP"
rings 80 "$FULL"
save_map "$WORK/chasm.png"
convert -size 40x30 xc:SteelBlue "$WORK/wall.png"
printf 'Course|Tester|%s|%s\nChasm|Tester|%s|%s\n' "$WORK/course.png" "$WORK/wall.png" \
    "$WORK/chasm.png" "$WORK/wall.png" >"$WORK/set.txt"

mkdir "$WORK/draw"
"$CHECK" --draw "$WORK/draw" "$WORK/set.txt" >"$WORK/out" 2>"$WORK/err"
status=$?
[ "$status" -eq 1 ] || fail "exit status $status, expected 1 (the chasm): $(cat "$WORK/out" "$WORK/err")"
for n in 01 02; do
    [ -f "$WORK/draw/level$n.png" ] || fail "no picture level$n.png: $(ls "$WORK/draw")"
    cp "$WORK/draw/level$n.png" "$(shot_path "level$n")"
done

# size FILE: "WIDTHxHEIGHT".
size() { identify -format '%wx%h' "$1"; }
[ "$(size "$WORK/draw/level01.png")" = 256x420 ] || fail "course picture is $(size "$WORK/draw/level01.png")"
[ "$(size "$WORK/draw/level02.png")" = 256x420 ] || fail "chasm picture is $(size "$WORK/draw/level02.png")"

# Every pixel of a picture as "X Y RRGGBB", made once per picture.
pixels() {
    [ -f "$1.pixels" ] || convert "$1" txt:- | sed -nE 's/^([0-9]+),([0-9]+): .* #([0-9A-F]{6}).*/\1 \2 \3/p' >"$1.pixels"
    cat "$1.pixels"
}
# rings_with FILE COLOUR FROM TO [LO HI]: how many rings FROM..TO hold the
# colour in their picture row, between pixels LO and HI when given.
rings_with() {
    pixels "$1" | awk -v c="$2" -v from="$3" -v to="$4" -v lo="${5:-0}" -v hi="${6:-255}" -v h=420 '
        $3 == c && $1 >= lo && $1 <= hi { ring = int((h - 1 - $2) / 2); if (ring >= from && ring <= to) seen[ring] = 1 }
        END { n = 0; for (r in seen) n++; print n }'
}
# has FILE RING COLOUR [LO HI]: the ring's row holds the colour.
has() { [ "$(rings_with "$1" "$3" "$2" "$2" "${4:-0}" "${5:-255}")" -gt 0 ]; }
colours() { pixels "$1" | awk -v y=$((420 - 1 - 2 * $2)) '$2 == y { print $3 }' | sort | uniq -c | tr '\n' ' '; }
COURSE="$WORK/draw/level01.png"
# Floor and gap: ring 160 is gap all round, ring 20 floor, ring 50 floor on
# column 15 only (pixels 120-127).
has "$COURSE" 160 1E1E28 0 10 || fail "ring 160 not drawn as gap: $(colours "$COURSE" 160)"
has "$COURSE" 20 8C8C8C 0 10 || fail "ring 20 not drawn as floor: $(colours "$COURSE" 20)"
has "$COURSE" 50 8C8C8C 120 127 && ! has "$COURSE" 50 8C8C8C 0 119 ||
    fail "ring 50 not drawn as a one-tile lane: $(colours "$COURSE" 50)"
# The ride: on the floor before the lane, throwing sparks along it (on the
# lane's edge, the craft's middle within a tile of pixel 124), in the air over
# the gap.
for ring in 10 30; do
    has "$COURSE" "$ring" 28DC28 || fail "no ride on the floor at ring $ring: $(colours "$COURSE" "$ring")"
done
sparks=$(rings_with "$COURSE" FFA000 40 119 112 136)
[ "$sparks" -ge 20 ] || fail "sparks on only $sparks rings of the lane"
[ "$(rings_with "$COURSE" 28DC28 40 119)" -eq 0 ] || fail "a quiet ride on the one-tile lane"
for ring in 152 160 167; do
    has "$COURSE" "$ring" 3C8CFF || fail "no flight over the gap at ring $ring: $(colours "$COURSE" "$ring")"
    has "$COURSE" "$ring" 28DC28 && fail "a ride on the floor over the gap at ring $ring"
done

# The chasm: the furthest ride, and a red line all across the ring it ended
# on, as the error line gives it.
CHASM="$WORK/draw/level02.png"
ring=$(sed -nE 's/.*"Chasm" cannot be finished: no path got past ring ([0-9]+) of 210.*/\1/p' "$WORK/out")
if [ -z "$ring" ]; then
    fail "no error line for the chasm: $(cat "$WORK/out")"
else
    red=$(pixels "$CHASM" | awk -v y=$((420 - 1 - 2 * ring)) '$2 == y && $3 == "FF0000"' | wc -l)
    [ "$red" -eq 256 ] || fail "ring $ring: $red red pixels, expected the whole row: $(colours "$CHASM" "$ring")"
    has "$CHASM" 30 28DC28 || fail "no ride drawn before the chasm: $(colours "$CHASM" 30)"
fi

# A folder that cannot be written to: a usage error at once, status 2.
"$CHECK" --draw "$WORK/absent" "$WORK/set.txt" >"$WORK/absent.out" 2>&1
status=$?
[ "$status" -eq 2 ] || fail "absent folder: exit status $status, expected 2 before any level is ridden"
grep -qx "gyrotube-check: --draw $WORK/absent: No such file or directory" "$WORK/absent.out" ||
    fail "absent folder: no error line: $(cat "$WORK/absent.out")"
grep -q 'finished in' "$WORK/absent.out" && fail "absent folder: a level was ridden before the error"
# --draw without a folder is a usage error.
"$CHECK" --draw >/dev/null 2>&1
status=$?
[ "$status" -eq 2 ] || fail "--draw alone: exit status $status, expected 2"

# The README's picture: the route through the expert set's Neon Needle.
grep '^Neon Needle|' "$GAME_DIR/levels/expert.txt" | sed "s|levels/|$GAME_DIR/levels/|g" >"$WORK/needle.txt"
mkdir "$WORK/needle"
"$CHECK" --quiet --draw "$WORK/needle" "$WORK/needle.txt" || fail "Neon Needle: exit status $?"
cp "$WORK/needle/level01.png" "$(shot_path route)" || fail "no picture of Neon Needle"

finish
