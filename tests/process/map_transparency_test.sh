#!/usr/bin/env bash
# A level map is its colours alone: a PNG that marks its floor colour
# transparent (a grey or RGB picture's tRNS colour, a palette's transparent
# entry, an alpha channel at 0) is the same level as the plain picture, to
# gyrotube-check and to the game alike. The checker finds the same fastest
# route over the same rings (the route's map fingerprint), and the game rides
# each route to the checker's time. A grey picture with a transparent colour
# once lost all its floor in the checker's rides.
. "$(dirname "$0")/../lib/common.sh"
. "$(dirname "$0")/lib/maps.sh"
CHECK="$GAME_DIR/gyrotube-check"

# Floor, a gap to jump, floor; the floor grey 200.
FLOOR='gray(200)'
rings 40 "################################"
rings 2 "................................"
rings 40 "################################"
save_map "$WORK/white.png"
convert "$WORK/white.png" -fill "$FLOOR" -opaque white "PNG24:$WORK/plain.png"
convert -size 8x8 xc:grey "$WORK/wall.png"

# NAME, the PNG colour type the picture has, whether it holds a tRNS chunk,
# and how convert makes it from the plain picture: the output's format and
# the options.
cases=(
    "plain 2 no PNG24"
    "grey-key 0 yes PNG -transparent $FLOOR -define png:color-type=0"
    "rgb-key 2 yes PNG -transparent $FLOOR -define png:color-type=2"
    "palette-key 3 yes PNG8 -transparent $FLOOR"
    "grey-alpha 4 no PNG -transparent $FLOOR -define png:color-type=4"
    "rgba 6 no PNG32 -transparent $FLOOR"
)

for entry in "${cases[@]}"; do
    read -r name type trns format make <<<"$entry"
    map="$WORK/$name.png"
    # shellcheck disable=SC2086
    convert "$WORK/plain.png" $make "$format:$map"
    # The picture is of the kind it is named for (byte 25: the colour type).
    [ "$(od -An -tu1 -j25 -N1 "$map" | tr -d ' ')" = "$type" ] ||
        fail "$name: colour type $(od -An -tu1 -j25 -N1 "$map"), expected $type"
    if grep -q tRNS "$map"; then has=yes; else has=no; fi
    [ "$has" = "$trns" ] || fail "$name: a tRNS chunk: $has, expected $trns"

    set="$WORK/$name.txt"
    printf 'Gap|Tester|%s|%s\n' "$map" "$WORK/wall.png" >"$set"
    mkdir "$WORK/$name"
    "$CHECK" --replays "$WORK/$name" "$set" >"$WORK/$name.report" 2>&1
    status=$?
    [ "$status" -eq 0 ] || fail "$name: gyrotube-check status $status: $(cat "$WORK/$name.report")"
    checked=$(sed -n 's/^[^:]*:1: level 1 "Gap": finished in \([0-9:.]*\) .*/\1/p' "$WORK/$name.report")
    print=$(sed -n 's/^level 1 best [0-9]* map \([0-9a-f]*\)$/\1/p' "$WORK/$name/$name-1.replay" 2>/dev/null)
    if [ -z "$checked" ] || [ -z "$print" ]; then
        fail "$name: no route: $(cat "$WORK/$name.report")"
    elif [ "$name" = plain ]; then
        plain_time=$checked
        plain_print=$print
    else
        [ "$checked" = "$plain_time" ] || fail "$name: the checker finished in $checked, the plain picture in $plain_time"
        [ "$print" = "$plain_print" ] || fail "$name: the checker rode other rings than the plain picture's"
    fi
    [ -n "${plain_time:-}" ] || finish

    # The game rides the plain picture's route on this one: a map read
    # otherwise would not match the route's fingerprint.
    sed "s|^set .*|set $set|" "$WORK/plain/plain-1.replay" >"$WORK/$name.replay"
    (cd "$GAME_DIR" && ./gyrotube --headless --play "$WORK/$name.replay") >"$WORK/$name.out" 2>"$WORK/$name.err"
    status=$?
    [ "$status" -eq 0 ] || fail "$name: the game riding the plain route: status $status: $(cat "$WORK/$name.err")"
    expect_line "$WORK/$name.out" "level 1 \"Gap\": finished in $plain_time"
done
finish
