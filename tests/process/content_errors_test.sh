#!/bin/bash
# A broken content source stops the generator with status 1 and a message
# that names the file (and line) at fault, instead of making a bad picture.
set -u
bin=$1
src=$(cd "$(dirname "$0")/../.." && pwd)/content
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0

# check <case> <expected message text> <shell command run in a copy of content/>
check() {
    local name=$1 expect=$2 change=$3
    rm -rf "$tmp/src" "$tmp/out"
    cp -r "$src" "$tmp/src"
    (cd "$tmp/src" && eval "$change")
    "$bin/gyrotube_content" "$tmp/src" "$tmp/out" >"$tmp/out.txt" 2>"$tmp/err.txt"
    local status=$?
    if [ "$status" -ne 1 ]; then
        echo "FAIL: $name: status $status, expected 1"
        fail=1
    elif ! grep -qF -- "$expect" "$tmp/err.txt"; then
        echo "FAIL: $name: expected '$expect' in: $(cat "$tmp/err.txt")"
        fail=1
    else
        echo "ok: $name"
    fi
}

# line LIST MAP: the line of the level on MAP in a level list of content/.
line() { grep -n "|$2|" "$src/$1" | cut -d: -f1; }

# plain MAP [RINGS]: the level's map as a plain layout, whole floor, instead
# of its track.
plain() {
    rm -f "maps/$1.track"
    for ((i = 0; i < ${2:-200}; i++)); do echo '################################'; done >"maps/$1.txt"
}

check "short ring" "maps/first_light.txt:5: a ring is 32 tiles wide" \
    "plain first_light; sed -i '5s/^#//' maps/first_light.txt"
check "stray tile character" "maps/slalom.txt:7: '#' is floor, '.' a gap" \
    "plain slalom; sed -i '7s/^./x/' maps/slalom.txt"
check "too few rings" "maps/hopscotch.txt: 149 rings, not 150..8400" \
    "plain hopscotch 149"
check "too many rings" "maps/needle.txt: 8401 rings, not 150..8400" \
    "plain needle 8401"
check "too many rings from a track" "maps/needle.track: 8401 rings, not 150..8400" \
    "printf 'floor 8000\\nrepeat 2\\n  gap 1\\n  floor 199\\nend\\ngap 1\\n' > maps/needle.track"
check "malformed track" "maps/slalom.track:3: unknown piece 'zigzag'" \
    "printf 'floor 100\\nwidth 8\\nzigzag 40 3\\n' > maps/slalom.track"
check "bad drawn ring in a track" "maps/first_light.track:6: a drawn ring is 32 tiles of '#' (floor) and '.' (gap)" \
    "sed -i '6s/^#/x/' maps/first_light.track"
check "a map with both sources" "levels.txt:$(line levels.txt slalom): map 'slalom' has both a .track and a .txt source" \
    "plain slalom; echo 'floor 200' > maps/slalom.track"
check "level line without a texture" "levels.txt:$(line levels.txt hopscotch): expected 'Name|map|texture'" \
    "sed -i 's/^Hopscotch|hopscotch|rock\$/Hopscotch|hopscotch/' levels.txt"
check "unknown wall style" "unknown texture style 'marble'" \
    "sed -i 's/|rock\$/|marble/' levels.txt"
check "two levels on one map" "levels.txt:$(line levels.txt slalom): every level has its own map, named unlike any texture" \
    "sed -i 's/|slalom|circuit\$/|first_light|circuit/' levels.txt"
check "a map in both sets" "expert.txt:$(line expert.txt deep_end): every level has its own map, named unlike any texture" \
    "sed -i 's/|deep_end|obsidian\$/|slalom|obsidian/' expert.txt"
check "a map named like a wall style" "levels.txt:$(line levels.txt hopscotch): every level has its own map, named unlike any texture" \
    "sed -i 's/|hopscotch|rock\$/|panels|rock/' levels.txt"
check "map file missing" "maps/nowhere.txt: cannot read" \
    "sed -i 's/|rust_belt|panels\$/|nowhere|panels/' levels.txt"
check "expert list missing" "expert.txt: cannot read" \
    "rm expert.txt"
check "glyph of the wrong size" "font.txt:6: glyph must be 5x6" \
    "sed -i '7,12s/^\\.\\.\\.\\.\\.\$/....#/; 12d' font.txt"
check "glyph code out of range" "digits.txt:6: expected ': <code 32..126> <char>'" \
    "sed -i 's/^: 48 0\$/: 12 0/' digits.txt"
check "glyph missing from the font" "font: no glyph for code 126" \
    "sed -i '/^: 126/,\$d' font.txt"
exit "$fail"
