#!/usr/bin/env bash
# Builds the game and starts it: ./run.sh [OPTION]... [LEVELSET]
set -euo pipefail
GYROTUBE_ROOT="$(cd "$(dirname "$0")" && pwd)"
. "$GYROTUBE_ROOT/scripts/setup.sh"

install_packages $GYROTUBE_BUILD_PACKAGES
configure "$GYROTUBE_ROOT/build-game" -DGYROTUBE_TESTS=OFF -DCMAKE_BUILD_TYPE=Release
cmake --build "$GYROTUBE_ROOT/build-game"

# A level set file named from here is handed over by its full path, so its
# best times are kept beside it. Any other name is one of the game's own level
# sets, whose best times the game keeps in the player's folder
# (~/.local/share/gyrotube), never in the build folder.
args=()
for arg in "$@"; do
    if [ "${arg#-}" = "$arg" ] && [ -f "$arg" ]; then
        args+=("$(realpath "$arg")")
    else
        args+=("$arg")
    fi
done
exec "$GYROTUBE_ROOT/build-game/bin/gyrotube" "${args[@]}"
