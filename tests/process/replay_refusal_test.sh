#!/usr/bin/env bash
# Replays the game must refuse, each with the file and line and status 1,
# before any ride is played: another version, a cut file, a line of garbage, a
# level whose map changed since the recording, a level past the set, a level
# ridden that the replay does not list. And the command-line mistakes
# (status 2).
. "$(dirname "$0")/../lib/common.sh"
. "$(dirname "$0")/lib/maps.sh"
FULL="################################"

rings 60 "$FULL"
save_map "$WORK/one.png"
rings 80 "$FULL"
save_map "$WORK/two.png"
convert -size 16x16 xc:gray50 "$WORK/wall.png"
SET="$WORK/set.txt"
printf 'One|Tester|%s|%s\nTwo|Tester|%s|%s\n' "$WORK/one.png" "$WORK/wall.png" "$WORK/two.png" "$WORK/wall.png" >"$SET"
mkdir -p "$WORK/routes"
"$GAME_DIR/gyrotube-check" --quiet --replays "$WORK/routes" "$SET" >"$WORK/check.out" 2>&1 ||
    fail "gyrotube-check: $(cat "$WORK/check.out")"
GOOD="$WORK/routes/set-2.replay"  # level 2 from its run-up: "level 2 ..." on line 4, inputs from line 5
END=$(wc -l <"$GOOD")              # the line of "end"

# play NAME: plays $WORK/NAME.replay headless; sets STATUS, OUT and ERR.
play() {
    OUT="$WORK/$1.out"
    ERR="$WORK/$1.err"
    "$GAME_DIR/gyrotube" --headless --play "$WORK/$1.replay" >"$OUT" 2>"$ERR"
    STATUS=$?
}

cp "$GOOD" "$WORK/good.replay"
play good
[ "$STATUS" -eq 0 ] || fail "the good replay: status $STATUS: $(cat "$ERR")"
grep -q '^level 2 "Two": finished in ' "$OUT" || fail "the good replay did not finish level 2"

# name | how the good replay is damaged (a sed script, or a shell command on $F) | line | message
while IFS='|' read -r name damage line message; do
    F="$WORK/$name.replay"
    cp "$GOOD" "$F"
    case "$damage" in
    sed:*) sed -i "${damage#sed:}" "$F" ;;
    *) eval "$damage" ;;
    esac
    play "$name"
    [ "$STATUS" -eq 1 ] || fail "$name: status $STATUS, expected 1"
    grep -qF -- "$F:$line: $message" "$ERR" || fail "$name: expected '$F:$line: $message' on standard error, got: $(cat "$ERR")"
    grep -q '^level [0-9]' "$OUT" && fail "$name: a refused replay was ridden: $(grep '^level' "$OUT")"
done <<EOF
version|sed:1s/replay 1/replay 2/|1|replay version 2 is not known
not a replay|printf 'P6\\n320 240\\n' >"\$F"|1|not a Gyrotube replay
cut in a line|truncate -s -9 "\$F"|$((END - 1))|the line has no line end
cut at a line end|sed:\$d|$END|the replay ends here, before its "end" line
garbage|sed:5i 01 1 5 and then some|5|expected "FLAGS FRAMES COUNT"
level past the set|sed:4s/level 2/level 3/|4|level 3 is past the level set's 2 levels
start past the set|sed:3s/level 2/level 9/|3|level 9 is past the level set's 2 levels
level not listed|sed:4d|3|level 2 is ridden but not listed
EOF

# A map changed since the recording: the same file, one more ring.
cp "$GOOD" "$WORK/changed.replay"
cp "$WORK/one.png" "$WORK/two.png"
play changed
[ "$STATUS" -eq 1 ] || fail "changed map: status $STATUS, expected 1"
grep -qF "$WORK/changed.replay:4: level 2's map \"$WORK/two.png\" has changed since the ride was recorded" "$ERR" ||
    fail "changed map: $(cat "$ERR")"

"$GAME_DIR/gyrotube" --headless --play "$WORK/missing.replay" >"$WORK/missing.out" 2>"$WORK/missing.err"
STATUS=$?
[ "$STATUS" -eq 1 ] || fail "missing replay: status $STATUS"
grep -qF "$WORK/missing.replay: No such file or directory" "$WORK/missing.err" || fail "missing: $(cat "$WORK/missing.err")"

# Command-line mistakes are usage errors: nothing is played or opened.
while IFS='|' read -r words message; do
    # shellcheck disable=SC2086
    "$GAME_DIR/gyrotube" $words >"$WORK/usage.out" 2>"$WORK/usage.err"
    STATUS=$?
    [ "$STATUS" -eq 2 ] || fail "gyrotube $words: status $STATUS, expected 2"
    grep -qF -- "$message" "$WORK/usage.err" || fail "gyrotube $words: $(cat "$WORK/usage.err")"
    [ -s "$WORK/usage.out" ] && fail "gyrotube $words: printed $(cat "$WORK/usage.out")"
done <<EOF
--headless|--headless plays a replay
--play $GOOD $SET|--play takes its level set and level from the replay
--play $GOOD --level 2|--play takes its level set and level from the replay
--level 0|not a level number
--level 2x|not a level number
--record|missing argument to
EOF
finish
