#!/usr/bin/env bash
# Makes the fuzzers' seed corpora from the built game's own files and a few
# small hand-made inputs: make_seeds.sh BIN_DIR CORPUS_DIR
set -euo pipefail
bin=$1
out=$2
rm -rf "$out"
mkdir -p "$out"/{level_set,best_times,sample,picture,replay,replay_file}

cp "$bin"/levels/*.txt "$out/level_set/"
printf 'A|b|c|d\r\nB|b|c|d\rC|b|c\n  comment|x\n\tD|e\n' >"$out/level_set/line_ends"
printf 'a|b|c|d\0x\nname|author only' >"$out/level_set/faults"

printf '\x03\x00\x00\x17\x70RUN\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x00A\x00C\x00' >"$out/best_times/three"
printf '\x00\xff\xff\xff\xff  !\x00\x00\x00\x01' >"$out/best_times/torn"

# Sample header: format (LE), channels, rate (LE), device choice; then bytes.
# Cut with head first: a tail that head stops reading may die of SIGPIPE.
wav_data() { head -c 556 "$1" | tail -c +45; }
printf '\x10\x80\x01\x22\x56\x00\x00\x00' >"$out/sample/s16_mono"
wav_data "$bin/data/engine.wav" >>"$out/sample/s16_mono"
printf '\x08\x00\x02\x44\xac\x00\x00\x05' >"$out/sample/u8_stereo"
wav_data "$bin/data/bell.wav" >>"$out/sample/u8_stereo"
printf '\x10\x90\x03\x40\x1f\x00\x00\x1a\x01\x02\x03\x04\x05\x06\x07' >"$out/sample/s16msb_three"

# Picture inputs: a decoder byte (0 PNG, 1 TGA), then the file.
n=0
for png in "$bin"/levels/*.png "$bin"/data/*.png; do
    [ "$(stat -c %s "$png")" -le 65536 ] || continue
    { printf '\x00'; cat "$png"; } >"$out/picture/png$n"
    n=$((n + 1))
done
printf '\x01\0\0\2\0\0\0\0\0\0\0\0\0\x20\0\2\0\x18\0' >"$out/picture/tga_32x2"
head -c 192 /dev/zero | tr '\0' '\377' >>"$out/picture/tga_32x2"
printf '\x01\0\0\2\0\0\0\0\0\0\0\0\0\x20\0\0\0\x18\0' >"$out/picture/tga_rowless"

# Replays: one from the title over two levels, one from a level's run-up.
printf 'gyrotube replay 1\nset levels/default.txt\nstart title\nlevel 1 best 0 map 0123456789abcdef\nlevel 2 best 2350 map fedcba9876543210\n00 1 40\n01 1 300\n09 2 7\n20 1 1\nend\n' >"$out/replay/title"
printf 'gyrotube replay 1\nset /tmp/my levels.txt\nstart level 3\nlevel 3 best 99999 map 0\n01 1 1000\nend\n' >"$out/replay/level"
printf 'gyrotube replay 2\nset /tmp/odd\\x0afolder\\\\x0a/set.txt\nstart level 1\nlevel 1 best 100 map 0123456789abcdef\n11 1 9\nend\n' >"$out/replay/escaped"

# The replay as the game opens it: a byte for how (0 a file, 1 a symlink to
# it, 2 with CRLF line ends, 3 a folder, 4 a FIFO; 5 to 9 the same, saved
# through a symlink), then the file.
for seed in "$out"/replay/*; do
    for how in 0 1 2 3 4 7; do
        { printf '%b' "\\x0$how"; cat "$seed"; } >"$out/replay_file/$(basename "$seed")-$how"
    done
done
