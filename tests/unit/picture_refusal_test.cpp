// Pictures the game refuses at once: PNGs whose chunks run past the end of
// the file or are otherwise malformed, PNGs whose header declares more pixels
// than a map or a texture may have, and paths that are no regular file. Each
// stops the game with one line naming the file and the reason, no library
// warning, and no system error text that is not the cause.
#include "fixtures.h"
#include "tunnel.h"
#include "video.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using ::testing::ExitedWithCode;
using ::testing::MatchesRegex;

const std::string SIGNATURE("\x89PNG\r\n\x1a\n", 8);
constexpr std::size_t AFTER_HEADER = 33;  // the signature and the header chunk

std::string be32(std::uint32_t v) {
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// A chunk with its length and a right checksum.
std::string chunk(const std::string& name, const std::string& data) {
    const std::string typed = name + data;
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()));
    return be32(static_cast<std::uint32_t>(data.size())) + typed + be32(static_cast<std::uint32_t>(crc));
}

std::string header(std::uint32_t w, std::uint32_t h, int depth, int colour_type) {
    return chunk("IHDR", be32(w) + be32(h) + std::string{char(depth), char(colour_type), 0, 0, 0});
}

std::string deflated(const std::string& raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(raw.data()),
              static_cast<uLong>(raw.size()), 9);
    out.resize(size);
    return out;
}

// A sound 8-bit grey PNG of w x h, every pixel white: each row its filter
// byte and w samples.
std::string grey_png(std::uint32_t w, std::uint32_t h) {
    std::string raw;
    for (std::uint32_t y = 0; y < h; ++y) raw += '\0' + std::string(w, '\xff');
    return SIGNATURE + header(w, h, 8, PNG_COLOR_TYPE_GRAY) + chunk("IDAT", deflated(raw)) + chunk("IEND", "");
}

// The picture of 69 bytes whose header declares 16383x65535 RGBA with twelve
// bytes of image data behind it.
std::string bomb() {
    return SIGNATURE + header(16383, 65535, 8, PNG_COLOR_TYPE_RGB_ALPHA) +
           chunk("IDAT", deflated(std::string(4, '\0'))) + chunk("IEND", "");
}

// text as a regular expression that matches just itself.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) out += '\\';
        out += c;
    }
    return out;
}

// Standard output joins standard error, so that the whole of what the game
// prints can be matched: the loading line, then the one fatal line.
void merge_output() {
    std::fflush(stdout);
    dup2(STDERR_FILENO, STDOUT_FILENO);
}

// What the game prints when it loads path as a map (or as a texture) and
// stops at where (for example "src/tunnel:106") with message: nothing else,
// no library warning and no system error after the message.
std::string only_fatal(const char* loading, const std::string& path, const char* where, const std::string& message) {
    return escaped(std::string(loading) + path + "\n" + program_invocation_name + ":" + where + ": " + message) +
           "\n(Free [a-z ]+:\n(\t[^\n]*\n)*)*";
}

void expect_map_refused(const std::string& path, const char* where, const std::string& message) {
    EXPECT_EXIT(
        {
            merge_output();
            errno = ENOENT;  // what an earlier call may leave
            tunnel_load_level_map(path.c_str());
        },
        ExitedWithCode(1), MatchesRegex(only_fatal("Loading level map: ", path, where, message)));
}

void expect_texture_refused(const std::string& path, const std::string& message) {
    EXPECT_EXIT(
        {
            merge_output();
            errno = ENOENT;
            if (!video_init(0)) std::abort();
            video_load_texture(path.c_str());
        },
        ExitedWithCode(1), MatchesRegex(".*" + only_fatal("Loading texture: ", path, "src/video:114", message)));
}

struct Damage {
    const char* name;
    std::string file;
    std::string reason;  // after "<path> is damaged: "
};

