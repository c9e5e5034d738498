#!/usr/bin/env bash
# The volume keys: "+" and "-" show the bar, as long as the volume and going
# from green to red, inside its black border; at volume 0 only the border
# shows and the captured sound is silence even once the engine runs; turned
# back up, the engine's hum is heard.
. "$(dirname "$0")/lib/e2e.sh"
copy_game
start_x

# bar_length NAME: how far the coloured strip reaches from x 32.
bar_length() {
    convert "$(shot_path "$1")" -crop 256x1+32+225 -depth 8 rgb:- | od -An -v -t u1 |
        awk '{ for (i = 1; i <= NF; i++) v[n++] = $i }
             END { for (p = 0; p < n / 3; p++) if (v[3*p] + v[3*p+1] + v[3*p+2] == 0) break; print p }'
}

# expect_bar NAME: the strip shows the colour its length calls for, black
# beyond it, inside the black border. Sets LENGTH.
expect_bar() {
    local length red green
    length=$(bar_length "$1")
    LENGTH=$length
    red=$(((length * 255) >> 8))
    green=$(((256 - red) % 256))
    if [ "$length" -gt 0 ]; then
        has_colour "$1" 32 220 "$length" 10 "$red" "$green" 0 ||
            fail "$TEST_NAME-$1.png: a bar $length long is not in ($red, $green, 0)"
    fi
    if [ "$length" -lt 256 ]; then
        has_colour "$1" $((32 + length)) 220 $((256 - length)) 10 0 0 0 ||
            fail "$TEST_NAME-$1.png: not black past the bar's end at $length"
    fi
    has_colour "$1" 31 219 258 1 0 0 0 && has_colour "$1" 31 230 258 1 0 0 0 &&
        has_colour "$1" 31 219 1 12 0 0 0 && has_colour "$1" 288 219 1 12 0 0 0 ||
        fail "$TEST_NAME-$1.png: the bar's border is not black"
}

# bar_over NAME LENGTH, bar_under NAME LENGTH: the bar is shown (its black
# border: a screen without the bar has no black there, and would read as a
# full one) and is longer, shorter.
bar_shown() { has_colour "$1" 31 219 258 1 0 0 0 && has_colour "$1" 31 230 258 1 0 0 0; }
bar_over() { bar_shown "$1" && [ "$(bar_length "$1")" -gt "$2" ]; }
bar_under() { bar_shown "$1" && [ "$(bar_length "$1")" -lt "$2" ]; }
# bar_empty NAME: only the black border is left.
bar_empty() { has_colour "$1" 31 219 258 12 0 0 0; }

start_game
wait_screen title 30 has_title
listen 0.5
[ "$PEAK" -eq 0 ] || fail "sound on the title screen before any level (peak $PEAK)"

# From the start volume 128, a short "+" lengthens the bar by steps of 5.
hold_until plus plus-short 10 bar_over 128
expect_bar plus-short
[ "$LENGTH" -gt 128 ] && [ $(((LENGTH - 128) % 5)) -eq 0 ] || [ "$LENGTH" -eq 256 ] ||
    fail "after a short +, a bar $LENGTH long"

# "-" held down to 0: only the border is left.
hold_until minus minus-zero 10 bar_empty

# The engine starts with the level, and at volume 0 nothing is heard.
start_level runup 1 || finish
listen 0.7
[ "$PEAK" -eq 0 ] || fail "sound at volume 0 (peak $PEAK)"
# The bar has gone: the gauge under it shows whole.
wait_screen runup-no-bar 5 has_gauge 0

# "+" held up to 256: the whole strip in red, green 1.
hold_until plus plus-full 10 bar_over 255
expect_bar plus-full
[ "$LENGTH" -eq 256 ] || fail "at full volume the bar is $LENGTH long, not 256"
has_colour plus-full 32 220 256 10 255 1 0 || fail "the full bar is not (255, 1, 0)"
listen 0.7
echo "engine at full volume: peak $PEAK, rms $RMS"
[ "$RMS" -gt 300 ] || fail "no engine hum at full volume (peak $PEAK, rms $RMS)"

# A short "-" from the top takes it down by steps of 5.
hold_until minus minus-short 10 bar_under 256
expect_bar minus-short
[ "$LENGTH" -lt 256 ] && [ $(((256 - LENGTH) % 5)) -eq 0 ] || fail "after a short -, a bar $LENGTH long"
quit_game
errors=$(game_errors)
[ -z "$errors" ] || fail "unexpected standard error: $errors"
finish
