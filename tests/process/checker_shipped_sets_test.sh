#!/usr/bin/env bash
# The shipped level sets are sound, every level of them can be finished, and
# they make a game: gyrotube-check, run as a player would run it (no argument
# for the main set, the set beside the executable; levels/expert.txt for the
# expert set), exits with status 0 on each, and its report shows
#   - at least 16 levels in the main set and 12 in the expert set, 30 in all;
#   - every level 15 to 90 seconds at the best time found;
#   - the main set at least 8 minutes in all;
#   - within each set a difficulty that rises, dipping at most 2 below the
#     highest before it (2 is a search twice as wide: the figure's own wobble
#     between levels of much the same difficulty);
#   - the expert set's first level at least as hard as the main set's median.
# The checker's runs are shared with other tests: their reports come from
# tests/process/checker_reports_fixture.sh.
. "$(dirname "$0")/../lib/common.sh"
cd "$WORK"

# check_set NAME LEAST: the checker's report on the set; leaves the set's
# times (in centiseconds) and difficulties, one level a line, in
# $WORK/NAME.levels.
check_set() {
    local name=$1 least=$2 set="levels/$1.txt"
    cp "$CHECKED/$name.report" "$WORK/$name.out" && cp "$CHECKED/$name.err" "$WORK/$name.err" ||
        { fail "$set: no checker report in $CHECKED"; return; }
    local status
    status=$(cat "$CHECKED/$name.status")
    cat "$WORK/$name.out"
    [ "$status" = 0 ] || fail "$set: exit status $status: $(grep ': error: ' "$WORK/$name.out") $(cat "$WORK/$name.err")"
    [ -s "$WORK/$name.err" ] && fail "$set: standard error: $(cat "$WORK/$name.err")"
    local levels
    levels=$(grep -c '^[^[:space:]]' "$GAME_DIR/$set")
    [ "$levels" -ge "$least" ] || fail "$set: $levels levels, expected at least $least"
    expect_line "$WORK/$name.out" "$set: $levels levels, all sound and finishable"
    # One finish line and one difficulty line per level, in order.
    sed -nE "s|^$set:[0-9]+: level ([0-9]+) \".*\": finished in ([0-9]+):([0-9]{2})\.([0-9]{2}) \([0-9]+ rings\)\$|\1 \2 \3 \4|p" \
        "$WORK/$name.out" | awk '{ print $1, ($2 * 60 + $3) * 100 + $4 }' >"$WORK/$name.times"
    sed -nE "s|^$set:[0-9]+: level ([0-9]+) \".*\": difficulty ([0-9]+) \(.*\)\$|\1 \2|p" \
        "$WORK/$name.out" >"$WORK/$name.figures"
    [ "$(wc -l <"$WORK/$name.times")" -eq "$levels" ] || fail "$set: not one finish line per level ($levels levels)"
    [ "$(wc -l <"$WORK/$name.figures")" -eq "$levels" ] || fail "$set: not one difficulty per level ($levels levels)"
    # "level time figure", the two lines of a level side by side.
    paste -d ' ' "$WORK/$name.times" "$WORK/$name.figures" |
        awk '$1 == $3 { print $1, $2, $4; next } { print "mismatched lines of levels", $1, $3 > "/dev/stderr"; exit 1 }' \
            >"$WORK/$name.levels" || fail "$set: finish and difficulty lines out of step"
}

check_set default 16
check_set expert 12

for name in default expert; do
    while read -r level time figure; do
        [ "$time" -ge 1500 ] && [ "$time" -le 9000 ] ||
            fail "$name level $level takes $time centiseconds, not 15 to 90 seconds"
    done <"$WORK/$name.levels"
    awk -v set="$name" '
        NR > 1 && $3 < highest - 2 { printf "%s level %d: difficulty %d dips more than 2 below %d\n", set, $1, $3, highest }
        $3 > highest { highest = $3 }' "$WORK/$name.levels" >"$WORK/$name.dips"
    [ -s "$WORK/$name.dips" ] && fail "$(cat "$WORK/$name.dips")"
done

levels=$(cat "$WORK/default.levels" "$WORK/expert.levels" | wc -l)
[ "$levels" -ge 30 ] || fail "the shipped sets hold $levels levels in all, fewer than 30"

total=$(awk '{ t += $2 } END { print t }' "$WORK/default.levels")
[ "$total" -ge 48000 ] || fail "the main set takes $total centiseconds in all, less than 8 minutes"

# The median of the main set: the middle figure, or the mean of the middle two.
median2=$(awk '{ print $3 }' "$WORK/default.levels" | sort -n |
    awk '{ f[NR] = $1 } END { print (NR % 2) ? 2 * f[(NR + 1) / 2] : f[NR / 2] + f[NR / 2 + 1] }')
first=$(awk 'NR == 1 { print $3 }' "$WORK/expert.levels")
[ "$((2 * first))" -ge "$median2" ] ||
    fail "the expert set starts at difficulty $first, below the main set's median $median2/2"

finish
