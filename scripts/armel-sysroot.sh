#!/usr/bin/env bash
# Makes an armel sysroot from Debian's armel packages, for cross-building the
# game and running it under qemu-user, without touching the host's package
# state:
#
#   scripts/armel-sysroot.sh [--console] [--cache DIR] SYSROOT
#
# Default: the desktop variant's libraries, with the SDL 1.2 over SDL2.
# --console: the classic SDL 1.2, as on the handheld. The two SDLs conflict,
#            so each variant gets a sysroot of its own.
# --cache DIR: apt's private state and downloaded packages (default
#            SYSROOT.apt); two sysroots may share one.
# A sysroot already made from the same package list is left as it is.
set -euo pipefail

console=0
cache=""
while [ $# -gt 1 ]; do
    case $1 in
    --console) console=1 ;;
    --cache) cache=$2; shift ;;
    *) break ;;
    esac
    shift
done
if [ $# -ne 1 ] || [ "${1#-}" != "$1" ]; then
    echo "usage: $0 [--console] [--cache DIR] SYSROOT" >&2
    exit 2
fi
sysroot=$(mkdir -p "$1" && cd "$1" && pwd)

# The game's libraries, the tests' and the benchmarks'.
packages="libsdl-image1.2-dev libpng-dev libgtest-dev libbenchmark-dev"
if [ "$console" -eq 1 ]; then
    packages="libsdl1.2-dev $packages"
else
    packages="libsdl1.2-compat-dev $packages"
fi
# The cross toolchain brings its own C library and compiler runtime headers
# and start files: theirs are never unpacked over it.
skip_re='^(libc6-dev|libc-dev-bin|linux-libc-dev|libgcc-[0-9]+-dev|libstdc\+\+-[0-9]+-dev|libcrypt-dev|libnsl-dev|rpcsvc-proto|libtirpc-dev|gcc-[0-9]+-base)_'

stamp="$sysroot/.gyrotube-sysroot"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$packages" ]; then
    exit 0
fi
# A sysroot is remade from scratch: never empty a folder this script did not make.
if [ ! -f "$stamp" ] && [ -n "$(ls -A "$sysroot")" ]; then
    echo "$0: $sysroot is not empty and is no sysroot of ours" >&2
    exit 1
fi

cache=${cache:-$sysroot.apt}
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)

# Host tools: the cross compiler and the emulator.
host_packages="crossbuild-essential-armel qemu-user"
# shellcheck source=scripts/setup.sh
. "$(dirname "$0")/setup.sh"
# shellcheck disable=SC2086
install_packages $host_packages

# apt with a state of its own: armel is its only architecture and nothing is
# installed, so it downloads every package the list needs.
mkdir -p "$cache/lists/partial" "$cache/archives/partial"
: >"$cache/status"
apt_options=(
    -o Dir::State::status="$cache/status"
    -o Dir::State::Lists="$cache/lists"
    -o Dir::Cache="$cache"
    -o Dir::Cache::archives="$cache/archives"
    -o APT::Architecture=armel
    -o APT::Architectures::=armel
    -o APT::Install-Recommends=false
    -o Debug::NoLocking=true
)
# apt drops to its own user for downloads when it can; the cache is ours.
[ "$(id -u)" -eq 0 ] && apt_options+=(-o APT::Sandbox::User=root)
if ! compgen -G "$cache/lists/*_Packages*" >/dev/null; then
    apt-get "${apt_options[@]}" -qq update
fi
# shellcheck disable=SC2086
apt-get "${apt_options[@]}" -qq -y -d install $packages >/dev/null ||
    { apt-get "${apt_options[@]}" -qq update &&
        apt-get "${apt_options[@]}" -qq -y -d install $packages >/dev/null; }

# Only the packages this list needs: a cache shared with the other variant
# also holds the SDL that conflicts with this one.
# shellcheck disable=SC2086
needed=$(apt-get "${apt_options[@]}" -s install $packages |
    awk '/^Inst /{name = $2; sub(/:.*/, "", name); version = $3; sub(/^\(/, "", version)
                  sub(/:/, "%3a", version); print name "_" version "_"}')
find "$sysroot" -mindepth 1 -maxdepth 1 ! -name .gyrotube-sysroot -exec rm -rf {} +
echo unfinished >"$stamp"
for name in $needed; do
    [[ $name =~ $skip_re ]] && continue
    found=0
    for deb in "$cache/archives/$name"{armel,all}.deb; do
        [ -e "$deb" ] && dpkg-deb -x "$deb" "$sysroot" && found=1
    done
    [ "$found" -eq 1 ] || { echo "$0: ${name%_} was not downloaded" >&2; exit 1; }
done

# Absolute library links point into the host: make them relative.
find "$sysroot" -type l -lname '/*' | while read -r link; do
    target=$(readlink "$link")
    ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$sysroot$target")" "$link"
done
echo "$packages" >"$stamp"
echo "armel sysroot ready: $sysroot"
