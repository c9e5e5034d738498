#!/usr/bin/env bash
# The game and gyrotube-check read level sets with one reader: fed the same
# hostile level sets, the game stops at the first faulty line with its
# "Invalid level set" line in src/game, and the checker's first error is that
# fault on that level set line. A set whose faults are only in the way the
# old readers differed (a long comment, carriage-return line ends) is
# accepted by both.
. "$(dirname "$0")/../lib/common.sh"
. "$(dirname "$0")/lib/maps.sh"
CHECK="$GAME_DIR/gyrotube-check"

rings 12 "################################"
save_map "$WORK/map.png"
convert -size 8x8 xc:grey "$WORK/wall.png"
GOOD="Good|Tester|$WORK/map.png|$WORK/wall.png"
LONG=$(printf '%0300d' 0)

# What the checker says for each line at which the game stops.
declare -A SAYS=(
    [169]='no "|" after the level name'
    [177]='no "|" after the author'
    [185]='no "|" after the map path'
    [193]='no line end after the texture path'
)

# case NAME GAME_LINE SET_LINE CHECKER_TEXT: the set is in $WORK/NAME.txt.
case_of() {
    local name=$1 game_line=$2 set_line=$3 says=$4 set="$WORK/$1.txt"
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$GAME_DIR/gyrotube" "$set" >"$WORK/$name.out" 2>"$WORK/$name.err" &
    local game=$!
    PIDS+=($game)
    wait_exit $game 30
    [ "$STATUS" -eq 1 ] || fail "$name: game exit status $STATUS, expected 1"
    grep -qx "[^:]*gyrotube:src/game:$game_line: Invalid level set" "$WORK/$name.err" ||
        fail "$name: the game said: $(cat "$WORK/$name.err")"
    "$CHECK" --quiet "$set" >"$WORK/$name.check" 2>&1
    STATUS=$?
    [ "$STATUS" -eq 1 ] || fail "$name: checker exit status $STATUS, expected 1"
    local first
    first=$(head -n 1 "$WORK/$name.check")
    case "$first" in
    "$set:$set_line: error: $says"*) ;;
    *) fail "$name: the checker's first error: $first (expected line $set_line: $says)" ;;
    esac
}

printf '%s\n%s\n' "$GOOD" "no separators" >"$WORK/bare.txt"
case_of bare 169 2 "${SAYS[169]}"
# A comment longer than any read buffer is skipped whole, by both.
printf ' %s|x|y|z\n%s\nname|author only\n' "$LONG" "$GOOD" >"$WORK/long_comment.txt"
case_of long_comment 177 3 "${SAYS[177]}"
# A zero byte ends what the game sees of a line; the lines after it keep their numbers.
printf '%s\nname|author|map\0|texture\n%s\n' "$GOOD" "$GOOD" >"$WORK/zero.txt"
case_of zero 185 2 "a zero byte in the line"
printf '%s\n%s' "$GOOD" "$GOOD" >"$WORK/no_end.txt"
case_of no_end 193 2 "${SAYS[193]}"
printf '%s\nLong|Tester|%s|%s\n' "$GOOD" "$WORK/map.png" "$LONG" >"$WORK/long_level.txt"
case_of long_level 193 2 "line longer than 241 characters"
# Carriage returns alone end lines: the second line is a level of its own.
printf '%s\rname only\r' "$GOOD" >"$WORK/returns.txt"
case_of returns 169 2 "${SAYS[169]}"

# Accepted by both: carriage-return line ends and a long comment.
printf '%s\r %s\r%s\r\n' "$GOOD" "$LONG" "$GOOD" >"$WORK/sound.txt"
"$CHECK" "$WORK/sound.txt" >"$WORK/sound.check" 2>&1 || fail "sound set: checker: $(cat "$WORK/sound.check")"
expect_line "$WORK/sound.check" "$WORK/sound.txt: 2 levels, all sound and finishable"
expect_line "$WORK/sound.check" "$WORK/sound.txt:3: level 2 \"Good\": finished in 0:00.29 (12 rings)"
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy env --default-signal=INT "$GAME_DIR/gyrotube" "$WORK/sound.txt" \
    >"$WORK/sound.out" 2>"$WORK/sound.err" &
game=$!
PIDS+=($game)
wait_for_line "$WORK/sound.out" "level: 1" 30
kill -INT $game
wait_exit $game 20
[ "$STATUS" -eq 0 ] || fail "sound set: game exit status $STATUS: $(cat "$WORK/sound.err")"

finish
