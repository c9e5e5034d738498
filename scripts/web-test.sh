#!/usr/bin/env bash
# The browser stage: the toolchain's proof page and the game's page, built
# and checked in Debian's headless Chromium.
#
#   scripts/web-test.sh [BUILD_DIR]      (default: build-web)
#
# 1. SDL2, SDL2_image, libpng and zlib for Emscripten (scripts/web-deps.sh,
#    built once per machine into ~/.cache/gyrotube/web: gyrotube_cache in
#    scripts/setup.sh);
# 2. the proof page (tests/web/proof.cpp) linked against them, into
#    BUILD_DIR/proof, its files' sizes raw and compressed;
# 3. the proof page checked in headless Chromium (tests/web/check.mjs,
#    puppeteer-core installed by `npm ci` into tests/web/node_modules);
# 4. the game's page (scripts/web-build.sh, into BUILD_DIR/game/bin, with the
#    generators of GYROTUBE_HOST_BUILD when it is given);
# 5. a route through level 1 from the level-set checker, gyrotube-check
#    --replays (GYROTUBE_CHECK names a built one; else it is built for this
#    machine in BUILD_DIR/host);
# 6. the game's page checked in headless Chromium (tests/web/game.mjs): the
#    title, a race, sound, focus, the route watched, best times kept over a
#    reload, a pad. Screens it read are kept in BUILD_DIR/screens.
# Prints each stage's time and the whole stage's.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(mkdir -p "${1:-$root/build-web}" && cd "${1:-$root/build-web}" && pwd)
web="$root/tests/web"
# The browser checks end well within this; a hung browser does not hang us.
browser_timeout=300

now() { date +%s%N; }
stage_started=0
stage() {
    echo "== $1"
    stage_started=$(now)
}
stage_done() {
    local tenths=$((($(now) - stage_started) / 100000000))
    echo "-- $1: $((tenths / 10)).$((tenths % 10)) s"
}

stage "Web libraries (scripts/web-deps.sh)"
whole_started=$stage_started
. "$root/scripts/setup.sh"
# The libraries are the same for every clone: built once per machine.
deps=$(gyrotube_cache)
deps=${deps:+$deps/web}
deps=${deps:-$build/cache}
shared_step "$deps.lock" "$root/scripts/web-deps.sh" "$deps"
stage_done "web libraries"

stage "Proof page"
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
prefix="$deps/prefix"
page="$build/proof"
rm -rf "$page"
mkdir -p "$page/assets"
python3 "$web/make_sprite.py" "$page/assets/sprite.png"
# -sMINIFY_HTML=0: Debian's Emscripten crashes minifying .html output.
# The libraries' flags come from their pkg-config files, as for the game.
read -r -a sdl_flags <<<"$(PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" pkg-config --cflags --libs SDL2_image)"
em++ -std=c++17 -O2 -Wall -Wextra -Werror "$web/proof.cpp" "${sdl_flags[@]}" \
    -lidbfs.js -sENVIRONMENT=web -sMINIFY_HTML=0 --shell-file "$web/shell.html" \
    --preload-file "$page/assets/sprite.png@/sprite.png" -o "$page/index.html"
rm -rf "$page/assets"
page_sizes "$page"/*
stage_done "proof page"

stage "Proof page in headless Chromium (tests/web/check.mjs)"
if ! command -v npm >/dev/null; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends nodejs npm
fi
# npm ci empties node_modules first: run it only when the lock file changed.
lock_hash=$(sha256sum "$web/package-lock.json" | cut -d' ' -f1)
if [ "$(cat "$web/node_modules/.gyrotube-lock" 2>/dev/null)" != "$lock_hash" ]; then
    (cd "$web" && npm ci --no-audit --no-fund --loglevel=error)
    echo "$lock_hash" >"$web/node_modules/.gyrotube-lock"
fi
PROOF_PAGE_DIR="$page" timeout --kill-after=10 "$browser_timeout" \
    node --test-reporter=tap "$web/check.mjs"
stage_done "browser check"

stage "Game page (scripts/web-build.sh)"
"$root/scripts/web-build.sh" "$build"
stage_done "game page"

stage "A route through level 1 (gyrotube-check --replays)"
checker=${GYROTUBE_CHECK:-}
if [ -z "$checker" ]; then
    cmake -S "$root" -B "$build/host" -G Ninja -DGYROTUBE_TESTS=OFF >/dev/null
    cmake --build "$build/host" --target gyrotube-check gyrotube_content_data
    checker="$build/host/bin/gyrotube-check"
fi
# A level set of the main set's first level alone, given by its absolute
# path (the checker's folder stays as it was; the replay names the set, and
# the page is given it at the same path): the checker searches one level,
# not sixteen.
routes="$build/routes"
rm -rf "$routes"
mkdir -p "$routes"
route_set="$routes/web-route.txt"
grep -v '^;' "$(dirname "$checker")/levels/default.txt" | head -n 1 >"$route_set"
# Not beside the set: that is where the game keeps a player's best runs of it.
mkdir -p "$routes/found"
report=$("$checker" --replays "$routes/found" "$route_set")
echo "$report"
route_time=$(echo "$report" | sed -n 's/^.*:1: level 1 .*: finished in \([0-9:.]*\) .*$/\1/p')
[ -n "$route_time" ] || { echo "$0: the checker found no route through level 1" >&2; exit 1; }
stage_done "checker route"

stage "Game page in headless Chromium (tests/web/game.mjs)"
rm -rf "$build/screens"
GAME_PAGE_DIR="$build/game/bin" GAME_ROUTE="$routes/found/web-route-1.replay" GAME_ROUTE_TIME="$route_time" \
    GAME_ROUTE_SET="$route_set" GAME_SHOTS="$build/screens" timeout --kill-after=10 "$browser_timeout" \
    node --test-reporter=tap "$web/game.mjs"
stage_done "game check"

stage_started=$whole_started
stage_done "the browser stage"
