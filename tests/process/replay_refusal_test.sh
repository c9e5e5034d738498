#!/usr/bin/env bash
# Replays the game must refuse, each with the file and line and status 1,
# before any ride is played: another version, a cut file, a line of garbage, a
# level whose map changed since the recording, a level past the set, a level
# ridden that the replay does not list; and files that are no replay (a
# folder, a device, a FIFO, an oversized file, the empty path), refused at
# once. Replays that must ride: one with CRLF line ends, one of a level set
# whose path holds a newline. And the command-line mistakes (status 2).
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
version|sed:1s/replay 1/replay 3/|1|replay version 3 is not known
not a replay|printf 'P6\\n320 240\\n' >"\$F"|1|not a Gyrotube replay
cut in a line|truncate -s -9 "\$F"|$((END - 1))|the line has no line end
cut at a line end|sed:\$d|$END|the replay ends here, before its "end" line
garbage|sed:5i 01 1 5 and then some|5|expected "FLAGS FRAMES COUNT"
level past the set|sed:4s/level 2/level 3/|4|level 3 is past the level set's 2 levels
start past the set|sed:3s/level 2/level 9/|3|level 9 is past the level set's 2 levels
level not listed|sed:4d|3|level 2 is ridden but not listed
EOF

# A game that blocks on a file or reads it without end is stopped by this
# guard, and its memory held to a bound the game never nears, before it
# troubles the machine; the checks then fail on its status and message.
# AddressSanitizer's shadow memory takes no data-size limit: a sanitized game
# is held by the sanitizer's own limit instead.
GUARD_SECONDS=120
GUARD_MEGABYTES=2048
SANITIZED=$(grep -qa __asan_init "$GAME_DIR/gyrotube" && echo yes)
guarded() {
    (
        if [ -n "$SANITIZED" ]; then
            export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}hard_rss_limit_mb=$GUARD_MEGABYTES"
        else
            ulimit -d $((GUARD_MEGABYTES * 1024))
        fi
        exec timeout -s KILL "$GUARD_SECONDS" "$@"
    )
}

# Files that are no replay, refused at once: name | path | message after
# "PATH: ".
mkdir "$WORK/folder.replay"
mkfifo "$WORK/fifo.replay"
ln -s "$WORK/fifo.replay" "$WORK/fifo-link.replay"
truncate -s $((32 * 1024 * 1024 + 1)) "$WORK/oversized.replay"
while IFS='|' read -r name path message; do
    guarded "$GAME_DIR/gyrotube" --headless --play "$path" >"$WORK/hostile.out" 2>"$WORK/hostile.err"
    STATUS=$?
    [ "$STATUS" -eq 1 ] || fail "$name: status $STATUS, expected 1: $(head -c 300 "$WORK/hostile.err")"
    grep -qF -- "${path:+: $path}: $message" "$WORK/hostile.err" ||
        fail "$name: expected '$path: $message' on standard error, got: $(head -c 300 "$WORK/hostile.err")"
    grep -q '^Playing replay' "$WORK/hostile.out" && fail "$name: played"
done <<EOF
folder|$WORK/folder.replay|a folder, not a replay file
FIFO|$WORK/fifo.replay|a FIFO, not a replay file
symlink to a FIFO|$WORK/fifo-link.replay|a FIFO, not a replay file
/dev/zero|/dev/zero|a device, not a replay file
/dev/urandom|/dev/urandom|a device, not a replay file
oversized|$WORK/oversized.replay|longer than a replay may be (33554432 bytes)
empty path||'' is not a replay file: the path is empty
EOF

# Replays that ride as the good one does: one with CRLF line ends, and the
# checker's route of the same set at a path with a newline.
sed 's/$/\r/' "$GOOD" >"$WORK/crlf.replay"
ODD_DIR="$WORK/odd
folder"
mkdir -p "$ODD_DIR" "$WORK/odd-routes"
cp "$SET" "$ODD_DIR/set.txt"
"$GAME_DIR/gyrotube-check" --quiet --replays "$WORK/odd-routes" "$ODD_DIR/set.txt" >"$WORK/odd-check.out" 2>&1 ||
    fail "gyrotube-check on a set with a newline in its path: $(cat "$WORK/odd-check.out")"
cp "$WORK/odd-routes/set-2.replay" "$WORK/newline.replay"
for name in crlf newline; do
    guarded "$GAME_DIR/gyrotube" --headless --play "$WORK/$name.replay" >"$WORK/$name.out" 2>"$WORK/$name.err"
    STATUS=$?
    [ "$STATUS" -eq 0 ] || fail "$name: status $STATUS: $(head -c 300 "$WORK/$name.err")"
    grep -q '^level 2 "Two": finished in ' "$WORK/$name.out" || fail "$name: did not finish level 2"
    grep '^level' "$WORK/good.out" | cmp -s - <(grep '^level' "$WORK/$name.out") ||
        fail "$name: not ridden as the good replay: $(grep '^level' "$WORK/$name.out")"
done

# A chain is checked whole before any of it is ridden: a damaged replay, a
# level ridden but not listed, or a level set that cannot be read, after a
# good one, stops the game before the good one plays.
sed '2s|^set .*|set /nowhere/set.txt|' "$GOOD" >"$WORK/no-set.replay"
while IFS='|' read -r name line message; do
    "$GAME_DIR/gyrotube" --headless --play "$WORK/good.replay" --play "$WORK/$name.replay" \
        >"$WORK/chain.out" 2>"$WORK/chain.err"
    STATUS=$?
    [ "$STATUS" -eq 1 ] || fail "chain with $name: status $STATUS, expected 1"
    grep -qF -- "$WORK/$name.replay:$line: $message" "$WORK/chain.err" ||
        fail "chain with $name: expected '$WORK/$name.replay:$line: $message', got: $(cat "$WORK/chain.err")"
    grep -q '^level [0-9]' "$WORK/chain.out" && fail "chain with $name: the good replay was ridden first"
done <<EOF
version|1|replay version 3 is not known
level not listed|3|level 2 is ridden but not listed
no-set|2|the level set "/nowhere/set.txt" cannot be loaded: No such file or directory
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
