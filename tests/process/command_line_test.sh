#!/usr/bin/env bash
# The game's command line: --help and --version answer on standard output
# and start nothing; a mistyped option is a usage error (status 2, usage on
# standard error) before any window, sound or log line, never a level set.
# A start with no display is a fatal error, not an unseen game.
. "$(dirname "$0")/../lib/common.sh"
cd "$WORK"

# Without a display, any attempt at a window would end in a fatal error
# (status 1): these runs must stop before that.
game() { env -u DISPLAY SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$GAME_DIR/gyrotube" "$@" >out 2>err; }

game --help
[ $? -eq 0 ] || fail "--help: exit status not 0"
[ "$(head -n 1 out)" = "Usage: gyrotube [OPTION]... [LEVELSET]" ] || fail "--help does not start with the usage line"
grep -q -- "--version" out || fail "--help does not list --version"
# The keys by the names the screens give them ("Press [A] or [B] to start").
grep -qw "A or B" out || fail "--help does not name the A and B that the screens name"
[ -s err ] && fail "--help wrote to standard error: $(cat err)"

game levels/default.txt --version
[ $? -eq 0 ] || fail "--version: exit status not 0"
grep -qxE 'gyrotube [0-9]+\.[0-9]+\.[0-9]+' out || fail "--version printed: $(cat out)"
[ -s err ] && fail "--version wrote to standard error: $(cat err)"

for word in -x --halp -; do
    game "$word"
    status=$?
    [ "$status" -eq 2 ] || fail "$word: exit status $status, not 2"
    [ -s out ] && fail "$word: standard output is not empty: $(head -n 3 out)"
    grep -qxF -- "gyrotube: unknown option '$word'" err || fail "$word: no reason on standard error: $(cat err)"
    grep -qxF "Usage: gyrotube [OPTION]... [LEVELSET]" err || fail "$word: no usage line on standard error"
done

# No display at all, and no driver asked for: the start fails with the
# library's reason instead of racing on unseen through an off-screen driver.
(cd "$GAME_DIR" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy \
    timeout 30 ./gyrotube >"$WORK/out" 2>"$WORK/err")
status=$?
[ "$status" -eq 1 ] || fail "no display: exit status $status, not 1"
grep -q '^\./gyrotube:src/video:59: x11,wayland,kmsdrm not available' err ||
    fail "no display: no fatal line naming the drivers tried: $(cat err)"
# The library's reason alone: no system error left over from before.
grep -qx '\./gyrotube:src/video:59: x11,wayland,kmsdrm not available' err ||
    fail "no display: the fatal line carries more than the reason: $(cat err)"
finish
