#!/usr/bin/env bash
# The console package: its file list, and its launcher starting the game from
# the package's own folder, under qemu-user.
#   package_test.sh BIN_DIR ARCHIVE desktop|console
# BIN_DIR is the build's game folder, the source of data/ and levels/;
# GYROTUBE_QEMU and GYROTUBE_SYSROOT: the emulator and the build's sysroot.
# Without binfmt_misc the launcher cannot exec an ARM program itself, so the
# unpacked game is moved aside and a two-line stand-in runs it in the emulator
# under the game's own name.
. "$(dirname "$0")/../lib/common.sh"
archive=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
variant=$3
qemu=${GYROTUBE_QEMU:?the emulator}
sysroot=${GYROTUBE_SYSROOT:?the sysroot}

# The file list: the game, its launcher and icon, data/ and levels/ exactly
# as built, and nothing else (no checker, no tools, no best times).
expected=$( (cd "$GAME_DIR" && find data levels -type f ! -name '*.hi'; printf '%s\n' gyrotube gyrotube.gpe gyrotube.png) |
    sed 's|^|gyrotube/|' | sort)
actual=$(cmake -E tar tf "$archive" | grep -v '/$' | sort)
[ "$actual" = "$expected" ] || fail "file list differs: $(diff <(echo "$expected") <(echo "$actual") | grep '^[<>]')"

mkdir -p "$WORK/unpacked"
(cd "$WORK/unpacked" && cmake -E tar xf "$archive")
package="$WORK/unpacked/gyrotube"
[ -x "$package/gyrotube.gpe" ] || fail "the launcher is not executable"
[ -x "$package/gyrotube" ] || fail "the game is not executable"
# ELF, 32-bit, little-endian, machine 40 (ARM).
[ "$(od -An -tx1 -N6 "$package/gyrotube" | tr -d ' ')" = 7f454c460101 ] &&
    [ "$(od -An -tu2 -j18 -N2 "$package/gyrotube" | tr -d ' ')" = 40 ] || fail "the game is not a 32-bit ARM program"
# The menu shows a 32x32 PNG named like the launcher.
read -r width height <<<"$(od -An -tu1 -j16 -N8 "$package/gyrotube.png" | awk '{print $3 * 256 + $4, $7 * 256 + $8}')"
[ "$(head -c 8 "$package/gyrotube.png" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] || fail "the icon is not a PNG"
[ "$width x $height" = "32 x 32" ] || fail "the icon is $width x $height"

# stand_in ROOT [QEMU OPTIONS]: the game's stand-in notes the folder it was
# started in and runs the game with ROOT as the emulated machine's root for
# libraries and files.
mv "$package/gyrotube" "$package/gyrotube.arm"
stand_in() {
    local root=$1
    shift
    printf '#!/bin/sh\npwd -P >"$0.folder"\nexec "%s" -L "%s" %s -0 "$0" "${0%%/*}/gyrotube.arm" "$@"\n' \
        "$qemu" "$root" "$*" >"$package/gyrotube"
    chmod +x "$package/gyrotube"
}
stand_in "$sysroot"

# launch LOG: the launcher, started from another folder as the menu would,
# headless; sets GAME_PID. Standard error goes to LOG.err.
launch() {
    OUT="$WORK/$1"
    ERR="$WORK/$1.err"
    rm -f "$package/gyrotube.folder"
    (cd / && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy XDG_DATA_HOME="$WORK/home" \
        exec env --default-signal=INT "$package/gyrotube.gpe" >"$OUT" 2>"$ERR") &
    GAME_PID=$!
    PIDS+=($GAME_PID)
}

if [ "$variant" = console ]; then
    # The console build opens the hardware register window first; this
    # machine has none, so it stops there (and tries the menu program).
    launch console.out
    wait_exit $GAME_PID 60
    [ "$STATUS" -eq 1 ] || fail "console build without /dev/mem: exit status $STATUS, expected 1"
    grep -q '^Open /dev/mem: ' "$ERR" || fail "console build without /dev/mem: no perror line: $(cat "$ERR")"

    # With a stand-in /dev/mem (a sparse file past the window) in the emulated
    # root: the window is mapped at physical 0xC0000000 (page 0xC0000), the
    # missing joystick is fatal, and the exit chain unmaps the window, goes
    # to the menu's folder and starts the menu program, last.
    root="$WORK/root"
    mkdir -p "$root/dev" "$root/usr"
    ln -s "$sysroot/lib" "$root/lib"
    for dir in "$sysroot"/usr/*; do ln -s "$dir" "$root/usr/"; done
    truncate -s $((0xC0000000 + 0x10000)) "$root/dev/mem"
    stand_in "$root" -d strace -D "$WORK/calls"
    launch console-mem.out
    wait_exit $GAME_PID 60
    [ "$STATUS" -eq 1 ] || fail "console build: exit status $STATUS, expected 1"
    [ "$(wc -l <"$ERR")" -eq 1 ] && grep -q '^[^:]*gyrotube:src/main:220: There are 0 joysticks available' "$ERR" ||
        fail "console build: not one fatal line at src/main:220: $(cat "$ERR")"
    window=$(sed -n 's/.*mmap2(NULL,65536,PROT_READ|PROT_WRITE,MAP_SHARED,[0-9]*,0xc0000) = \(0x[0-9a-f]*\)$/\1/p' "$WORK/calls")
    [ -n "$window" ] || fail "console build: the register window is not mapped at 0xC0000000: $(grep -A1 /dev/mem "$WORK/calls")"
    # The last calls, without the process id and the emulator's errno text.
    last=$(sed 's/^[0-9]* //; s/ = -1 errno=.*//' "$WORK/calls" | grep -v '^ *$' | tail -n 4)
    expected=$(printf '%s\n' "munmap($window,65536) = 0" 'chdir("/usr/gp2x")' \
        'execve("/usr/gp2x/gp2xmenu",{"/usr/gp2x/gp2xmenu",NULL})' 'exit_group(1)')
    [ "$last" = "$expected" ] || fail "console build: the exit chain does not end as expected: $last"
    finish
fi

# The whole exit chain on SIGINT, the game started from the package's folder.
launch sigint.out
wait_for_line "$OUT" "Using high score file:" 60
kill -INT $GAME_PID
wait_exit $GAME_PID 60
[ "$STATUS" -eq 0 ] || fail "SIGINT: exit status $STATUS"
expect_order "$OUT" "Loading sprites: data/splash.png" "Loading level set: levels/default.txt" \
    "Free textures:" "Free level maps:" "Free level set." "Free samples:" "Free sprites:"
[ -s "$ERR" ] && fail "SIGINT: unexpected standard error: $(cat "$ERR")"
[ "$(cat "$package/gyrotube.folder")" = "$(cd "$package" && pwd -P)" ] ||
    fail "the launcher started the game in $(cat "$package/gyrotube.folder")"

# A fatal error: one line at src/video 114 naming the missing picture, status 1.
rm "$package/data/font.png"
launch fatal.out
wait_exit $GAME_PID 60
[ "$STATUS" -eq 1 ] || fail "without the font: exit status $STATUS, expected 1"
[ "$(wc -l <"$ERR")" -eq 1 ] && grep -q "^[^:]*gyrotube:src/video:114: .*/data/font.png" "$ERR" ||
    fail "without the font: not one fatal line at src/video:114: $(cat "$ERR")"
expect_order "$OUT" "Loading sprites: data/font.png" "Free sprites:"

finish
