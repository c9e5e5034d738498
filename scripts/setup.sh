# Shared by run.sh and test.sh: installs what is missing and configures the build.

# Debian packages the game needs to build and run.
GYROTUBE_BUILD_PACKAGES="cmake ninja-build g++ pkg-config libsdl-image1.2-dev libpng-dev"
# What the tests add: GoogleTest, Google Benchmark, Clang with its sanitizer
# runtime and LLVM's linker (binutils' gold links the GCC builds), a virtual
# X server with key presses and screenshots (Xlib for the tests' own), the
# checkers of the installed desktop entry and manual pages, a light window
# manager for the desktop test, and the ARM cross compiler and emulator (the
# ARM libraries come from scripts/armel-sysroot.sh).
GYROTUBE_TEST_PACKAGES="libgtest-dev libbenchmark-dev clang libclang-rt-dev lld xvfb xdotool imagemagick x11-utils libx11-dev"
GYROTUBE_TEST_PACKAGES="$GYROTUBE_TEST_PACKAGES desktop-file-utils man-db groff-base openbox"
GYROTUBE_TEST_PACKAGES="$GYROTUBE_TEST_PACKAGES crossbuild-essential-armel qemu-user"
# The leak check of the game's exit chain.
GYROTUBE_TEST_PACKAGES="$GYROTUBE_TEST_PACKAGES valgrind"

missing_packages() {
    local missing=""
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
            missing="$missing $package"
    done
    # The game's build needs an SDL 1.2: either will do; the compat one (over
    # SDL2) is our default.
    if [[ " $* " == *" libsdl-image1.2-dev "* ]] && ! pkg-config --exists sdl 2>/dev/null; then
        missing="$missing libsdl1.2-compat-dev"
    fi
    echo "$missing"
}

install_packages() {
    local missing
    missing=$(missing_packages "$@")
    [ -z "$missing" ] && return 0
    echo "Installing:$missing"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        sudo="sudo"
    fi
    export DEBIAN_FRONTEND=noninteractive
    # shellcheck disable=SC2086
    if ! $sudo apt-get install -y --no-install-recommends $missing; then
        $sudo apt-get update
        # shellcheck disable=SC2086
        $sudo apt-get install -y --no-install-recommends $missing
    fi
}

# gyrotube_cache: the folder for what every clone on this machine shares and
# nothing of ours changes: the ARM sysroots with their downloads, and the
# browser's libraries built from Debian's sources. $GYROTUBE_CACHE, else
# $XDG_CACHE_HOME/gyrotube, else ~/.cache/gyrotube; with no home at all,
# nothing (each build folder then keeps its own).
gyrotube_cache() {
    if [ -n "${GYROTUBE_CACHE:-}" ]; then
        echo "$GYROTUBE_CACHE"
    elif [ -n "${XDG_CACHE_HOME:-}" ]; then
        echo "$XDG_CACHE_HOME/gyrotube"
    elif [ -n "${HOME:-}" ]; then
        echo "$HOME/.cache/gyrotube"
    fi
}

# shared_step LOCK COMMAND...: a command that fills the shared cache, one
# clone at a time.
shared_step() {
    local lock=$1
    shift
    mkdir -p "$(dirname "$lock")"
    flock "$lock" "$@"
}

# page_sizes FILE...: each file's size, raw and compressed as a server would
# send it, and their totals (what a browser page costs to load).
page_sizes() {
    local file raw gzipped total_raw=0 total_gzip=0
    for file in "$@"; do
        raw=$(stat -c %s "$file")
        gzipped=$(gzip -9 -c "$file" | wc -c)
        printf '%-12s %8d bytes, %8d gzip\n' "$(basename "$file")" "$raw" "$gzipped"
        total_raw=$((total_raw + raw))
        total_gzip=$((total_gzip + gzipped))
    done
    printf '%-12s %8d bytes, %8d gzip\n' "total" "$total_raw" "$total_gzip"
}

# configure BUILD_DIR [CMAKE OPTIONS...]
configure() {
    local dir=$1
    shift
    cmake -S "$GYROTUBE_ROOT" -B "$dir" -G Ninja "$@" >/dev/null
}
