#!/usr/bin/env bash
# The loading screen is on the display while the level set loads: the first
# sound is a pipe that nothing writes, so the game waits on it with the
# screen as start-up left it after opening the sound device. (A picture that
# is a pipe is refused at once, so pictures cannot hold it.)
. "$(dirname "$0")/../e2e/lib/e2e.sh"  # the screen read and waited for as there
copy_game
cd "$WORK/game"
rm data/engine.wav
mkfifo data/engine.wav

start_x
SDL_AUDIODRIVER=dummy ./gyrotube >"$WORK/out" 2>"$WORK/err" &
GAME_PID=$!
PIDS+=($GAME_PID)
wait_for_line "$WORK/out" "Loading sample: data/engine.wav" 20
# (loading NAME: the banner and the line of text, as the checks below see
# them in detail.)
loading() { has_banner "$1" "$BANNER_TITLE" && has_text "$1" "Please wait..." "$CENTRE" 130; }
wait_screen loading-screen 20 loading
kill -0 "$GAME_PID" 2>/dev/null || fail "the game did not wait on the sound: $(cat "$WORK/err")"

# The banner: frame 0 of the splash sheet (its top 320x64) at y 56, magenta
# showing the black behind it. The display widens RGB565, so allow a little.
convert data/splash.png -crop 320x64+0+0 +repage -fill black -opaque magenta "$WORK/banner.png"
convert "$(shot_path loading-screen)" -crop 320x64+0+56 +repage "$WORK/shown.png"
differ=$(compare -metric AE -fuzz 3% "$WORK/banner.png" "$WORK/shown.png" null: 2>&1)
[ "$differ" = "0" ] || fail "banner: $differ pixels differ from the splash sheet's frame 0"

# "Please wait...": 14 glyphs of 8x8 from x 104 at y 130; black beside them.
colours() { convert "$(shot_path loading-screen)" -crop "$1" +repage -unique-colors txt:- | tail -n +2 | wc -l; }
[ "$(colours 112x8+104+130)" -gt 1 ] || fail "no text where \"Please wait...\" belongs"
[ "$(colours 104x8+0+130)" -eq 1 ] || fail "something left of the text"
[ "$(colours 104x8+216+130)" -eq 1 ] || fail "something right of the text"
[ "$(pixel loading-screen 0 130)" = "0 0 0" ] || fail "the background is not black"

# It waits in the open of the pipe, where a quit event cannot reach it.
kill -KILL "$GAME_PID"
finish
