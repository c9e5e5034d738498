#!/usr/bin/env bash
# The shipped default level set is sound and every level of it can be
# finished: gyrotube-check, run as a player would run the game (no argument,
# the set beside the executable), exits with status 0.
. "$(dirname "$0")/../lib/common.sh"
cd "$WORK"

"$GAME_DIR/gyrotube-check" >"$WORK/out" 2>"$WORK/err"
status=$?
cat "$WORK/out"
[ "$status" -eq 0 ] || fail "exit status $status: $(grep ': error: ' "$WORK/out") $(cat "$WORK/err")"
levels=$(grep -c '^[^[:space:]]' "$GAME_DIR/levels/default.txt")
[ "$(grep -cE '^levels/default.txt:[0-9]+: level [0-9]+ ".*": finished in [0-9]+:[0-9]{2}\.[0-9]{2} \([0-9]+ rings\)$' "$WORK/out")" \
    -eq "$levels" ] || fail "not one finish line per level ($levels levels)"
expect_line "$WORK/out" "levels/default.txt: $levels levels, all sound and finishable"
[ -s "$WORK/err" ] && fail "standard error: $(cat "$WORK/err")"

finish
