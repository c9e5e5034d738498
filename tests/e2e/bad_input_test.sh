#!/usr/bin/env bash
# What a player meets when the game's files are wrong: a level set that is not
# there, a level line without separators, a level map 33 pixels wide, a sound
# missing from data/. Each ends the game with its one fatal line on standard
# error and status 1 (after the level set check's own lines for the set's
# faults, with their lines), and the exit chain still lists all that was
# loaded.
. "$(dirname "$0")/lib/e2e.sh"
start_x

SHEETS=(data/splash.png data/font.png data/throttler.png data/numbers.png)
SAMPLES=(data/engine.wav data/bell.wav data/crash.wav data/sparks.wav data/jump.wav)

# run_bad WHAT PATTERN CHECKED [ARG...]: the game in the window, in the game
# folder as prepared, must stop by itself with status 1; standard error ends
# with one fatal line matching PATTERN (the program's name,
# "src/<module>:<line>: ", the message), after CHECKED lines of the level
# set's check ("SET[:LINE]: error: ...") and nothing else.
run_bad() {
    local what=$1 pattern=$2 checked=$3
    shift 3
    start_game "$@"
    wait_exit "$GAME_PID" 60
    [ "$STATUS" -eq 1 ] || fail "$what: exit status $STATUS, expected 1"
    local errors
    errors=$(game_errors)
    grep -qE -- "^[^:]*gyrotube:$pattern\$" <<<"$(tail -n 1 <<<"$errors")" ||
        fail "$what: standard error does not end with the line $pattern: $errors"
    [ "$(wc -l <<<"$errors")" -eq $((checked + 1)) ] &&
        [ "$(head -n -1 <<<"$errors" | grep -cE '^levels/[a-z]+\.txt(:[0-9]+)?: error: ')" -eq "$checked" ] ||
        fail "$what: not $checked lines of the level set's check before the fatal line: $errors"
}

# A level set that is not there: the fixed pictures and sounds are loaded
# first, so they are listed, with the heading of the level set.
copy_game
run_bad "missing level set" "src/game:146: fopen: No such file or directory" 1 levels/absent.txt
expect_order "$OUT" "Loading level set: levels/absent.txt" "Free level set." "Free samples:" "Free sprites:"
expect_listing "$OUT" "Free samples:" "${SAMPLES[@]}"
expect_listing "$OUT" "Free sprites:" "${SHEETS[@]}"
expect_no_line "$OUT" "Free level maps:" "Free textures:"
grep -q "^Using high score file" "$OUT" && fail "missing level set: a best-times file was opened"

# A level line with no "|" at all.
copy_game
printf 'Just a name\n' >"$GAME/levels/flat.txt"
run_bad "line without separators" "src/game:169: Invalid level set(: .*)?" 1 levels/flat.txt
expect_order "$OUT" "Loading level set: levels/flat.txt" "Free level set." "Free samples:" "Free sprites:"
expect_listing "$OUT" "Free samples:" "${SAMPLES[@]}"
expect_listing "$OUT" "Free sprites:" "${SHEETS[@]}"
expect_no_line "$OUT" "Free level maps:" "Free textures:"

# A map one pixel too wide: its name was printed, it is not listed, and the
# texture after it was never loaded.
copy_game
convert -size 33x20 xc:white "PNG24:$GAME/levels/wide.png"
printf '%s\n' "Too Wide|E2E Tester|levels/wide.png|levels/panels.png" >"$GAME/levels/wide.txt"
run_bad "33-pixel map" "src/tunnel:108: The width of an level map image must be exactly 32 pixels\.(: .*)?" 1 \
    levels/wide.txt
expect_order "$OUT" "Loading level set: levels/wide.txt" "Using high score file: $PLAYER_DATA/levels/wide.hi" \
    "Loading level map: levels/wide.png" "Free level maps:" "Free level set." "Free samples:" "Free sprites:"
expect_listing "$OUT" "Free level maps:"
expect_listing "$OUT" "Free samples:" "${SAMPLES[@]}"
expect_listing "$OUT" "Free sprites:" "${SHEETS[@]}"
expect_no_line "$OUT" "Free textures:" "Loading texture: levels/panels.png"

# A sound missing from data/: the samples before it are listed, the level set
# was never reached.
copy_game
rm "$GAME/data/sparks.wav"
run_bad "missing sound" "src/audio:198: .*data/sparks\.wav.*" 0
expect_order "$OUT" "Loading sample: data/crash.wav" "Loading sample: data/sparks.wav" \
    "Free samples:" "Free sprites:"
expect_listing "$OUT" "Free samples:" data/engine.wav data/bell.wav data/crash.wav
expect_listing "$OUT" "Free sprites:" "${SHEETS[@]}"
expect_no_line "$OUT" "Free level set." "Free level maps:" "Free textures:" "Loading sample: data/jump.wav"
grep -q "^Loading level set" "$OUT" && fail "missing sound: the level set was loaded"
finish
