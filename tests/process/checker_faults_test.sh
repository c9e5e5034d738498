#!/usr/bin/env bash
# gyrotube-check reports every fault of a level set at once, each with its
# line: level lines the game rejects, maps it cannot load or that are not 32
# pixels wide, a texture it cannot load, best-times records it would ignore.
# Also: a level set that cannot be read, one with no level line, the usage
# errors and --help.
. "$(dirname "$0")/../lib/common.sh"
. "$(dirname "$0")/lib/maps.sh"
CHECK="$GAME_DIR/gyrotube-check"

rings 40 "################################"
save_map "$WORK/good.png"
convert -size 31x40 xc:white "$WORK/narrow.png"
convert -size 40x30 xc:SteelBlue "$WORK/wall.png"

SET="$WORK/faults.txt"
{
    printf '  every kind of fault, one a line\n'                              # 1
    printf 'Good|Tester|%s|%s\n' "$WORK/good.png" "$WORK/wall.png"           # 2
    printf 'No separators at all\n'                                          # 3
    printf 'Name only|\n'                                                    # 4
    printf 'Name|Author|map only\n'                                          # 5
    printf 'Narrow|Tester|%s|%s\n' "$WORK/narrow.png" "$WORK/wall.png"       # 6
    printf 'Bare|Tester|%s|%s\n' "$WORK/good.png" "$WORK/no_wall.png"        # 7
    printf 'Lost|Tester|%s|%s\n' "$WORK/no_map.png" "$WORK/wall.png"         # 8
    printf '\n'                                                              # 9
    printf 'Long|Tester|%s|%s%0250d\n' "$WORK/good.png" "$WORK/wall.png" 0   # 10
    printf 'Crlf|Tester|%s|%s\r\n' "$WORK/good.png" "$WORK/wall.png"         # 11
    printf 'Last|Tester|%s|%s' "$WORK/good.png" "$WORK/wall.png"             # 12
} >"$SET"
# Records of levels 1 to 6: sound; all zero (no time yet: not damage); time
# 0; a zero among the initials; no zero after them; cut short.
printf '\x00\x00\x17\x70RUN\x00''\x00\x00\x00\x00\x00\x00\x00\x00''\x00\x00\x00\x00ABC\x00' >"$WORK/faults.hi"
printf '\x00\x00\x01\x00A\x00C\x00''\x00\x00\x01\x00ABCD''\x00\x00\x01' >>"$WORK/faults.hi"
HI="\"$WORK/faults.hi\""

"$CHECK" "$SET" >"$WORK/out" 2>"$WORK/err"
status=$?
[ "$status" -eq 1 ] || fail "exit status $status, expected 1"
[ -s "$WORK/err" ] && fail "standard error: $(cat "$WORK/err")"
expected=(
    "$SET:3: error: no \"|\" after the level name (a level line is Name|Author|map|texture)"
    "$SET:4: error: no \"|\" after the author (a level line is Name|Author|map|texture)"
    "$SET:4: error: best-times record 3 in $HI is damaged (its time is 0): the game ignores it"
    "$SET:5: error: no \"|\" after the map path (a level line is Name|Author|map|texture)"
    "$SET:5: error: best-times record 4 in $HI is damaged (its initials hold a zero byte): the game ignores it"
    "$SET:6: error: map \"$WORK/narrow.png\" is 31 pixels wide; a map must be exactly 32 (one pixel per tile)"
    "$SET:6: error: best-times record 5 in $HI is damaged (its initials do not end in a zero byte): the game ignores it"
    "$SET:7: error: texture \"$WORK/no_wall.png\" cannot be loaded: Couldn't open $WORK/no_wall.png"
    "$SET:7: error: best-times record 6 in $HI is cut short (3 of 8 bytes): the game ignores it"
    "$SET:8: error: map \"$WORK/no_map.png\" cannot be loaded: Couldn't open $WORK/no_map.png"
    "$SET:10: error: line longer than 241 characters: the game rejects it"
    "$SET:12: error: no line end after the texture path: the last level line needs one too"
)
for line in "${expected[@]}"; do expect_line "$WORK/out" "$line"; done
[ "$(grep -c ': error: ' "$WORK/out")" -eq "${#expected[@]}" ] ||
    fail "other errors than expected: $(grep ': error: ' "$WORK/out")"
