#!/usr/bin/env bash
# Builds the game's browser page:
#
#   scripts/web-build.sh [BUILD_DIR]      (default: build-web)
#
# SDL2, SDL2_image, libpng and zlib for Emscripten come from
# scripts/web-deps.sh (built once per machine into ~/.cache/gyrotube/web,
# see gyrotube_cache in scripts/setup.sh); the game is configured
# with Debian's Emscripten in BUILD_DIR/game, and the page is
# BUILD_DIR/game/bin: index.html, index.js, index.wasm and index.data (the
# game's data and both level sets). Serve that folder as static files
# (scripts/web-serve.sh does, locally). Prints the files' sizes, raw and
# compressed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(mkdir -p "${1:-$root/build-web}" && cd "${1:-$root/build-web}" && pwd)

. "$root/scripts/setup.sh"
# The libraries are the same for every clone: built once per machine.
deps=$(gyrotube_cache)
deps=${deps:+$deps/web}
deps=${deps:-$build/cache}
shared_step "$deps.lock" "$root/scripts/web-deps.sh" "$deps"
# Debian's node does not search Debian's own module folder, where
# Emscripten's JavaScript tools find their modules.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
# The generators of the tube's table and the content run on this machine:
# GYROTUBE_HOST_BUILD names a build of the game for it whose generators are
# used (test.sh gives its GCC build's); else the page's build makes its own.
host=${GYROTUBE_HOST_BUILD:-}
# Configured once (each check of Emscripten's compiler costs seconds), and
# again when the libraries have moved or the generators are another build's.
cache="$build/game/CMakeCache.txt"
if ! grep -qxF "GYROTUBE_WEB_LIBRARIES:PATH=$deps/prefix" "$cache" 2>/dev/null ||
    ! grep -qxF "GYROTUBE_HOST_BUILD:PATH=$host" "$cache"; then
    rm -f "$cache"  # what it found of the libraries goes too
    emcmake cmake -S "$root" -B "$build/game" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DGYROTUBE_WERROR=ON -DGYROTUBE_TESTS=OFF -DGYROTUBE_WEB_LIBRARIES="$deps/prefix" \
        -DGYROTUBE_HOST_BUILD="$host"
fi
cmake --build "$build/game" --target gyrotube

page="$build/game/bin"
page_sizes "$page"/index.*
echo "The page: $page"
