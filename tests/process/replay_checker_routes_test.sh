#!/usr/bin/env bash
# The whole game against the checker: gyrotube-check --replays writes the
# fastest route it found for every level of every shipped level set, and the
# game plays each one headless and must finish in exactly the time the
# checker printed. Anything anywhere that changes a ride fails it.
#
# The checker's runs are shared with other tests: its reports and routes come
# from tests/process/checker_reports_fixture.sh, in $CHECKED. The sanitizer
# build plays the routes the plain build's checker found
# (GYROTUBE_CHECKED_REPLAYS, see the fixture).
. "$(dirname "$0")/../lib/common.sh"

for status in "$CHECKED"/*.status; do
    [ -e "$status" ] || break
    name=$(basename "$status" .status)
    [ "$(cat "$status")" = 0 ] ||
        fail "gyrotube-check levels/$name.txt: status $(cat "$status"): $(cat "$CHECKED/$name.err")"
done

sets=0
for report in "$CHECKED"/*.report; do
    [ -e "$report" ] || { fail "no checker reports in $CHECKED"; break; }
    name=$(basename "$report" .report)
    sets=$((sets + 1))
    # "levels/x.txt:3: level 2 "Name": finished in 0:05.58 (465 rings)" -> level 2 "Name": finished in 0:05.58
    sed -n 's/^[^:]*:[0-9]*: \(level [0-9]* ".*": finished in [0-9]*:[0-9][0-9]\.[0-9][0-9]\) (.*$/\1/p' \
        "$report" >"$WORK/$name.expected"
    count=$(wc -l <"$WORK/$name.expected")
    [ "$count" -gt 0 ] || fail "$name: the checker finished no level: $(cat "$report")"
    replays=()
    for n in $(cut -d' ' -f2 "$WORK/$name.expected"); do replays+=(--play "$CHECKED/$name/$name-$n.replay"); done
    # A route carries the default record, 99:59.99, not a number no clock shows.
    bests=$(sed -n 's/^level [0-9]* best \([0-9]*\) map .*/\1/p' "$CHECKED/$name"/*.replay | sort -u)
    [ "$bests" = 599999 ] || fail "$name: the routes' records are not the default 599999: $bests"
    OUT="$WORK/$name.out"
    ERR="$WORK/$name.play-err"
    (cd "$GAME_DIR" && ./gyrotube --headless "${replays[@]}") >"$OUT" 2>"$ERR"
    status=$?
    [ "$status" -eq 0 ] || fail "$name: playing the routes: status $status"
    [ -s "$ERR" ] && fail "$name: standard error: $(head -c 2000 "$ERR")"
    grep '^level [0-9]* "' "$OUT" >"$WORK/$name.played"
    diff "$WORK/$name.expected" "$WORK/$name.played" >"$WORK/$name.diff" ||
        fail "$name: the game's rides differ from the checker's (checker <, game >): $(cat "$WORK/$name.diff")"
    echo "$name: $count routes replayed"
done
[ "$sets" -gt 0 ] || fail "no level sets checked"
finish
