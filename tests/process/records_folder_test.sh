#!/usr/bin/env bash
# Where a relative level set's best times go, by the player's environment:
# beneath $XDG_DATA_HOME/gyrotube (only an absolute XDG_DATA_HOME counts),
# else beneath ~/.local/share/gyrotube; with no home folder at all, at the
# set's own relative name in the folder the game was started from, and the
# game says so once on standard error, with the absolute path, as
# gyrotube-check does in its own name. A set named by its absolute path keeps
# its records beside it whatever the environment, and nothing is said.
. "$(dirname "$0")/../lib/common.sh"
copy_game
cp "$GAME_DIR/gyrotube-check" "$GAME/"
# A small level: the game starts quickly, under the sanitizers too.
convert -size 32x40 xc:white "$GAME/levels/fixture.png"
convert -size 16x16 xc:gray50 "$GAME/levels/fixture-wall.png"
printf 'Straight|Tester|levels/fixture.png|levels/fixture-wall.png\n' >"$GAME/levels/fixture.txt"
mkdir -p "$WORK/elsewhere" "$WORK/pack"
cp "$GAME/levels/fixture.txt" "$WORK/pack/set.txt"
UNSET="no home folder (HOME and XDG_DATA_HOME are unset)"
RELATIVE="no home folder (neither HOME nor XDG_DATA_HOME is an absolute path)"

# start FOLDER SET LINE ENV...: the game (dummy drivers) started in FOLDER
# with only the environment given besides the test's own, until it has logged
# LINE (past the best times); then SIGINT. Sets OUT, ERR and STATUS.
start() {
    local folder=$1 set=$2 line=$3
    shift 3
    OUT="$WORK/game.out"
    ERR="$WORK/game.err"
    rm -f "$OUT" "$ERR"  # the line waited for is this game's
    (cd "$folder" && exec env -u HOME -u XDG_DATA_HOME --default-signal=INT "$@" \
        SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$GAME/gyrotube" "$set" >"$OUT" 2>"$ERR") &
    local game=$!
    PIDS+=($game)
    wait_for_line "$OUT" "$line" 30
    kill -INT $game
    wait_exit $game 30
}

# case | folder | set | environment | the warning's reason (- for none) | best-times file
while IFS='|' read -r name folder set environment reason file; do
    rm -rf "$WORK/home" "$WORK/xdg" "$GAME/levels/fixture.hi" "$WORK/elsewhere/levels" "$WORK/pack/set.hi"
    mkdir -p "$WORK/home"
    # shellcheck disable=SC2086
    start "$folder" "$set" "level: 1" $environment
    [ "$STATUS" -eq 0 ] || fail "$name: exit status $STATUS: $(cat "$ERR")"
    grep -q '^Using high score file: ' "$OUT" || fail "$name: no best-times file named: $(cat "$OUT")"
    shown=$(sed -n 's/^Using high score file: //p' "$OUT")
    case "$shown" in
    /*) where=$shown ;;
    *) where="$folder/$shown" ;;
    esac
    [ "$where" = "$file" ] || fail "$name: best times in $where, expected $file"
    [ -f "$file" ] || fail "$name: $file was not made"
    if [ "$reason" = - ]; then
        [ -s "$ERR" ] && fail "$name: standard error: $(cat "$ERR")"
    else
        # Once, and nothing else.
        [ "$(cat "$ERR")" = "gyrotube: warning: $reason: best times are kept in $file" ] ||
            fail "$name: expected the one warning '$reason: best times are kept in $file', got: $(cat "$ERR")"
    fi
done <<EOF
a home|$GAME|levels/fixture.txt|HOME=$WORK/home|-|$WORK/home/.local/share/gyrotube/levels/fixture.hi
a data home|$GAME|levels/fixture.txt|XDG_DATA_HOME=$WORK/xdg|-|$WORK/xdg/gyrotube/levels/fixture.hi
a relative data home and a home|$GAME|levels/fixture.txt|XDG_DATA_HOME=xdg HOME=$WORK/home|-|$WORK/home/.local/share/gyrotube/levels/fixture.hi
neither|$GAME|levels/fixture.txt||$UNSET|$GAME/levels/fixture.hi
neither, both empty|$GAME|levels/fixture.txt|HOME= XDG_DATA_HOME=|$UNSET|$GAME/levels/fixture.hi
only a relative data home|$GAME|levels/fixture.txt|XDG_DATA_HOME=xdg|$RELATIVE|$GAME/levels/fixture.hi
a relative home|$GAME|levels/fixture.txt|HOME=home|$RELATIVE|$GAME/levels/fixture.hi
neither, a set named oddly|$GAME|./levels//../levels/fixture.txt||$UNSET|$GAME/levels/fixture.hi
neither, a set by its absolute path|$GAME|$WORK/pack/set.txt||-|$WORK/pack/set.hi
EOF

# Started from another folder with no home: the records' folder is not
# there, so they are not saved, and the warning names where they would be.
start "$WORK/elsewhere" levels/fixture.txt "Best times will not be saved!"
[ "$STATUS" -eq 0 ] || fail "elsewhere: exit status $STATUS: $(cat "$ERR")"
expect_line "$OUT" "Using high score file: levels/fixture.hi"
expect_line "$OUT" "Best times will not be saved!"
expect_line "$ERR" "gyrotube: warning: $UNSET: best times are kept in $WORK/elsewhere/levels/fixture.hi"
grep -c ': warning: no home folder' "$ERR" | grep -qx 1 || fail "elsewhere: the warning is not said once: $(cat "$ERR")"

# gyrotube-check judges the same file: with no home it says where, in its own
# name; with a home it says nothing.
printf '\x00\x00\x17\x70RUN\x00' >"$GAME/levels/fixture.hi"
while IFS='|' read -r name environment expected; do
    # shellcheck disable=SC2086
    (cd "$GAME" && env -u HOME -u XDG_DATA_HOME $environment ./gyrotube-check --quiet levels/fixture.txt) \
        >"$WORK/check.out" 2>"$WORK/check.err"
    status=$?
    [ "$status" -eq 0 ] || fail "checker, $name: exit status $status: $(cat "$WORK/check.out" "$WORK/check.err")"
    [ "$(cat "$WORK/check.err")" = "$expected" ] ||
        fail "checker, $name: standard error '$(cat "$WORK/check.err")', expected '$expected'"
done <<EOF
a home|HOME=$WORK/home|
neither||gyrotube-check: warning: $UNSET: best times are kept in $GAME/levels/fixture.hi
EOF
finish
