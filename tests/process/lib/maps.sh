# Level map pictures for the checker's tests, drawn ring by ring. Source it.
#
#   rings N PATTERN   adds N rings of a 32-character pattern ('#' floor,
#                     '.' gap, column 0 on the left), after the rings so far
#   save_map FILE     writes the rings as a PNG (ring 0 the bottom row) and
#                     starts a new map
# Uses ImageMagick's convert on a plain grey-map picture.

MAP_RINGS=()

rings() {
    local i
    [ "${#2}" -eq 32 ] || { echo "rings: pattern is not 32 wide: $2" >&2; return 1; }
    for ((i = 0; i < $1; i++)); do MAP_RINGS+=("$2"); done
}

save_map() {
    local pgm="$1.pgm" width=32 i
    {
        printf 'P2\n%d %d\n255\n' "$width" "${#MAP_RINGS[@]}"
        for ((i = ${#MAP_RINGS[@]} - 1; i >= 0; i--)); do
            printf '%s\n' "${MAP_RINGS[$i]}"
        done | sed 's/#/255 /g; s/\./0 /g'
    } >"$pgm"
    convert "$pgm" "$1" || { echo "save_map: convert failed for $1" >&2; return 1; }
    rm -f "$pgm"
    MAP_RINGS=()
}
