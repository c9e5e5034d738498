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
(cd "$GYROTUBE_ROOT/build" && ctest --output-on-failure -j"$jobs")

echo "== Unit tests under AddressSanitizer and UndefinedBehaviorSanitizer (Clang)"
CC=clang CXX=clang++ configure "$GYROTUBE_ROOT/build-asan" -DGYROTUBE_WERROR=ON \
    -DGYROTUBE_SANITIZE=address,undefined -DCMAKE_BUILD_TYPE=Debug
cmake --build "$GYROTUBE_ROOT/build-asan"
(cd "$GYROTUBE_ROOT/build-asan" && ctest --output-on-failure -j"$jobs" -L unit)

echo "== The mixer against the audio thread under ThreadSanitizer (Clang)"
CC=clang CXX=clang++ configure "$GYROTUBE_ROOT/build-tsan" -DGYROTUBE_WERROR=ON \
    -DGYROTUBE_SANITIZE=thread -DCMAKE_BUILD_TYPE=Debug
cmake --build "$GYROTUBE_ROOT/build-tsan" --target audio_thread_test
(cd "$GYROTUBE_ROOT/build-tsan" && ctest --output-on-failure -R '^AudioThread\.')

echo "== All tests passed"
