#!/usr/bin/env bash
# Ghosts against the checker: every shipped level's fastest route (found by
# gyrotube-check --replays) played headless with itself as the ghost stays
# exactly level with it (a split of 0.00 at every tenth of the rings and at
# the finish), finishes in the checker's time, and rides as it does without
# the ghost. A ghost slower than the ride shows negative splits.
#
# The routes and reports are the checker's shared runs, in $CHECKED
# (tests/process/checker_reports_fixture.sh).
. "$(dirname "$0")/../lib/common.sh"

# ride NAME ARG...: the game headless with the arguments; OUT, ERR, STATUS.
ride() {
    OUT="$WORK/$1.out"
    ERR="$WORK/$1.err"
    (cd "$GAME_DIR" && ./gyrotube --headless "${@:2}") >"$OUT" 2>"$ERR"
    STATUS=$?
}

levels=0
for report in "$CHECKED"/*.report; do
    [ -e "$report" ] || { fail "no checker reports in $CHECKED"; break; }
    set=$(basename "$report" .report)
    # "levels/x.txt:3: level 2 "Name": finished in 0:05.58 (465 rings)" -> 2 0:05.58
    while read -r n time; do
        levels=$((levels + 1))
        route="$CHECKED/$set/$set-$n.replay"
        ride "$set-$n" --play "$route" --ghost "$route"
        [ "$STATUS" -eq 0 ] || fail "$set level $n with its ghost: status $STATUS: $(cat "$ERR")"
        [ -s "$ERR" ] && fail "$set level $n: standard error: $(head -c 2000 "$ERR")"
        grep -q "^level $n \".*\": finished in $time\$" "$OUT" ||
            fail "$set level $n with its ghost did not finish in the checker's $time: $(grep '^level' "$OUT")"
        # Nine tenths of the rings and the finish, each level with the ghost.
        splits=$(grep -c '^split at ' "$OUT")
        [ "$splits" -eq 10 ] || fail "$set level $n: $splits splits, expected 10: $(grep '^split' "$OUT")"
        grep '^split at ' "$OUT" | grep -v ': 0\.00$' >"$WORK/uneven" &&
            fail "$set level $n: the route is not level with itself: $(cat "$WORK/uneven")"
        expect_line "$OUT" "split at the finish: $time against $time: 0.00"
        # The same ride without the ghost: the same outcome, and no splits.
        ride "$set-$n-alone" --play "$route"
        diff <(grep -v '^split at ' "$OUT") <(grep -v '^split at ' "$WORK/$set-$n.out") >/dev/null ||
            fail "$set level $n rides differently with its ghost"
        grep -q '^split at ' "$WORK/$set-$n-alone.out" && fail "$set level $n: splits without a ghost"
    done < <(sed -n 's/^[^:]*:[0-9]*: level \([0-9]*\) ".*": finished in \([0-9]*:[0-9][0-9]\.[0-9][0-9]\) (.*$/\1 \2/p' "$report")
done
[ "$levels" -gt 0 ] || fail "no level's route was ridden"
echo "$levels routes ridden with their own ghosts"

# A fixture set of two all-floor levels, its routes, and a slower ghost of
# level 2 by hand: throttle held for 40 passes, then coasting (no holes to
# fall in). The route pulls ahead of it from the start line on.
. "$(dirname "$0")/lib/maps.sh"
FULL="################################"
rings 300 "$FULL"
save_map "$WORK/one.png"
rings 400 "$FULL"
save_map "$WORK/two.png"
convert -size 16x16 xc:gray50 "$WORK/wall.png"
SET="$WORK/set.txt"
printf 'One|Tester|%s|%s\nTwo|Tester|%s|%s\n' "$WORK/one.png" "$WORK/wall.png" "$WORK/two.png" "$WORK/wall.png" >"$SET"
mkdir -p "$WORK/routes"
"$GAME_DIR/gyrotube-check" --quiet --replays "$WORK/routes" "$SET" >"$WORK/check.out" 2>&1 ||
    fail "gyrotube-check: $(cat "$WORK/check.out")"
ROUTE="$WORK/routes/set-2.replay"  # level 2 from its run-up; its level line is line 4
SLOW="$WORK/slow.replay"
{ head -n 4 "$ROUTE"; printf '01 1 40\n00 1 2000\nend\n'; } >"$SLOW"
ride slow-alone --play "$SLOW"
slow=$(sed -n 's/^level 2 ".*": finished in //p' "$OUT")
[ -n "$slow" ] || fail "the slow ghost's ride does not finish: $(cat "$OUT")"
ride ahead --play "$ROUTE" --ghost "$SLOW"
[ "$STATUS" -eq 0 ] || fail "the route against a slower ghost: status $STATUS: $(cat "$ERR")"
grep -q "^split at the finish: [0-9:.]* against $slow: -[0-9]*\\.[0-9][0-9]\$" "$OUT" ||
    fail "no negative split at the finish against the slower ghost's $slow: $(grep '^split' "$OUT")"
grep '^split at ring' "$OUT" | grep -vq ': -[0-9]*\.[0-9][0-9]$' &&
    fail "a split against the slower ghost is not negative: $(grep '^split' "$OUT")"

# Ghosts refused, each with one line naming the file and line, status 1,
# before any ride: another level, a changed map, a damaged file, a ride from
# the title; played (headless) and live (the dummy display, from --level).
# name | how the slow ghost is changed (a sed script, or cat) | arguments | line | message
while IFS='|' read -r name damage arguments line message; do
    F="$WORK/ghost-$name.replay"
    cp "$SLOW" "$F"
    case "$damage" in
    sed:*) sed -i "${damage#sed:}" "$F" ;;
    esac
    OUT="$WORK/$name.out"
    ERR="$WORK/$name.err"
    eval "set -- $arguments"
    (cd "$GAME_DIR" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ./gyrotube --ghost "$F" "$@") >"$OUT" 2>"$ERR"
    STATUS=$?
    [ "$STATUS" -eq 1 ] || fail "$name: status $STATUS, expected 1"
    [ "$(wc -l <"$ERR")" -eq 1 ] && grep -qF -- "$F:$line: $message" "$ERR" ||
        fail "$name: expected the one line '$F:$line: $message' on standard error, got: $(cat "$ERR")"
    grep -q '^level [0-9]\|^split' "$OUT" && fail "$name: a ride went on: $(grep '^level\|^split' "$OUT")"
done <<EOF
another level, played|cat|--headless --play "$WORK/routes/set-1.replay"|3|the ghost rides level 2, not level 1
another level, live|cat|--level 1 "$SET"|3|the ghost rides level 2, not level 1
changed map|sed:4s/map [0-9a-f]*/map 0123456789abcdef/|--level 2 "$SET"|4|level 2's map "$WORK/two.png" has changed since the ride was recorded
map of another set|cat|--headless --play "$CHECKED/default/default-2.replay"|4|level 2's map "levels/
damaged|sed:6s/.*/00 x/|--level 2 "$SET"|6|expected "FLAGS FRAMES COUNT"
cut|sed:\$d|--level 2 "$SET"|7|the replay ends here, before its "end" line
from the title|sed:3s/.*/start title/|--level 2 "$SET"|3|a ghost starts at a level's run-up, not at the title
EOF
finish