# The levels the game would accept are still ridden, the one without its
# texture too; the rest are not.
expect_order "$WORK/out" "$SET:2: level 1 \"Good\": finished in 0:00.78 (40 rings)" \
    "$SET:7: level 6 \"Bare\": finished in 0:00.78 (40 rings)" \
    "$SET:11: level 9 \"Crlf\": finished in 0:00.78 (40 rings)" \
    "$SET: 12 problems in 10 levels"
[ "$(grep -c ': level .*: finished in ' "$WORK/out")" -eq 3 ] || fail "other levels ridden: $(grep ': level ' "$WORK/out")"

# --quiet: the same errors in the same order, nothing else.
"$CHECK" --quiet "$SET" >"$WORK/quiet"
status=$?
[ "$status" -eq 1 ] || fail "--quiet: exit status $status, expected 1"
grep ': error: ' "$WORK/out" | cmp -s - "$WORK/quiet" || fail "--quiet: $(cat "$WORK/quiet")"

# A sound set without a best-times file: none is made.
printf 'Good|Tester|%s|%s\n' "$WORK/good.png" "$WORK/wall.png" >"$WORK/sound.txt"
"$CHECK" --quiet "$WORK/sound.txt" >"$WORK/sound.out"
status=$?
[ "$status" -eq 0 ] || fail "sound set: exit status $status: $(cat "$WORK/sound.out")"
[ -e "$WORK/sound.hi" ] && fail "sound set: a best-times file was made"

# Records past the last level are only noted: the game reads none of them.
cp "$WORK/sound.txt" "$WORK/extra.txt"
printf '\x00\x00\x17\x70RUN\x00''\x00\x00\x17\x70RUN\x00' >"$WORK/extra.hi"
"$CHECK" "$WORK/extra.txt" >"$WORK/extra.out"
status=$?
[ "$status" -eq 0 ] || fail "extra records: exit status $status: $(cat "$WORK/extra.out")"
expect_line "$WORK/extra.out" "$WORK/extra.txt: note: \"$WORK/extra.hi\" holds records past the last level; the game ignores them"

# Whole-file faults: no such level set; no level line.
"$CHECK" "$WORK/absent.txt" >"$WORK/absent.out" 2>&1
status=$?
[ "$status" -eq 1 ] || fail "absent set: exit status $status, expected 1"
expect_line "$WORK/absent.out" "$WORK/absent.txt: error: cannot be opened: No such file or directory"
printf '\n  indented|a|b|c\n\tTab|a|b|c\n' >"$WORK/empty.txt"
"$CHECK" --quiet "$WORK/empty.txt" >"$WORK/empty.out" 2>&1
status=$?
[ "$status" -eq 1 ] || fail "no level line: exit status $status, expected 1"
[ "$(cat "$WORK/empty.out")" = \
    "$WORK/empty.txt: error: no level line: every line is blank or starts with white space" ] ||
    fail "no level line: $(cat "$WORK/empty.out")"

# Usage: status 2 and the usage line on standard error; --help on standard
# output, status 0.
for args in "--verbose $SET" "$SET $SET" "-q" "--quiet --quiet $SET" "--draw $WORK --draw=$WORK $SET" \
    "--replays= $SET" "--draw" "--quiet=yes $SET"; do
    # shellcheck disable=SC2086
    "$CHECK" $args >"$WORK/usage.out" 2>"$WORK/usage.err"
    status=$?
    [ "$status" -eq 2 ] || fail "gyrotube-check $args: exit status $status, expected 2"
    [ -s "$WORK/usage.out" ] && fail "gyrotube-check $args: standard output: $(cat "$WORK/usage.out")"
    grep -qF "Usage: gyrotube-check [--quiet] [--draw DIR] [--replays DIR] [--] [LEVELSET]" "$WORK/usage.err" ||
        fail "gyrotube-check $args: no usage line: $(cat "$WORK/usage.err")"
done
# The game's wording: the word at fault quoted, and where help is.
"$CHECK" --verbose "$SET" 2>&1 | grep -qxF "gyrotube-check: unknown option '--verbose'" ||
    fail "an unknown option is not worded as the game words it"
