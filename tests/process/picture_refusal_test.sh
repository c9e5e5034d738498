#!/usr/bin/env bash
# Pictures that the game and gyrotube-check refuse at once instead of waiting
# on them or decoding them at great cost: a map or texture that is a pipe,
# the 69-byte PNG whose header declares 16383x65535 RGBA, a sound PNG of
# 4097x4097 pixels as a texture; and a --draw picture whose name a pipe
# holds; and a sound at 1 Hz, which the mixer cannot step. Each is one line
# that names the file and the reason.
. "$(dirname "$0")/../lib/common.sh"
. "$(dirname "$0")/lib/maps.sh"
CHECK="$GAME_DIR/gyrotube-check"
copy_game
cd "$GAME"

SET="$WORK/set.txt"
MAP="$WORK/map.png"
WALL="$WORK/wall.png"
PIPE="$WORK/pipe.png"
BOMB="$WORK/bomb.png"
HUGE="$WORK/huge.png"
rings 40 "################################"
save_map "$MAP"
convert -size 40x30 xc:SteelBlue "$WALL"
mkfifo "$PIPE"
printf '\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x00\x3f\xff\x00\x00\xff\xff\x08\x06\x00\x00\x00\x17\xac\xf5\x20' >"$BOMB"
printf '\x00\x00\x00\x0cIDAT\x78\x01\x63\x60\x60\x60\x00\x00\x00\x04\x00\x01\xe4\x94\x84\x06' >>"$BOMB"
printf '\x00\x00\x00\x00IEND\xae\x42\x60\x82' >>"$BOMB"
[ "$(stat -c %s "$BOMB")" -eq 69 ] || fail "the bomb is $(stat -c %s "$BOMB") bytes, not 69"
convert -size 4097x4097 xc:gray -depth 8 "$HUGE"

# level MAP TEXTURE: a level set of one level.
level() { printf 'Level|Tester|%s|%s\n' "$1" "$2" >"$SET"; }

# game_refuses MAP TEXTURE WHERE MESSAGE: the game stops at once with status
# 1, and standard error holds the level set check's line for the picture,
# then one fatal line at WHERE (src/module:line).
game_refuses() {
    level "$1" "$2"
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ./gyrotube "$SET" >"$WORK/game.out" 2>"$WORK/game.err" &
    local game=$!
    PIDS+=($game)
    wait_exit $game 20
    [ "$STATUS" -eq 1 ] || fail "game, $1 | $2: exit status $STATUS, expected 1"
    [ "$(tail -n 1 "$WORK/game.err")" = "./gyrotube:$3: $4" ] ||
        fail "game, $1 | $2: standard error does not end with ./gyrotube:$3: $4: $(cat "$WORK/game.err")"
    [ "$(wc -l <"$WORK/game.err")" -eq 2 ] && head -n 1 "$WORK/game.err" | grep -q "^$SET:1: error: " ||
        fail "game, $1 | $2: the level set check's line is not first: $(cat "$WORK/game.err")"
}

# check_refuses MAP TEXTURE ERROR: gyrotube-check reports ERROR for the level
# line, status 1, and nothing on standard error.
check_refuses() {
    level "$1" "$2"
    "$CHECK" --quiet "$SET" >"$WORK/check.out" 2>"$WORK/check.err" &
    local check=$!
    PIDS+=($check)
    wait_exit $check 60
    [ "$STATUS" -eq 1 ] || fail "checker, $1 | $2: exit status $STATUS, expected 1"
    expect_line "$WORK/check.out" "$SET:1: error: $3"
    [ -s "$WORK/check.err" ] && fail "checker, $1 | $2: standard error: $(cat "$WORK/check.err")"
}

NOT_REGULAR="$PIPE is not a regular file"
game_refuses "$PIPE" "$WALL" src/tunnel:106 "$NOT_REGULAR"
check_refuses "$PIPE" "$WALL" "map \"$PIPE\" cannot be loaded: $NOT_REGULAR"
game_refuses "$MAP" "$PIPE" src/video:114 "$NOT_REGULAR"
check_refuses "$MAP" "$PIPE" "texture \"$PIPE\" cannot be loaded: $NOT_REGULAR"

game_refuses "$BOMB" "$WALL" src/tunnel:108 "The width of an level map image must be exactly 32 pixels."
check_refuses "$BOMB" "$WALL" "map \"$BOMB\" is 16383 pixels wide; a map must be exactly 32 (one pixel per tile)"
TOO_MANY="more than the 16777216 (4096x4096) a texture or sprite sheet may have"
game_refuses "$MAP" "$BOMB" src/video:114 "$BOMB is 16383x65535 pixels, $TOO_MANY"
check_refuses "$MAP" "$BOMB" "texture \"$BOMB\" cannot be loaded: $BOMB is 16383x65535 pixels, $TOO_MANY"
game_refuses "$MAP" "$HUGE" src/video:114 "$HUGE is 4097x4097 pixels, $TOO_MANY"
check_refuses "$MAP" "$HUGE" "texture \"$HUGE\" cannot be loaded: $HUGE is 4097x4097 pixels, $TOO_MANY"

# --draw: a pipe under the picture's name is refused, not written into; the
# folder is left as it was.
level "$MAP" "$WALL"
mkdir "$WORK/draw"
mkfifo "$WORK/draw/level01.png"
"$CHECK" --quiet --draw "$WORK/draw" "$SET" >"$WORK/draw.out" 2>&1 &
check=$!
PIDS+=($check)
wait_exit $check 60
[ "$STATUS" -eq 1 ] || fail "--draw onto a pipe: exit status $STATUS, expected 1"
expect_line "$WORK/draw.out" "$SET:1: error: level 1 \"Level\" not drawn: $WORK/draw/level01.png: not a regular file"
[ -p "$WORK/draw/level01.png" ] || fail "--draw onto a pipe: the pipe was replaced"
[ "$(ls -A "$WORK/draw")" = "level01.png" ] || fail "--draw onto a pipe left files: $(ls -A "$WORK/draw")"
# Without the pipe: the picture, and no other file beside it.
rm "$WORK/draw/level01.png"
"$CHECK" --quiet --draw "$WORK/draw" "$SET" >"$WORK/draw.out" 2>&1 || fail "--draw: exit status $?: $(cat "$WORK/draw.out")"
[ "$(ls -A "$WORK/draw")" = "level01.png" ] || fail "--draw left files: $(ls -A "$WORK/draw")"
[ "$(head -c 8 "$WORK/draw/level01.png" | od -An -tx1 | tr -d ' ')" = "89504e470d0a1a0a" ] ||
    fail "--draw: level01.png is no PNG"

# A WAV of one frame at 1 Hz in place of the engine's sound.
printf 'RIFF\x26\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x01\x00\x00\x00\x02\x00\x00\x00' >data/engine.wav
printf '\x02\x00\x10\x00data\x02\x00\x00\x00\x00\x00' >>data/engine.wav
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ./gyrotube >"$WORK/game.out" 2>"$WORK/game.err" &
game=$!
PIDS+=($game)
wait_exit $game 20
[ "$STATUS" -eq 1 ] || fail "1 Hz sound: exit status $STATUS, expected 1"
[ "$(cat "$WORK/game.err")" = "Unsupported audio format: data/engine.wav plays at 1 Hz; the mixer plays 87 to 5644799 Hz" ] ||
    fail "1 Hz sound: standard error: $(cat "$WORK/game.err")"

finish
