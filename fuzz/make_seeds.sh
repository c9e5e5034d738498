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
# Hand-made PNGs (hex, with right checksums): every kind a level author may
# make that the game's own pictures lack: grey at 4, 8 and 16 bits with a
# transparent colour (one interlaced), a 2-bit palette with transparency,
# grey and alpha at 16 bits, 16-bit RGB interlaced among ancillary chunks.
png_seed() {
    local name=$1 hex
    shift
    hex=$(printf '%s' "$@")
    { printf '\x00'; printf '%b' "$(sed 's/../\\x&/g' <<<"$hex")"; } >"$out/picture/$name"
}
png_seed grey8_key \
    89504e470d0a1a0a0000000d4948445200000020000000030800000000d72952b00000000274524e5300c8e32c87ba00 \
    0000124944415478da63603871022f22244f580900abea32017277e5540000000049454e44ae426082
png_seed grey4_key_interlaced \
    89504e470d0a1a0a0000000d494844520000002000000003040000000165de8f270000000274524e5300087848450a00 \
    0000324944415478da63e0e060f0f161505ba7b68e412563cd031066100e9f7d1f84194c2bf77e0461062193b08a597b \
    ee7d80d10021bd177180b979f60000000049454e44ae426082
png_seed grey16_key \
    89504e470d0a1a0a0000000d494844520000002000000003100000000087b98ef300000002624b4744ffff14ab31cd00 \
    00000274524e53ffffc8b5dfc7000000134944415478da63a8ffffff3f259861c00d00009354a741e22d535300000000 \
    49454e44ae426082
png_seed palette2_trns \
    89504e470d0a1a0a0000000d49484452000000200000000302030000008f2ce5ff0000000c504c54457f7f7f0000c880 \
    0000000000e8ed94070000000474524e53ff0000ff40948fe6000000124944415478da63908602861c2860d808050059 \
    8b09c12b475c080000000049454e44ae426082
png_seed grey_alpha16 \
    89504e470d0a1a0a0000000d494844520000002000000003100400000008db19a4000000194944415478da63607ef1ff \
    ff1c070606101e0836c38877000021cf962e709036af0000000049454e44ae426082
png_seed rgb16_ancillary_interlaced \
    89504e470d0a1a0a0000000d49484452000000200000000310020000015ab776ee0000000467414d410000b18f0bfc61 \
    05000000206348524d0000000000000000000000000000000000000000000000000000000000000000a0e6b5a7000000 \
    017352474200aece1ce9000000097048597300000b1300000b1301009a9c1800000009744558745469746c65006d6170 \
    5a1392940000000774494d4507ea0c110d00005e86dcec000000127a5458744e6f74650000789c2bcacc4b0700044a01 \
    b186870623000001114944415478da2dd021ab8350008661dba2b6c5d96cc3b428a645b11805cba260591c188c8685c5 \
    0583cd222c5a04e3ca302e89d124fe827bbff7de8587c3e1e53b32c3e0e7e5f2c6b9e36c1c7c19f7f2c9f9cbd9302b79 \
    9c6460cb349125f70df76fee97e46f9d8359c9832f8f93f47219d832ee659ac81b7d49ffa46fe83bfa37fd977ea13776 \
    1f3db2cfa463c9532bcfa18c5679b9cbab2b0bfa077d4dffa21fe847fa997ea3ff7d40efec33e958f2d4ca7328a3555e \
    eef2eaca82fe415fd3bfe807fa917ea6dfdcff3f495fb6fb48b392fb4c1e7ce958f238c9532bbd5c9e4319d8325a65dc \
    cbcb5da689bcbaf2c67ec17ec9fe83fd27fb35fb0dfb2ff63bf607f6dfec8fec7fd99fd95fd8dfd8ff0179a9981d6c50 \
    71f40000000049454e44ae426082
# Damaged and oversized PNGs the reader refuses before decoding: the 69-byte
# picture whose header declares 16383x65535 RGBA; a map's header followed by
# each ancillary chunk declaring far more bytes than the file holds; the same
# map cut inside its image data, and without its closing chunk.
png_seed bomb_69 89504e470d0a1a0a0000000d4948445200003fff0000ffff080600000017acf520 \
    0000000c49444154780163606060000000040001e4948406 0000000049454e44ae426082
map=$(ls "$bin"/levels/*.png | head -n 1)
for chunk in bKGD cHRM gAMA hIST iCCP iTXt pHYs sBIT sPLT sRGB tEXt tIME zTXt IDAT; do
    { printf '\x00'; head -c 33 "$map"; printf '\x7f\xff\xff\xf0%sabcd' "$chunk"; } >"$out/picture/long_$chunk"
done
{ printf '\x00'; head -c 60 "$map"; } >"$out/picture/cut_in_data"
size=$(stat -c %s "$map")
{ printf '\x00'; head -c $((size - 12)) "$map"; } >"$out/picture/no_end"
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
