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

check "short ring" "maps/first_light.txt:5: a ring is 32 tiles wide" \
    "sed -i '5s/^#//' maps/first_light.txt"
check "stray tile character" "maps/slalom.txt:7: '#' is floor, '.' a gap" \
    "sed -i '7s/^./x/' maps/slalom.txt"
check "too few rings" "maps/hopscotch.txt: 149 rings, not 150..8400" \
    "sed -i '150,\$d' maps/hopscotch.txt"
check "too many rings" "maps/needle.txt: 8401 rings, not 150..8400" \
    "for i in \$(seq 8401); do echo '################################'; done > maps/needle.txt"
check "too many rings from a track" "maps/needle.track: 8401 rings, not 150..8400" \
    "rm maps/needle.txt; printf 'floor 8000\\nrepeat 2\\n  gap 1\\n  floor 199\\nend\\ngap 1\\n' > maps/needle.track"
check "malformed track" "maps/slalom.track:3: unknown piece 'zigzag'" \
    "rm maps/slalom.txt; printf 'floor 100\\nwidth 8\\nzigzag 40 3\\n' > maps/slalom.track"
check "a map with both sources" "levels.txt:6: map 'slalom' has both a .track and a .txt source" \
    "echo 'floor 200' > maps/slalom.track"
check "level line without a texture" "levels.txt:7: expected 'Name|map|texture'" \
    "sed -i 's/^Hopscotch|hopscotch|rock\$/Hopscotch|hopscotch/' levels.txt"
check "unknown wall style" "unknown texture style 'marble'" \
    "sed -i 's/|rock\$/|marble/' levels.txt"
check "two levels on one map" "levels.txt:6: every level has its own map, named unlike any texture" \
    "sed -i 's/|slalom|circuit\$/|first_light|circuit/' levels.txt"
check "map file missing" "maps/nowhere.txt: cannot read" \
    "sed -i 's/|needle|neon\$/|nowhere|neon/' levels.txt"
check "glyph of the wrong size" "font.txt:6: glyph must be 5x6" \
    "sed -i '7,12s/^\\.\\.\\.\\.\\.\$/....#/; 12d' font.txt"
check "glyph code out of range" "digits.txt:6: expected ': <code 32..126> <char>'" \
    "sed -i 's/^: 48 0\$/: 12 0/' digits.txt"
check "glyph missing from the font" "font: no glyph for code 126" \
    "sed -i '/^: 126/,\$d' font.txt"
exit "$fail"
