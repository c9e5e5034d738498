#!/usr/bin/env bash
# The documentation against itself and the programs: every relative link in
# the Markdown pages reaches a file, and a heading of it when it names one;
# every option that the pages show given to gyrotube or gyrotube-check, and
# every option the manual pages name, is one the programs' --help lists.
# Links to other sites are not followed: no network.
. "$(dirname "$0")/../lib/common.sh"
SOURCE=$(cd "$(dirname "$0")/../.." && pwd)
export LC_ALL=C

# anchors FILE: the anchor of each heading of a Markdown file, as the
# hosting site makes it: lower case, punctuation dropped, spaces as "-",
# and "-1", "-2"... after a heading's repeats.
anchors() {
    awk '
    /^```/ { fence = !fence; next }
    fence { next }
    /^#+ / {
        h = $0
        sub(/^#+ +/, "", h)
        sub(/ +#+ *$/, "", h)
        h = tolower(h)
        gsub(/[^a-z0-9 _-]/, "", h)
        gsub(/ /, "-", h)
        n = seen[h]++
        print (n ? h "-" n : h)
    }' "$1"
}

# links FILE...: "FILE:LINE:TARGET" for every link outside code.
links() {
    awk '
    FNR == 1 { fence = 0 }
    /^```/ { fence = !fence; next }
    fence { next }
    {
        line = $0
        gsub(/`[^`]*`/, "", line)
        while (match(line, /\]\([^)]*\)/)) {
            print FILENAME ":" FNR ":" substr(line, RSTART + 2, RLENGTH - 3)
            line = substr(line, RSTART + RLENGTH)
        }
    }' "$@"
}

# broken_links FILE...: one line for each link that does not resolve.
broken_links() {
    local file line target name path anchor
    links "$@" | while IFS=: read -r file line target; do
        case $target in
        [a-z]*:*) continue ;;  # another site, or mail
        esac
        name=${target%%#*}
        anchor=""
        [ "$name" != "$target" ] && anchor=${target#*#}
        if [ -z "$name" ]; then
            name=$file
            path=$file
        else
            path=$(dirname "$file")/$name
        fi
        if [ ! -e "$path" ]; then
            echo "$file:$line: no such file: $target"
        elif [ -n "$anchor" ] && ! anchors "$path" | grep -qxF -- "$anchor"; then
            echo "$file:$line: no heading for #$anchor in $name"
        fi
    done
}

# commanded_options FILE...: "FILE:LINE:PROGRAM OPTION" for each option in
# code (a fenced block's line, or an inline span) that gives it to gyrotube
# or gyrotube-check; a shell comment ("# ...") is not part of the command.
commanded_options() {
    awk '
    FNR == 1 { fence = 0 }
    function scan(code,   words, n, i, program) {
        sub(/ #.*/, "", code)
        n = split(code, words, /[ \t]+/)
        program = ""
        for (i = 1; i <= n; i++) {
            if (words[i] ~ /(^|\/)gyrotube(-check)?$/) {
                program = words[i]
                sub(/.*\//, "", program)
            } else if (program != "" && words[i] ~ /^--[a-z]/) {
                sub(/=.*/, "", words[i])
                print FILENAME ":" FNR ":" program " " words[i]
            }
        }
    }
    /^```/ { fence = !fence; next }
    fence { scan($0); next }
    {
        line = $0
        while (match(line, /`[^`]*`/)) {
            scan(substr(line, RSTART + 1, RLENGTH - 2))
            line = substr(line, RSTART + RLENGTH)
        }
    }' "$@"
}

# help_options PROGRAM: the options its --help names.
help_options() { "$1" --help | grep -o -- '--[a-z][a-z-]*' | sort -u; }

# unknown_options BIN_DIR FILE...: one line for each option in the pages
# that the program it is given to does not know.
unknown_options() {
    local bin=$1 file line program option
    shift
    help_options "$bin/gyrotube" >"$WORK/gyrotube.options"
    help_options "$bin/gyrotube-check" >"$WORK/gyrotube-check.options"
    commanded_options "$@" | while IFS=: read -r file line program; do
        option=${program#* }
        program=${program%% *}
        grep -qxF -- "$option" "$WORK/$program.options" ||
            echo "$file:$line: $program has no option $option"
    done
}

# unknown_manual_options BIN_DIR PAGE...: options a manual page names that
# neither program knows.
unknown_manual_options() {
    local bin=$1 page option
    shift
    help_options "$bin/gyrotube" >"$WORK/both.options"
    help_options "$bin/gyrotube-check" >>"$WORK/both.options"
    for page in "$@"; do
        for option in $(sed 's/\\-/-/g' "$page" | grep -o -- '--[a-z][a-z-]*' | sort -u); do
            grep -qxF -- "$option" "$WORK/both.options" || echo "$page: no program has the option $option"
        done
    done
}

# The checks themselves, on a fixture with one fault of each kind and with
# what they must let pass: links to headings (repeated ones too), to other
# sites, links and options inside code, and options after a comment.
FIX="$WORK/fixture"
mkdir -p "$FIX/docs"
cat >"$FIX/docs/b.md" <<'EOF'
# Page B
## Real heading: with `code`, too
## Twice
## Twice
EOF
cat >"$FIX/a.md" <<'EOF'
[fine](docs/b.md#real-heading-with-code-too) [repeat](docs/b.md#twice-1) [self](#section-of-a) [gone](#not-here)
[gone](docs/missing.md) and [no such heading](docs/b.md#nowhere) [site](https://example.org/x)
## Section of a
Text `[not a link](missing-in-span.md)`, and `gyrotube --level 3` with `gyrotube-check --quiet`.
`gyrotube --bogus` and `build/bin/gyrotube-check --draw=DIR --level 2`
```
[not a link](missing-in-block.md)
gyrotube --play a.replay   # comment --not-an-option
gyrotube --nonsense
```
EOF
cat >"$FIX/page.6" <<'EOF'
.BI \-\-play " FILE"
.B \-\-unheard\-of
EOF
got=$(cd "$FIX" && broken_links a.md docs/b.md)
expected="a.md:1: no heading for #not-here in a.md
a.md:2: no such file: docs/missing.md
a.md:2: no heading for #nowhere in docs/b.md"
[ "$got" = "$expected" ] || fail "link check on the fixture: got
$got
expected
$expected"
got=$(cd "$FIX" && unknown_options "$GAME_DIR" a.md)
expected="a.md:5: gyrotube has no option --bogus
a.md:5: gyrotube-check has no option --level
a.md:9: gyrotube has no option --nonsense"
[ "$got" = "$expected" ] || fail "option check on the fixture: got
$got
expected
$expected"
got=$(unknown_manual_options "$GAME_DIR" "$FIX/page.6")
[ "$got" = "$FIX/page.6: no program has the option --unheard-of" ] ||
    fail "manual page option check on the fixture: got $got"

# The repository's pages.
cd "$SOURCE"
pages=(*.md docs/*.md content/*.md)
problems=$(broken_links "${pages[@]}")
[ -z "$problems" ] || fail "links that do not resolve:
$problems"
problems=$(unknown_options "$GAME_DIR" "${pages[@]}")
[ -z "$problems" ] || fail "options the programs do not have:
$problems"
problems=$(unknown_manual_options "$GAME_DIR" dist/*.6.in)
[ -z "$problems" ] || fail "options in the manual pages that the programs do not have:
$problems"
finish
