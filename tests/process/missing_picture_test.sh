#!/usr/bin/env bash
# A picture the game cannot load is fatal at src/video line 114 with the
# picture library's message and exit status 1, and the exit chain still lists
# what was loaded before it.
. "$(dirname "$0")/../lib/common.sh"

# run_without FILE: the game, headless, in a copy of its folder that lacks
# FILE; sets STATUS and leaves the output in $WORK/<name>.out and .err.
run_without() {
    local name
    name=$(basename "$1" .png)
    copy_game
    rm -f "$WORK/game/$1"
    (cd "$WORK/game" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ./gyrotube >"$WORK/$name.out" 2>"$WORK/$name.err") &
    local game=$!
    PIDS+=($game)
    wait_exit $game 20
    OUT="$WORK/$name.out"
    ERR="$WORK/$name.err"
}

# expect_fatal FILE: one fatal line on standard error, at src/video 114,
# naming the missing file by its full path, after the level set check's
# lines when the file is one of the set's.
expect_fatal() {
    local where
    where=$(cd "$WORK/game" && pwd -P)
    [ "$STATUS" -eq 1 ] || fail "without $1: exit status $STATUS, expected 1"
    head -n -1 "$ERR" | grep -qv '^levels/default\.txt:[0-9]*: error: ' &&
        fail "without $1: standard error holds more than the check's lines and the fatal one: $(cat "$ERR")"
    tail -n 1 "$ERR" | grep -q -- "^[^:]*gyrotube:src/video:114: .*$where/$1" ||
        fail "without $1: no fatal error at src/video:114 naming it: $(cat "$ERR")"
}

# The font, the second sheet of the loading screen: the splash sheet loaded
# before it is still freed and listed.
run_without data/font.png
expect_fatal data/font.png
expect_order "$OUT" "Loading sprites: data/splash.png" "Loading sprites: data/font.png" \
    "Free sprites:" "$(printf '\tdata/splash.png')"
grep -q "Loading sample:" "$OUT" && fail "without the font: sound loaded after the failed picture"

# The first level's texture, the last thing loaded before the race: every
# cache made so far lists its contents, in reverse order of first use.
run_without levels/panels.png
expect_fatal levels/panels.png
expect_order "$OUT" "Loading texture: levels/panels.png" "Free textures:" "Free level maps:" \
    "$(printf '\tlevels/first_light.png')" "Free level set." "Free samples:" "Free sprites:" \
    "$(printf '\tdata/splash.png')"
grep -qxF "$(printf '\tlevels/panels.png')" "$OUT" && fail "the texture that failed is listed as freed"

finish
