#!/usr/bin/env bash
# Builds everything and runs every test, headless: ./test.sh
set -euo pipefail
GYROTUBE_ROOT="$(cd "$(dirname "$0")" && pwd)"
. "$GYROTUBE_ROOT/scripts/setup.sh"

install_packages $GYROTUBE_BUILD_PACKAGES $GYROTUBE_TEST_PACKAGES
unset DISPLAY  # headless: tests that need a window start their own X server
jobs=$(nproc)

echo "== Build and test (GCC)"
configure "$GYROTUBE_ROOT/build" -DGYROTUBE_WERROR=ON
cmake --build "$GYROTUBE_ROOT/build"
# An end-to-end test reads the screen of a virtual X server while the other
# tests load the machine: one that fails is run once more, and fails the
# stage only if it fails again.
(cd "$GYROTUBE_ROOT/build" && ctest --output-on-failure -j"$jobs" -LE e2e &&
    ctest --output-on-failure -j"$jobs" -L e2e --repeat until-pass:2)

echo "== Unit and replay tests under AddressSanitizer and UndefinedBehaviorSanitizer (Clang)"
CC=clang CXX=clang++ configure "$GYROTUBE_ROOT/build-asan" -DGYROTUBE_WERROR=ON \
    -DGYROTUBE_SANITIZE=address,undefined -DCMAKE_BUILD_TYPE=Debug -DGYROTUBE_FUZZ=ON
cmake --build "$GYROTUBE_ROOT/build-asan"
# The replay tests play the routes the first build's checker found
# (build/checked-replays) instead of searching them again at ASan's speed.
# The game's own exit leaves a few blocks inside SDL itself: not ours to mend.
(cd "$GYROTUBE_ROOT/build-asan" && GYROTUBE_CHECKED_REPLAYS="$GYROTUBE_ROOT/build/checked-replays" \
    LSAN_OPTIONS="suppressions=$GYROTUBE_ROOT/tests/lib/lsan-sdl.supp:print_suppressions=0" \
    ctest --output-on-failure -j"$jobs" -L 'unit|sanitized')

echo "== Fuzzing, 15 seconds a target (libFuzzer, same build; scripts/fuzz.sh runs longer)"
"$GYROTUBE_ROOT/scripts/fuzz.sh" "$GYROTUBE_ROOT/build-asan" 15

echo "== The mixer against the audio thread under ThreadSanitizer (Clang)"
CC=clang CXX=clang++ configure "$GYROTUBE_ROOT/build-tsan" -DGYROTUBE_WERROR=ON \
    -DGYROTUBE_SANITIZE=thread -DCMAKE_BUILD_TYPE=Debug
cmake --build "$GYROTUBE_ROOT/build-tsan" --target audio_thread_test
(cd "$GYROTUBE_ROOT/build-tsan" && ctest --output-on-failure -R '^AudioThread\.')

echo "== ARM: both variants cross-built for armel, their tests under qemu-user"
# The sysroots and apt's downloads are kept in build-arm/ between runs.
arm="$GYROTUBE_ROOT/build-arm"
"$GYROTUBE_ROOT/scripts/armel-sysroot.sh" --cache "$arm/apt" "$arm/sysroot-desktop"
"$GYROTUBE_ROOT/scripts/armel-sysroot.sh" --console --cache "$arm/apt" "$arm/sysroot-console"
arm_build() {
    local variant=$1 console=OFF
    [ "$variant" = console ] && console=ON
    configure "$arm/$variant" -DCMAKE_TOOLCHAIN_FILE="$GYROTUBE_ROOT/cmake/armel-toolchain.cmake" \
        -DGYROTUBE_SYSROOT="$arm/sysroot-$variant" -DGYROTUBE_CONSOLE=$console -DGYROTUBE_WERROR=ON \
        -DGYROTUBE_REFERENCE_BIN_DIR="$GYROTUBE_ROOT/build/bin"
    cmake --build "$arm/$variant"
}
arm_build desktop
(cd "$arm/desktop" && ctest --output-on-failure -j"$jobs" -L 'unit|arm' -E '^arm\.checker$')
# The emulated checker is long and single-threaded: it runs while the console
# variant builds.
(cd "$arm/desktop" && ctest --output-on-failure -R '^arm\.checker$') >"$arm/checker.log" 2>&1 &
checker=$!
arm_build console
(cd "$arm/console" && ctest --output-on-failure -j"$jobs" -L 'unit|arm')
wait $checker || { cat "$arm/checker.log"; exit 1; }

echo "== All tests passed"