std::vector<Damage> damages() {
    const std::string sound = grey_png(32, 4);
    const std::string head = sound.substr(0, AFTER_HEADER);
    std::vector<Damage> table;
    // Each chunk, declaring far more bytes than the file holds, right after
    // the header, as a file cut short there would.
    for (const char* name : {"bKGD", "cHRM", "gAMA", "hIST", "iCCP", "iTXt", "pHYs", "sBIT", "sPLT", "sRGB", "tEXt",
                             "tIME", "zTXt", "oFFs", "eXIf", "tRNS", "PLTE", "IDAT", "IEND", "zzZz"}) {
        for (const std::uint32_t length : {std::uint32_t{5}, std::uint32_t{1000000}, std::uint32_t{0x7FFFFFFF}}) {
            table.push_back({name, head + be32(length) + name + "abcd",
                             "chunk " + std::string(name) + " at byte 33 declares " + std::to_string(length) +
                                 " bytes, but the file ends 4 bytes later"});
        }
    }
    const std::size_t idat = sound.find("IDAT") - 4;
    table.push_back({"cut inside the image data", sound.substr(0, idat + 12),
                     "chunk IDAT at byte 33 declares " + std::to_string(sound.size() - idat - 24) +
                         " bytes, but the file ends 4 bytes later"});
    table.push_back({"no closing chunk", sound.substr(0, sound.size() - 12),
                     "it ends at byte " + std::to_string(sound.size() - 12) + " without its closing chunk (IEND)"});
    table.push_back({"cut inside a chunk's header", sound.substr(0, sound.size() - 6),
                     "it ends at byte " + std::to_string(sound.size() - 6) + " without its closing chunk (IEND)"});
    table.push_back({"impossible length", head + be32(0x80000000u) + "tEXt",
                     "chunk tEXt at byte 33 declares an impossible length (2147483648)"});
    table.push_back({"nameless chunk", head + chunk(std::string("t\0Xt", 4), "") + sound.substr(AFTER_HEADER),
                     "the chunk at byte 33 has no valid name"});
    table.push_back({"no header first", SIGNATURE + chunk("gAMA", "abcd") + sound.substr(8),
                     "its first chunk is gAMA, not the header (IHDR)"});
    table.push_back({"a second header", head + sound.substr(8, 25) + sound.substr(AFTER_HEADER),
                     "chunk IHDR at byte 33 is a second header"});
    table.push_back({"short header", SIGNATURE + chunk("IHDR", "abc") + sound.substr(AFTER_HEADER),
                     "chunk IHDR at byte 8 has 3 bytes, not 13"});
    table.push_back({"no image data", head + chunk("IEND", ""), "it has no image data (IDAT) before its closing chunk"});
    table.push_back({"colour type PNG lacks", SIGNATURE + header(32, 4, 8, 5) + sound.substr(AFTER_HEADER),
                     "its header declares colour type 5 at 8 bits, which PNG does not have"});
    table.push_back({"bit depth PNG lacks", SIGNATURE + header(32, 4, 4, PNG_COLOR_TYPE_RGB) + sound.substr(AFTER_HEADER),
                     "its header declares colour type 2 at 4 bits, which PNG does not have"});
    table.push_back({"no width", SIGNATURE + header(0, 4, 8, 0) + sound.substr(AFTER_HEADER),
                     "its header declares an impossible size (0x4)"});
    // The structure is sound, the data is not: the library's own reason.
    std::string garbled = sound;
    garbled[idat + 8] = '\0';
    table.push_back({"garbled image data", garbled, "IDAT: incorrect header check"});
    std::string checksum = sound;
    checksum[sound.size() - 13] ^= 1;
    table.push_back({"image data checksum", checksum, "IDAT: CRC error"});
    table.push_back({"image data too short for the pixels",
                     SIGNATURE + header(32, 65535, 8, PNG_COLOR_TYPE_GRAY) + chunk("IDAT", deflated(std::string(16, '\0'))) +
                         chunk("IEND", ""),
                     "its image data (" + std::to_string(deflated(std::string(16, '\0')).size()) +
                         " bytes) is too short to hold the 32x65535 pixels its header declares"});
    return table;
}

TEST(PictureRefusals, DamagedPngsStopTheGameAtOnceWithTheFileAndTheReason) {
    fixture::TempDir dir;
    int n = 0;
    for (const Damage& d : damages()) {
        SCOPED_TRACE(d.name);
        const std::string path = dir.file("damaged" + std::to_string(n++) + ".png");
        fixture::write_file(path, d.file);
        expect_map_refused(path, "src/tunnel:106", path + " is damaged: " + d.reason);
        expect_texture_refused(path, path + " is damaged: " + d.reason);
    }
}

