#!/usr/bin/env bash
# The title screen as the game comes up with its default levels: the title
# banner and the start prompt over the first level's tube, no gauge and no
# race time; Escape quits with status 0 and the resources are freed in
# reverse order of first use. The title is seen in the frame after a given
# update.
. "$(dirname "$0")/lib/e2e.sh"
copy_game
start_x
shot_at title 40
start_game

wait_shot title 30
has_title title || fail "$TEST_NAME-title.png is not the title"
# The tube is drawn under the text: the band between the banner and the
# prompt is not one flat colour.
spread=$(convert "$(shot_path title)" -crop 320x70+0+125 -colorspace gray -format '%[fx:int(1000*standard_deviation)]' info:)
[ "$spread" -gt 30 ] || fail "no tube under the title screen (grey spread $spread/1000)"
has_gauge title 0 && fail "the title screen shows the throttle gauge"
has_race_time title && fail "the title screen shows a race time before any race"

quit_game
expect_order "$OUT" "Loading level set: levels/default.txt" "Using high score file: $PLAYER_DATA/levels/default.hi" \
    "Free textures:" "$(printf '\tlevels/panels.png')" \
    "Free level maps:" "$(printf '\tlevels/first_light.png')" \
    "Free level set." \
    "Free samples:" "$(printf '\tdata/engine.wav')" \
    "Free sprites:" "$(printf '\tdata/splash.png')"
errors=$(game_errors)
[ -z "$errors" ] || fail "unexpected standard error: $errors"
finish
