#!/usr/bin/env bash
# The browser build's toolchain, end to end:
#
#   scripts/web-test.sh [BUILD_DIR]      (default: build-web)
#
# 1. SDL2, SDL2_image, libpng and zlib for Emscripten (scripts/web-deps.sh,
#    cached in BUILD_DIR/cache);
# 2. the proof page (tests/web/proof.cpp) linked against them, into
#    BUILD_DIR/proof, its files' sizes raw and compressed;
# 3. the page checked in Debian's headless Chromium (tests/web/check.mjs,
#    puppeteer-core installed by `npm ci` into tests/web/node_modules).
# Prints each stage's time.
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
"$root/scripts/web-deps.sh" "$build/cache"
stage_done "web libraries"

stage "Proof page"
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
prefix="$build/cache/prefix"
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
total_raw=0
total_gzip=0
for file in "$page"/*; do
    raw=$(stat -c %s "$file")
    gzipped=$(gzip -9 -c "$file" | wc -c)
    printf '%-12s %8d bytes, %8d gzip\n' "$(basename "$file")" "$raw" "$gzipped"
    total_raw=$((total_raw + raw))
    total_gzip=$((total_gzip + gzipped))
done
printf '%-12s %8d bytes, %8d gzip\n' "total" "$total_raw" "$total_gzip"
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
    node --test-reporter=spec "$web/check.mjs"
stage_done "browser check"