TEST(PictureRefusals, SizesAreJudgedFromTheHeaderBeforeDecoding) {
    fixture::TempDir dir;
    const std::string bomb_path = dir.file("bomb.png");
    fixture::write_file(bomb_path, bomb());
    ASSERT_EQ(bomb().size(), 69u);
    // A map of another width whose image data is garbage: its header alone
    // tells it is no map.
    std::string narrow = grey_png(33, 4);
    narrow[narrow.find("IDAT") + 4] = '\0';
    const std::string narrow_path = dir.file("narrow.png");
    fixture::write_file(narrow_path, narrow);
    const std::string width_text = "The width of an level map image must be exactly 32 pixels.";
    expect_map_refused(narrow_path, "src/tunnel:108", width_text);
    expect_map_refused(bomb_path, "src/tunnel:108", width_text);

    const std::string tall = dir.file("tall.png");
    fixture::write_file(tall, SIGNATURE + header(32, 65536, 1, PNG_COLOR_TYPE_GRAY) + chunk("IDAT", "x") + chunk("IEND", ""));
    expect_map_refused(tall, "src/tunnel:106", tall + " is 32x65536 pixels, more than the 65535 rows a map may have");

    expect_texture_refused(bomb_path, bomb_path +
                                          " is 16383x65535 pixels, more than the 16777216 (4096x4096) a texture or "
                                          "sprite sheet may have");
    // Other formats whose header says their size: an 18-byte TGA and a BMP
    // header declaring as much, and a TGA map of another width.
    const std::string tga_bomb = dir.file("bomb.tga");
    fixture::write_file(tga_bomb, std::string("\0\0\2\0\0\0\0\0\0\0\0\0\xff\x3f\xff\xff\x20\0", 18));
    expect_texture_refused(tga_bomb, tga_bomb +
                                         " is 16383x65535 pixels, more than the 16777216 (4096x4096) a texture or "
                                         "sprite sheet may have");
    const std::string bmp_bomb = dir.file("bomb.bmp");
    fixture::write_file(bmp_bomb, "BM" + std::string(8, '\0') + std::string("\x36\0\0\0\x28\0\0\0", 8) +
                                      std::string("\xff\x3f\0\0\xff\xff\0\0\1\0\x20\0", 12) + std::string(24, '\0'));
    expect_texture_refused(bmp_bomb, bmp_bomb +
                                         " is 16383x65535 pixels, more than the 16777216 (4096x4096) a texture or "
                                         "sprite sheet may have");
    const std::string tga_narrow = dir.file("narrow.tga");
    fixture::write_file(tga_narrow, std::string("\0\0\2\0\0\0\0\0\0\0\0\0\x21\0\x04\0\x18\0", 18));
    expect_map_refused(tga_narrow, "src/tunnel:108", width_text);

    // A sound picture, one row more than the limit.
    const std::string large = dir.file("large.png");
    fixture::write_file(large, grey_png(4096, 4097));
    expect_texture_refused(large, large + " is 4096x4097 pixels, more than the 16777216 (4096x4096) a texture or "
                                          "sprite sheet may have");
    const std::string wide = dir.file("wide.png");
    fixture::write_file(wide, grey_png(16384, 1));
    expect_texture_refused(wide, wide + " is 16384x1 pixels, wider than the 16383 a picture may be");
}

TEST(PictureRefusals, TheLargestPicturesWithinTheLimitsLoad) {
    ASSERT_NE(video_init(0), nullptr);
    fixture::TempDir dir;
    const std::string tall_map = dir.file("tall_map.png");
    fixture::write_file(tall_map, grey_png(32, 65535));
    EXPECT_EQ(tunnel_load_level_map(tall_map.c_str())->count, 65535);
    const std::string square = dir.file("square.png");
    fixture::write_file(square, grey_png(4096, 4096));
    EXPECT_EQ(video_load_texture(square.c_str())->texels[0], 0xFFFF);
    const std::string wide = dir.file("wide.png");
    fixture::write_file(wide, grey_png(16383, 1));
    EXPECT_EQ(video_load_texture(wide.c_str())->texels[0], 0xFFFF);
}

// A path that is no regular file is refused without waiting on it: a pipe
// with no writer would otherwise block the game for good.
TEST(PictureRefusals, APathThatIsNoRegularFileIsRefusedAtOnce) {
    fixture::TempDir dir;
    const std::string fifo = dir.file("fifo.png");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, dir.path(), std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        expect_map_refused(path, "src/tunnel:106", path + " is not a regular file");
        expect_texture_refused(path, path + " is not a regular file");
    }
}

// The system's error text follows only a failure of the system's: a missing
// file says why it cannot be opened; a file of no format the library knows
// says so and nothing more, whatever errno an earlier call left.
TEST(PictureRefusals, OnlyTheSystemsOwnFailuresCarryItsErrorText) {
    fixture::TempDir dir;
    const std::string missing = dir.file("missing.png");
    expect_map_refused(missing, "src/tunnel:106", "Couldn't open " + missing + ": No such file or directory");
    expect_texture_refused(missing, "Couldn't open " + missing + ": No such file or directory");
    const std::string junk = dir.file("junk.png");
    fixture::write_file(junk, "this is not a picture\n");
    expect_map_refused(junk, "src/tunnel:106", junk + ": Unsupported image format");
    expect_texture_refused(junk, junk + ": Unsupported image format");
}

}  // namespace