"$CHECK" --verbose "$SET" 2>&1 | grep -qxF "Try 'gyrotube-check --help' for more information." ||
    fail "a usage error does not say where help is"
# A folder to write into that is missing, or not a folder, is refused before
# any level is ridden: status 2 at once, and nothing on standard output.
touch "$WORK/plain-file"
for args in "--draw $WORK/missing" "--replays=$WORK/plain-file" "--draw $WORK --replays $WORK/missing"; do
    # shellcheck disable=SC2086
    "$CHECK" $args "$SET" >"$WORK/folder.out" 2>"$WORK/folder.err"
    status=$?
    [ "$status" -eq 2 ] || fail "gyrotube-check $args: exit status $status, expected 2"
    [ -s "$WORK/folder.out" ] && fail "gyrotube-check $args: rode levels first: $(cat "$WORK/folder.out")"
    grep -q '^gyrotube-check: --\(draw\|replays\) ' "$WORK/folder.err" ||
        fail "gyrotube-check $args: no reason: $(cat "$WORK/folder.err")"
done
# The folder where the game keeps the player's best runs of the set (beside
# its best-times file) is never written over with routes.
"$CHECK" --replays "$WORK" "$SET" >"$WORK/own.out" 2>"$WORK/own.err"
status=$?
[ "$status" -eq 2 ] || fail "--replays into the player's best runs: exit status $status, expected 2"
grep -q "^gyrotube-check: --replays $WORK: the game keeps the player's own best runs" "$WORK/own.err" ||
    fail "--replays into the player's best runs: $(cat "$WORK/own.err")"

# "--" ends the options (a relative level set is the game's own: this one is
# absolute), "=" joins an option and its folder, --version answers.
mkdir -p "$WORK/drawn"
printf 'Good|Tester|%s|%s\n' "$WORK/good.png" "$WORK/wall.png" >"$WORK/-dashed.txt"
"$CHECK" --quiet --draw="$WORK/drawn" -- "$WORK/-dashed.txt" >"$WORK/dashed.out" 2>&1 ||
    fail "a level set named after --: $(cat "$WORK/dashed.out")"
[ -n "$(ls "$WORK/drawn")" ] || fail "--draw=DIR drew nothing"
"$CHECK" --version | grep -qx 'gyrotube-check [0-9][0-9.]*' || fail "--version: $("$CHECK" --version 2>&1)"

# Names the run-up screen cannot show as written: a note with the line, and
# the set is still sound. Level 1's name may take 20 characters, level 10's 19
# (beside "99:59.99"); an author 31 (beside the initials); the font is ASCII.
NAMES="$WORK/names.txt"
for i in $(seq 10); do
    case $i in
    1) printf '%s|%s' "Twenty chars exactly" "Thirty-one characters, exactly." ;;
    2) printf '%s|%s' "Twenty-one characters" "Thirty-two characters, precisely" ;;
    3) printf '%s|%s' "Café" "Tester" ;;
    10) printf '%s|%s' "Twenty chars exactly" "Tester" ;;
    *) printf '%s|%s' "Level" "Tester" ;;
    esac
    printf '|%s|%s\n' "$WORK/good.png" "$WORK/wall.png"
done >"$NAMES"
"$CHECK" "$NAMES" >"$WORK/names.out" 2>&1 || fail "long names are no fault: $(cat "$WORK/names.out")"
grep ': note: ' "$WORK/names.out" | sed 's/ note: the \([a-z]*\) .*/ \1/' >"$WORK/names.notes"
printf '%s\n' "$NAMES:2: name" "$NAMES:2: author" "$NAMES:3: name" "$NAMES:10: name" |
    cmp -s - "$WORK/names.notes" || fail "notes on names: $(grep note "$WORK/names.out")"

"$CHECK" --help >"$WORK/help.out" 2>&1
status=$?
[ "$status" -eq 0 ] || fail "--help: exit status $status"
for text in "Usage: gyrotube-check [--quiet] [--draw DIR] [--replays DIR] [--] [LEVELSET]" "levels/default.txt" "--quiet" \
    "Exit status: 0 when every level is sound and can be finished, 1 otherwise,"; do
    grep -qF -- "$text" "$WORK/help.out" || fail "--help lacks: $text"
done

finish
