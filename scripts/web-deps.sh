#!/usr/bin/env bash
# Builds the libraries of the browser build from Debian's source packages, as
# static Emscripten libraries:
#
#   scripts/web-deps.sh CACHE_DIR
#
# Installs Emscripten and Chromium when missing, fetches the sources of zlib,
# libpng, SDL2 and SDL2_image with apt's own state kept in CACHE_DIR/apt
# (the host's package state is never touched), keeps the downloaded source
# packages in CACHE_DIR/sources, and installs headers and archives into
# CACHE_DIR/prefix (include/, include/SDL2/, lib/). A second run downloads
# nothing; a library is rebuilt only when its version, a library it depends
# on, or this script changes (stamps in CACHE_DIR/prefix/stamps).
#
# No configure step runs: every check would start the compiler, which costs
# minutes. Each library is compiled from a fixed list of its sources by
# Emscripten's clang, with Emscripten's own flags, through a generated Ninja
# file. SDL2 gets the configuration it ships for Emscripten, less what a page
# that draws into a software surface never uses: threads, OpenGL and its
# renderers, YUV, shared objects, the disk and dummy audio drivers.
set -euo pipefail

if [ $# -ne 1 ] || [ "${1#-}" != "$1" ]; then
    echo "usage: $0 CACHE_DIR" >&2
    exit 2
fi
cache=$(mkdir -p "$1" && cd "$1" && pwd)
script_hash=$(sha256sum "$0" | cut -c1-16)

# --- Host tools -------------------------------------------------------------
# dpkg-dev unpacks the source packages with Debian's patches applied.
host_packages="emscripten chromium ninja-build dpkg-dev"
# shellcheck source=scripts/setup.sh
. "$(dirname "$0")/setup.sh"
# shellcheck disable=SC2086
install_packages $host_packages
# Debian's node does not search Debian's own module folder, where
# Emscripten's JavaScript tools find their modules.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# --- Source packages --------------------------------------------------------
source_packages="zlib libpng1.6 libsdl2 libsdl2-image"
sources="$cache/sources"
apt_dir="$cache/apt"
mkdir -p "$sources"

# newest_dsc NAME: the newest .dsc of a source package in the cache, or nothing.
newest_dsc() {
    find "$sources" -maxdepth 1 -name "$1_*.dsc" -printf '%f\n' | sort -V | tail -n 1
}

wanted=""
for package in $source_packages; do
    [ -n "$(newest_dsc "$package")" ] || wanted="$wanted $package"
done
if [ -n "$wanted" ]; then
    mkdir -p "$apt_dir/sources" "$apt_dir/lists/partial" "$apt_dir/archives/partial"
    # Debian's main archive only: its security archive serves no sources here.
    cat >"$apt_dir/sources/debian-src.sources" <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    apt_options=(
        -o Dir::Etc::SourceList=/dev/null
        -o Dir::Etc::SourceParts="$apt_dir/sources"
        -o Dir::State::Lists="$apt_dir/lists"
        -o Dir::Cache="$apt_dir"
        -o Debug::NoLocking=true
    )
    # apt drops to its own user for downloads when it can; the cache is ours.
    [ "$(id -u)" -eq 0 ] && apt_options+=(-o APT::Sandbox::User=root)
    echo "Fetching Debian's sources:$wanted"
    if ! compgen -G "$apt_dir/lists/*_Sources*" >/dev/null; then
        apt-get "${apt_options[@]}" -qq update
    fi
    read -r -a wanted_list <<<"$wanted"
    download() { (cd "$sources" && apt-get "${apt_options[@]}" -qq source --download-only "${wanted_list[@]}"); }
    # Lists kept from an earlier run may name versions gone from the archive.
    download || { apt-get "${apt_options[@]}" -qq update && download; }
fi

# --- Building ---------------------------------------------------------------
prefix="$cache/prefix"
mkdir -p "$prefix/include/SDL2" "$prefix/lib" "$prefix/stamps"
opt_flags="-O2 -g0"
llvm_root=""
em_cflags=()
# Asks Emscripten for its compiler and flags, once, when something is built.
find_toolchain() {
    [ -n "$llvm_root" ] && return
    llvm_root=$(em-config LLVM_ROOT)
    # Its own SDL 1.3 headers are left out: SDL2's must be the only SDL the
    # libraries see.
    local given i
    read -r -a given <<<"$(emcc --cflags)"
    for ((i = 0; i < ${#given[@]}; ++i)); do
        if [ "${given[i]}" = -Xclang ] && [ "${given[i + 1]:-}" = -iwithsysroot/include/SDL ]; then
            i=$((i + 1))
            continue
        fi
        em_cflags+=("${given[i]}")
    done
}

# dsc_version NAME: the version of the cached source package, epoch dropped.
dsc_version() {
    local dsc
    dsc=$(newest_dsc "$1")
    [ -n "$dsc" ] || { echo "$0: no source package of $1 in $sources" >&2; exit 1; }
    dsc=${dsc#"$1"_}
    echo "${dsc%.dsc}"
}

# unpack NAME: a fresh tree of the source package, Debian's patches applied;
# prints its path.
unpack() {
    local name=$1 version tree
    version=$(dsc_version "$name")
    tree="$cache/src/$name"
    rm -rf "$tree"
    mkdir -p "$cache/src"
    dpkg-source --no-check -x "$sources/${name}_$version.dsc" "$tree" >/dev/null
    echo "$tree"
}

# compile LIB TREE FLAGS SOURCES...: compiles the sources (relative to TREE)
# in parallel and archives them into prefix/lib/libLIB.a.
compile() {
    local lib=$1 tree=$2 flags=$3 build="$cache/build/$1"
    shift 3
    find_toolchain
    rm -rf "$build"
    mkdir -p "$build"
    {
        echo "cflags = ${em_cflags[*]} $opt_flags $flags"
        echo "rule cc"
        echo "  command = $llvm_root/clang \$cflags -MD -MF \$out.d -c \$in -o \$out"
        echo "  depfile = \$out.d"
        echo "  deps = gcc"
        echo "  description = CC \$in"
        echo "rule ar"
        echo "  command = rm -f \$out && $llvm_root/llvm-ar crs \$out \$in"
        local objects="" source object
        for source in "$@"; do
            object="obj/${source//\//_}.o"
            echo "build $object: cc $tree/$source"
            objects="$objects $object"
        done
        echo "build $prefix/lib/lib$lib.a: ar$objects"
    } >"$build/build.ninja"
    # One compiler a core: the machine is shared.
    ninja -C "$build" -j "$(nproc)" --quiet
}

# up_to_date LIB KEY: whether LIB was built from exactly KEY.
up_to_date() {
    [ -f "$prefix/stamps/$1" ] && [ "$(cat "$prefix/stamps/$1")" = "$2" ]
}

# The sources of each library that the browser build compiles: what the page
# uses, and whatever that calls.
zlib_sources="adler32.c compress.c crc32.c deflate.c gzclose.c gzlib.c gzread.c gzwrite.c
    infback.c inffast.c inflate.c inftrees.c trees.c uncompr.c zutil.c"
png_sources="png.c pngerror.c pngget.c pngmem.c pngpread.c pngread.c pngrio.c pngrtran.c
    pngrutil.c pngset.c pngtrans.c pngwio.c pngwrite.c pngwtran.c pngwutil.c"
sdl_source_dirs="src src/atomic src/cpuinfo src/events src/file src/filesystem/emscripten
    src/haptic src/haptic/dummy src/joystick src/joystick/emscripten src/loadso/dummy
    src/locale src/locale/emscripten src/misc src/misc/emscripten src/power
    src/power/emscripten src/render src/sensor src/sensor/dummy src/stdlib src/thread
    src/thread/generic src/timer src/timer/unix src/video src/video/emscripten
    src/video/yuv2rgb src/audio/emscripten"
sdl_audio_sources="src/audio/SDL_audio.c src/audio/SDL_audiocvt.c src/audio/SDL_audiotypecvt.c
    src/audio/SDL_mixer.c src/audio/SDL_wave.c"
# SDL_image's loaders compile to stubs unless enabled; the stubs are still
# what its format table links to.
image_sources="IMG.c IMG_avif.c IMG_bmp.c IMG_gif.c IMG_jpg.c IMG_jxl.c IMG_lbm.c IMG_pcx.c
    IMG_png.c IMG_pnm.c IMG_qoi.c IMG_svg.c IMG_tga.c IMG_tif.c IMG_webp.c IMG_xcf.c
    IMG_xpm.c IMG_xv.c"

# SDL2's configuration: the one it ships for Emscripten, narrowed.
sdl_config() {
    cat <<'EOF'
/* Made by Gyrotube's scripts/web-deps.sh: SDL2's configuration for
   Emscripten, less what a page drawing into a software surface never uses. */
#ifndef SDL_config_h_
#define SDL_config_h_

#include "SDL_platform.h"
#include "SDL_config_emscripten.h"

#undef SDL_AUDIO_DRIVER_DISK
#undef SDL_AUDIO_DRIVER_DUMMY
#undef SDL_LOADSO_DLOPEN
#define SDL_LOADSO_DISABLED 1
#undef SDL_VIDEO_RENDER_OGL_ES2
#undef SDL_VIDEO_OPENGL_ES2
#undef SDL_VIDEO_OPENGL_EGL
#define SDL_RENDER_DISABLED 1
#define SDL_VIDEO_RENDER_SW 0
#define SDL_HAVE_YUV 0

#endif /* SDL_config_h_ */
EOF
}

# pc NAME VERSION REQUIRES CFLAGS LIBS: a pkg-config file for a library in
# the prefix, found from the file's own place (the cache may be moved).
pc() {
    mkdir -p "$prefix/lib/pkgconfig"
    cat >"$prefix/lib/pkgconfig/$1.pc" <<EOF
prefix=\${pcfiledir}/../..
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: $1
Description: $1 for Emscripten, built by Gyrotube's scripts/web-deps.sh
Version: $2
Requires: $3
Cflags: $4
Libs: -L\${libdir} $5
EOF
}

# upstream_version NAME: the upstream part of a source package's version.
upstream_version() {
    dsc_version "$1" | sed 's/[+.]dfsg.*//; s/-[^-]*$//'
}

build_started=$(date +%s)
built=""
zlib_key="zlib $(dsc_version zlib) $opt_flags $script_hash"
if ! up_to_date zlib "$zlib_key"; then
    tree=$(unpack zlib)
    # shellcheck disable=SC2086
    compile z "$tree" "-DHAVE_UNISTD_H -DHAVE_STDARG_H" $zlib_sources
    cp "$tree/zlib.h" "$tree/zconf.h" "$prefix/include/"
    pc zlib "$(upstream_version zlib)" "" "-I\${includedir}" -lz
    echo "$zlib_key" >"$prefix/stamps/zlib"
    built="$built zlib"
fi

png_key="libpng $(dsc_version libpng1.6) / $zlib_key"
if ! up_to_date libpng "$png_key"; then
    tree=$(unpack libpng1.6)
    cp "$tree/scripts/pnglibconf.h.prebuilt" "$tree/pnglibconf.h"
    # shellcheck disable=SC2086
    compile png16 "$tree" "-I$prefix/include" $png_sources
    cp "$tree/png.h" "$tree/pngconf.h" "$tree/pnglibconf.h" "$prefix/include/"
    ln -sf libpng16.a "$prefix/lib/libpng.a"
    pc libpng16 "$(upstream_version libpng1.6)" zlib "-I\${includedir}" -lpng16
    echo "$png_key" >"$prefix/stamps/libpng"
    built="$built libpng"
fi

sdl_key="SDL2 $(dsc_version libsdl2) $opt_flags $script_hash"
if ! up_to_date SDL2 "$sdl_key"; then
    tree=$(unpack libsdl2)
    rm -f "$prefix/include/SDL2/"*.h
    cp "$tree/include/"*.h "$prefix/include/SDL2/"
    sdl_config >"$prefix/include/SDL2/SDL_config.h"
    # SDL2's audio calls two of Emscripten's JavaScript functions that
    # Emscripten does not link in by itself. Named in a file: a '$' on a
    # command line does not survive CMake's and Ninja's quoting.
    echo "['\$autoResumeAudioContext','\$dynCall']" >"$prefix/lib/SDL2-library-funcs.txt"
    pc sdl2 "$(upstream_version libsdl2)" "" "-I\${includedir}/SDL2" \
        "-lSDL2 -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@\${libdir}/SDL2-library-funcs.txt"
    sdl_sources=""
    for dir in $sdl_source_dirs; do
        for source in "$tree/$dir"/*.c; do
            sdl_sources="$sdl_sources ${source#"$tree"/}"
        done
    done
    # shellcheck disable=SC2086
    compile SDL2 "$tree" "-I$prefix/include/SDL2 -I$tree/src" \
        $sdl_sources $sdl_audio_sources
    echo "$sdl_key" >"$prefix/stamps/SDL2"
    built="$built SDL2"
fi

image_key="SDL2_image $(dsc_version libsdl2-image) / $png_key / $sdl_key"
if ! up_to_date SDL2_image "$image_key"; then
    tree=$(unpack libsdl2-image)
    # shellcheck disable=SC2086
    compile SDL2_image "$tree" "-I$prefix/include -I$prefix/include/SDL2 -DLOAD_PNG -DLOAD_BMP \
        -DSDL_IMAGE_SAVE_PNG=0 -DSDL_IMAGE_SAVE_JPG=0" \
        $image_sources
    cp "$tree/SDL_image.h" "$prefix/include/SDL2/"
    pc SDL2_image "$(upstream_version libsdl2-image)" "sdl2 libpng16" "-I\${includedir}/SDL2" -lSDL2_image
    echo "$image_key" >"$prefix/stamps/SDL2_image"
    built="$built SDL2_image"
fi

rm -rf "$cache/src" "$cache/build"
if [ -n "$built" ]; then
    echo "Built:$built in $(($(date +%s) - build_started)) s, into $prefix"
else
    echo "Web libraries up to date in $prefix"
fi
