#!/usr/bin/env bash
# Builds the game and starts it: ./run.sh [LEVELSET]
set -euo pipefail
GYROTUBE_ROOT="$(cd "$(dirname "$0")" && pwd)"
. "$GYROTUBE_ROOT/scripts/setup.sh"

install_packages $GYROTUBE_BUILD_PACKAGES
configure "$GYROTUBE_ROOT/build-game" -DGYROTUBE_TESTS=OFF -DCMAKE_BUILD_TYPE=Release
cmake --build "$GYROTUBE_ROOT/build-game"

# A level set named from here is handed over by its full path, so that its
# best-times file is kept beside it; other names are found in the game's folder.
args=()
if [ $# -gt 0 ]; then
    if [ -f "$1" ]; then
        args=("$(realpath "$1")")
    else
        args=("$1")
    fi
fi
# The game runs from its own folder: best times of the shipped level sets are
# written beside them there.
cd "$GYROTUBE_ROOT/build-game/bin"
exec ./gyrotube "${args[@]}"
