#!/usr/bin/env bash
# gyrotube-check rides small levels with the game's own rules: a straight
# (finished at full throttle, in the time the race clock would show), a lane
# that swerves off the start line (needs steering), a whole-ring gap (needs a
# jump) and a gap run longer than any jump (cannot be finished); and measures
# the difficulty of each, which rises with the length of a gap and the
# narrowness of a lane.
. "$(dirname "$0")/../lib/common.sh"
. "$(dirname "$0")/lib/maps.sh"
CHECK="$GAME_DIR/gyrotube-check"
FULL="################################"
GAP="................................"

rings 60 "$FULL"
save_map "$WORK/straight.png"

# A lane of the given width that steps to column 2, well off the start
# line's columns 15 and 16, and back: slalom MAP WIDTH.
slalom() {
    local lane c
    lane=$(printf '%*s' "$2" '' | tr ' ' '#')
    rings 30 "$FULL"
    for c in 12 11 10 9 8 7 6 5 4 3 2; do
        rings 3 "$(printf '%*s%s%*s' "$c" '' "$lane" $((32 - $2 - c)) '' | tr ' ' .)"
    done
    rings 40 "$(printf '..%s%*s' "$lane" $((30 - $2)) '' | tr ' ' .)"
    for c in 3 4 5 6 7 8 9 10 11 12; do
        rings 3 "$(printf '%*s%s%*s' "$c" '' "$lane" $((32 - $2 - c)) '' | tr ' ' .)"
    done
    rings 20 "$FULL"
    save_map "$1"
}
slalom "$WORK/slalom.png" 8

# A whole-ring gap of the given length: gap MAP RINGS. A jump clears 30
# rings from speed 42 up, 55 only from speed 77 up.
gap() {
    rings 120 "$FULL"
    rings "$2" "$GAP"
    rings 40 "$FULL"
    save_map "$1"
}
gap "$WORK/hop.png" 10
gap "$WORK/jump.png" 30
gap "$WORK/leap.png" 55

rings 120 "$FULL"
rings 70 "$GAP"
rings 30 "$FULL"
save_map "$WORK/chasm.png"

convert -size 40x30 xc:SteelBlue "$WORK/wall.png"

for level in straight slalom hop jump leap; do
    printf '%s|Tester|%s|%s\n' "$level" "$WORK/$level.png" "$WORK/wall.png" >"$WORK/$level.txt"
    "$CHECK" "$WORK/$level.txt" >"$WORK/$level.out" 2>"$WORK/$level.err"
    status=$?
    [ "$status" -eq 0 ] || fail "$level: exit status $status: $(cat "$WORK/$level.out" "$WORK/$level.err")"
    grep -qE "^$WORK/$level.txt:1: level 1 \"$level\": finished in 0:[0-9]{2}\.[0-9]{2} \([0-9]+ rings\)$" \
        "$WORK/$level.out" || fail "$level: no finish line: $(cat "$WORK/$level.out")"
    [ -s "$WORK/$level.err" ] && fail "$level: standard error: $(cat "$WORK/$level.err")"
done

# Full throttle all the way: 30 updates of run-up and 40 of race, 27 ms each.
expect_line "$WORK/straight.out" "$WORK/straight.txt:1: level 1 \"straight\": finished in 0:01.08 (60 rings)"
expect_line "$WORK/straight.out" "$WORK/straight.txt: 1 level, all sound and finishable"

# Difficulty: full throttle gets through the straight and over the short
# gap, so the narrowest search of all finishes them; a lane to follow, or a
# gap that only a jump at nearly top speed clears, needs a wider one. (The
# figure is a search's measure, with some noise: the levels compared are far
# apart.)
difficulty() {
    sed -nE "s|^$WORK/$1.txt:1: level 1 \"$1\": difficulty ([0-9]+) \(the narrowest search to finish keeps [0-9]+ states( at ring [0-9]+)?\)$|\1|p" \
        "$WORK/$1.out"
}
for level in straight hop; do
    expect_line "$WORK/$level.out" \
        "$WORK/$level.txt:1: level 1 \"$level\": difficulty 4 (the narrowest search to finish keeps 4 states)"
done
for pair in "straight slalom" "hop leap" "jump leap"; do
    read -r easier harder <<<"$pair"
    d1=$(difficulty "$easier") d2=$(difficulty "$harder")
    { [ -n "$d1" ] && [ -n "$d2" ] && [ "$d1" -lt "$d2" ]; } ||
        fail "difficulty of $easier ($d1) is not below that of $harder ($d2)"
done
# The hardest point of the leap is its gap, rings 120 to 174.
ring=$(sed -nE 's/.*difficulty [0-9]+ \(.* at ring ([0-9]+)\)$/\1/p' "$WORK/leap.out")
{ [ -n "$ring" ] && [ "$ring" -ge 100 ] && [ "$ring" -le 175 ]; } ||
    fail "leap: hardest ring '$ring' is not at the gap: $(cat "$WORK/leap.out")"

# The chasm: 70 rings of gap after ring 119; a jump at top speed comes down
# about 57 rings on, so every path ends inside it.
printf 'Chasm|Tester|%s|%s\n' "$WORK/chasm.png" "$WORK/wall.png" >"$WORK/chasm.txt"
"$CHECK" "$WORK/chasm.txt" >"$WORK/chasm.out" 2>"$WORK/chasm.err"
status=$?
[ "$status" -eq 1 ] || fail "chasm: exit status $status, expected 1"
line=$(grep -E '^.*chasm.txt:1: error: level 1 "Chasm" cannot be finished: no path got past ring [0-9]+ of 220 \(map picture row [0-9]+ from the top\)$' "$WORK/chasm.out")
if [ -z "$line" ]; then
    fail "chasm: no error line: $(cat "$WORK/chasm.out")"
else
    ring=$(sed -E 's/.*past ring ([0-9]+) of.*/\1/' <<<"$line")
    row=$(sed -E 's/.*picture row ([0-9]+) .*/\1/' <<<"$line")
    { [ "$ring" -ge 120 ] && [ "$ring" -lt 190 ]; } || fail "chasm: furthest ring $ring is not in the gap"
    [ "$row" -eq $((219 - ring)) ] || fail "chasm: ring $ring given as picture row $row"
fi
expect_line "$WORK/chasm.out" "$WORK/chasm.txt: 1 problem in 1 level"

# --quiet: nothing at all for a sound level.
"$CHECK" --quiet "$WORK/straight.txt" >"$WORK/straight.quiet"
status=$?
[ "$status" -eq 0 ] && [ ! -s "$WORK/straight.quiet" ] ||
    fail "straight --quiet: status $status, output: $(cat "$WORK/straight.quiet")"

finish
