#!/usr/bin/env bash
# Not a test but what some share (a CTest fixture, cmake/tests.cmake): the
# checker's reports and routes for every level set the game ships, written
# once into $CHECKED (<build>/checked-replays):
#   NAME.report  gyrotube-check's standard output, NAME.err its standard error,
#   NAME.status  its exit status, NAME/ the fastest routes (--replays).
# The checker runs as a player runs it, from a folder of its own: no argument
# for the main set (levels/default.txt, beside the executable), levels/NAME.txt
# for each other. The sets are checked side by side, one process each.
#
# With GYROTUBE_CHECKED_REPLAYS=DIR nothing is run: DIR must hold the reports
# (the sanitizer build plays the routes the plain build's checker found,
# without searching them again at a sanitizer's speed).
. "$(dirname "$0")/../lib/common.sh"

if [ -n "${GYROTUBE_CHECKED_REPLAYS:-}" ]; then
    compgen -G "$CHECKED/*.report" >/dev/null || fail "no checker reports in $CHECKED"
    finish
fi

rm -rf "$CHECKED"
mkdir -p "$CHECKED"
cd "$WORK"
checks=()
for set in "$GAME_DIR"/levels/*.txt; do
    name=$(basename "$set" .txt)
    mkdir -p "$CHECKED/$name"
    args=()
    [ "$name" = default ] || args=("levels/$name.txt")
    (
        "$GAME_DIR/gyrotube-check" --replays "$CHECKED/$name" "${args[@]}" \
            >"$CHECKED/$name.report" 2>"$CHECKED/$name.err"
        echo $? >"$CHECKED/$name.status"
    ) &
    checks+=($!)
done
[ ${#checks[@]} -gt 0 ] || fail "no level sets in $GAME_DIR/levels"
wait "${checks[@]}"
for set in "$GAME_DIR"/levels/*.txt; do
    name=$(basename "$set" .txt)
    # The verdict is the tests' to give; here only that the checker ran.
    [ -s "$CHECKED/$name.status" ] || fail "gyrotube-check $name: no exit status"
    echo "$name: exit status $(cat "$CHECKED/$name.status"), $(grep -c ': finished in ' "$CHECKED/$name.report") routes"
done
finish
