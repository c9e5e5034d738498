#!/usr/bin/env bash
# The real game, headless, with a level set named on the command line: its
# loading lines, its best-times file (a relative level set's is kept in the
# player's folder), the exit chain at SIGINT; and
# a level set that does not exist, fatal at src/game line 146.
. "$(dirname "$0")/../lib/common.sh"
copy_game
cd "$WORK/game"

# Two levels, a comment line and a blank line; one best time on record.
{
    printf '  two levels for the test\n'
    printf 'Straight|Tester|levels/first_light.png|levels/panels.png\r\n'
    printf '\n'
    printf 'Again|Tester|levels/first_light.png|levels/panels.png\n'
} >levels/fixture.txt
BEST="$PLAYER_DATA/levels/fixture.hi"
mkdir -p "$(dirname "$BEST")"
printf '\x00\x00\x17\x70RUN\x00' >"$BEST"

headless_game "$WORK/out" "$WORK/err" "level: 2" ./gyrotube levels/fixture.txt ignored
[ "$STATUS" -eq 0 ] || fail "SIGINT: exit status $STATUS"
expect_order "$WORK/out" "Loading level set: levels/fixture.txt" "Using high score file: $BEST" \
    "level: 1" "level: 2" "Free textures:" "Free level maps:" "Free level set." "Free samples:" "Free sprites:"
grep -qx "level: 3" "$WORK/out" && fail "a record read for a third level"
grep -q "Best times will not be saved!" "$WORK/out" && fail "the best-times file was not opened"
[ "$(od -An -tx1 "$BEST" | tr -d ' \n')" = "0000177052554e00" ] ||
    fail "the best-times file changed: $(od -An -tx1 "$BEST")"
[ -e levels/fixture.hi ] && fail "a best-times file was made beside the game's level set"
[ -s "$WORK/err" ] && fail "unexpected standard error: $(cat "$WORK/err")"

# No such level set: the check's line naming it, then one fatal line with
# the system's reason, status 1, and the resources loaded so far are still
# listed.
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ./gyrotube levels/absent.txt >"$WORK/out2" 2>"$WORK/err2" &
game=$!
PIDS+=($game)
wait_exit $game 20
[ "$STATUS" -eq 1 ] || fail "missing level set: exit status $STATUS, expected 1"
[ "$(wc -l <"$WORK/err2")" -eq 2 ] || fail "missing level set: standard error is not two lines: $(cat "$WORK/err2")"
[ "$(head -n 1 "$WORK/err2")" = "levels/absent.txt: error: cannot be opened: No such file or directory" ] ||
    fail "missing level set: the check does not name it first: $(cat "$WORK/err2")"
grep -qx "[^:]*gyrotube:src/game:146: fopen: No such file or directory" "$WORK/err2" ||
    fail "missing level set: $(cat "$WORK/err2")"
expect_order "$WORK/out2" "Loading sample: data/jump.wav" "Loading level set: levels/absent.txt" \
    "Free level set." "Free samples:" "Free sprites:"
grep -q "Using high score file" "$WORK/out2" && fail "missing level set: went on to the best times"
[ -e levels/absent.hi ] || [ -e "$PLAYER_DATA/levels/absent.hi" ] && fail "missing level set: a best-times file was made"

# A level set outside the game's folder finds its pictures beside it first:
# a set and its pictures move together; a picture not beside it is the
# game's own, as before.
mkdir -p "$WORK/pack"
cp levels/first_light.png "$WORK/pack/map.png"
printf 'Packed|Tester|map.png|levels/panels.png\n' >"$WORK/pack/set.txt"
headless_game "$WORK/out3" "$WORK/err3" "Loading texture: levels/panels.png" ./gyrotube "$WORK/pack/set.txt"
[ "$STATUS" -eq 0 ] || fail "a set with its pictures beside it: exit status $STATUS: $(cat "$WORK/err3")"
expect_line "$WORK/out3" "Loading level map: $WORK/pack/map.png"
expect_line "$WORK/out3" "Loading texture: levels/panels.png"
"$GAME_DIR/gyrotube-check" --quiet "$WORK/pack/set.txt" >"$WORK/check3" 2>&1 ||
    fail "the checker does not find the set's pictures beside it: $(cat "$WORK/check3")"

# Best times that cannot be kept (the file's place is taken by a folder):
# said on standard output, and on standard error too, which a player who
# started the game from a menu can see.
rm "$BEST"
mkdir "$BEST"
headless_game "$WORK/out4" "$WORK/err4" "Best times will not be saved!" ./gyrotube levels/fixture.txt
[ "$STATUS" -eq 0 ] || fail "best times that cannot be kept: exit status $STATUS: $(cat "$WORK/err4")"
expect_line "$WORK/out4" "Best times will not be saved!"
expect_line "$WORK/err4" "gyrotube: warning: best times will not be saved ($BEST)"

finish
