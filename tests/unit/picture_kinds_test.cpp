// Every kind of PNG a level author can make, built here: each colour type at
// each bit depth, with and without a transparent colour (tRNS), interlaced
// or not, with an ancillary chunk whose checksum is wrong. The game's map and
// picture loaders must read the colours the file stores: a map tile is floor
// when the stored red, green or blue has its top bit set, whatever alpha or
// the transparent colour say; a picture shows the stored colours.
#include "fixtures.h"
#include "tunnel.h"
#include "video.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int MAP_WIDTH = 32;
constexpr int MAP_HEIGHT = 9;  // odd, so that interlacing leaves partial blocks

struct Rgb8 {
    int r, g, b;
};

// One pixel as the file stores it: its samples (as many as the colour type
// has channels, or a palette index), and the 8-bit colour it stands for.
struct Stored {
    std::vector<int> samples;
    Rgb8 colour;
    bool floor() const { return ((colour.r | colour.g | colour.b) & 0x80) != 0; }
};

// What a transparent colour (tRNS) marks.
enum Key { NO_KEY, KEY_ON_FLOOR, KEY_ON_GAP };

struct Kind {
    int colour_type;
    int depth;
};

const Kind KINDS[] = {
    {PNG_COLOR_TYPE_GRAY, 1},      {PNG_COLOR_TYPE_GRAY, 2},     {PNG_COLOR_TYPE_GRAY, 4},
    {PNG_COLOR_TYPE_GRAY, 8},      {PNG_COLOR_TYPE_GRAY, 16},    {PNG_COLOR_TYPE_PALETTE, 1},
    {PNG_COLOR_TYPE_PALETTE, 2},   {PNG_COLOR_TYPE_PALETTE, 4},  {PNG_COLOR_TYPE_PALETTE, 8},
    {PNG_COLOR_TYPE_RGB, 8},       {PNG_COLOR_TYPE_RGB, 16},     {PNG_COLOR_TYPE_GRAY_ALPHA, 8},
    {PNG_COLOR_TYPE_GRAY_ALPHA, 16}, {PNG_COLOR_TYPE_RGB_ALPHA, 8}, {PNG_COLOR_TYPE_RGB_ALPHA, 16},
};

bool has_alpha(int colour_type) { return (colour_type & PNG_COLOR_MASK_ALPHA) != 0; }
bool is_grey(int colour_type) { return !(colour_type & PNG_COLOR_MASK_COLOR); }

// A grey sample widened to 8 bits as PNG defines it: low depths scaled to
// 0..255, 16 bits cut to their high byte.
int grey8(int v, int depth) { return depth == 16 ? v >> 8 : v * 255 / ((1 << depth) - 1); }

// Sample values on both sides of the floor threshold.
std::vector<int> levels(int depth) {
    if (depth < 8) {
        std::vector<int> all;
        for (int v = 0; v < (1 << depth); ++v) all.push_back(v);
        return all;
    }
    if (depth == 8) return {0, 1, 100, 127, 128, 200, 254, 255};
    return {0, 255, 256, 32767, 32768, 51400, 65280, 65535};
}

// The colours of a palette of 2^depth entries at most: a gap and a floor
// first, so that even 1-bit pictures have both.
const Rgb8 PALETTE_COLOURS[] = {{127, 127, 127}, {0, 0, 200}, {128, 0, 0}, {0, 0, 0},   {0, 128, 0},
                                {1, 127, 64},    {255, 255, 255}, {127, 0, 0}, {200, 10, 10}, {0, 0, 128}};

// The pixels a picture of this kind cycles through.
std::vector<Stored> pixel_set(const Kind& kind) {
    std::vector<Stored> set;
    if (kind.colour_type == PNG_COLOR_TYPE_PALETTE) {
        const int entries = std::min<int>(1 << kind.depth, sizeof PALETTE_COLOURS / sizeof PALETTE_COLOURS[0]);
        for (int i = 0; i < entries; ++i) set.push_back({{i}, PALETTE_COLOURS[i]});
        return set;
    }
    const std::vector<int> values = levels(kind.depth);
    for (int v : values) {
        const int c = grey8(v, kind.depth);
        if (is_grey(kind.colour_type)) {
            set.push_back({{v}, {c, c, c}});
        } else {
            // One channel at a time, the others dark.
            set.push_back({{v, 0, 0}, {c, 0, 0}});
            set.push_back({{0, v, 0}, {0, c, 0}});
            set.push_back({{0, 0, v}, {0, 0, c}});
        }
    }
    if (has_alpha(kind.colour_type)) {
        // Alpha says the opposite of the colour: clear on floor, opaque on gaps.
        const int opaque = (1 << kind.depth) - 1;
        for (Stored& s : set) s.samples.push_back(s.floor() ? 0 : opaque);
    }
    return set;
}

int pixel_index(int x, int y, std::size_t count) { return static_cast<int>((x + 5 * y) % count); }

void write_to_string(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// Packs one row of samples at depth bits each, most significant first.
std::vector<png_byte> pack_row(const std::vector<int>& samples, int depth) {
    std::vector<png_byte> row;
    if (depth == 16) {
        for (int s : samples) row.insert(row.end(), {png_byte(s >> 8), png_byte(s)});
        return row;
    }
    row.assign((samples.size() * depth + 7) / 8, 0);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const std::size_t bit = i * depth;
        row[bit / 8] |= static_cast<png_byte>(samples[i] << (8 - depth - bit % 8));
    }
    return row;
}

// A PNG of the kind, MAP_WIDTH x MAP_HEIGHT, pixel (x, y) from set, with a
// tRNS chunk marking key (a grey or RGB key is one of set's colours), and a
// text chunk whose checksum is wrong before the image data.
std::string build_png(const Kind& kind, const std::vector<Stored>& set, Key key, bool interlaced) {
    std::string file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not write the picture";
        return "";
    }
    png_set_write_fn(png, &file, write_to_string, nullptr);
    png_set_IHDR(png, info, MAP_WIDTH, MAP_HEIGHT, kind.depth, kind.colour_type,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    std::vector<png_byte> alphas;
    if (kind.colour_type == PNG_COLOR_TYPE_PALETTE) {
        for (const Stored& s : set) {
            palette.push_back({png_byte(s.colour.r), png_byte(s.colour.g), png_byte(s.colour.b)});
            alphas.push_back((key == KEY_ON_FLOOR) == s.floor() ? 0 : 255);
        }
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    }
    png_color_16 keyed{};
    if (key != NO_KEY) {
        if (kind.colour_type == PNG_COLOR_TYPE_PALETTE) {
            png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
        } else {
            const Stored* marked = nullptr;
            for (const Stored& s : set) {
                if (s.floor() == (key == KEY_ON_FLOOR)) marked = &s;  // the last, the brightest of its kind
            }
            if (is_grey(kind.colour_type)) {
                keyed.gray = static_cast<png_uint_16>(marked->samples[0]);
            } else {
                keyed.red = static_cast<png_uint_16>(marked->samples[0]);
                keyed.green = static_cast<png_uint_16>(marked->samples[1]);
                keyed.blue = static_cast<png_uint_16>(marked->samples[2]);
            }
            png_set_tRNS(png, info, nullptr, 0, &keyed);
        }
    }
    png_write_info(png, info);

    std::vector<std::vector<png_byte>> rows;
    for (int y = 0; y < MAP_HEIGHT; ++y) {
        std::vector<int> samples;
        for (int x = 0; x < MAP_WIDTH; ++x) {
            const Stored& s = set[pixel_index(x, y, set.size())];
            samples.insert(samples.end(), s.samples.begin(), s.samples.end());
        }
        rows.push_back(pack_row(samples, kind.depth));
    }
    std::vector<png_bytep> pointers;
    for (auto& row : rows) pointers.push_back(row.data());
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);

    // A text chunk with a wrong checksum, after the header: an ancillary
    // chunk's damage changes no colour.
    const std::string text("\0\0\0\x05tEXtA\0bcd\xde\xad\xbe\xef", 17);
    return file.insert(33, text);
}

std::string kind_name(const Kind& kind, Key key, bool interlaced) {
    static const char* const TYPES[] = {"grey", "?", "rgb", "palette", "grey+alpha", "?", "rgba"};
    static const char* const KEYS[] = {"", " tRNS on floor", " tRNS on gap"};
    return std::string(TYPES[kind.colour_type]) + " " + std::to_string(kind.depth) + "-bit" + KEYS[key] +
           (interlaced ? " interlaced" : "");
}

struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

TEST(PictureKinds, MapsAndPicturesReadTheStoredColoursOfEveryKindOfPng) {
    ASSERT_NE(video_init(0), nullptr);
    fixture::TempDir dir;
    for (const Kind& kind : KINDS) {
        const std::vector<Stored> set = pixel_set(kind);
        for (const Key key : {NO_KEY, KEY_ON_FLOOR, KEY_ON_GAP}) {
            if (key != NO_KEY && has_alpha(kind.colour_type)) continue;  // PNG has no tRNS for them
            for (const bool interlaced : {false, true}) {
                const std::string name = kind_name(kind, key, interlaced);
                SCOPED_TRACE(name);
                const std::string path = dir.file(name + ".png");
                fixture::write_file(path, build_png(kind, set, key, interlaced));

                const LevelMap* map = tunnel_load_level_map(path.c_str());
                ASSERT_EQ(map->count, MAP_HEIGHT);
                for (int ring = 0; ring < MAP_HEIGHT; ++ring) {
                    const int y = MAP_HEIGHT - 1 - ring;
                    std::uint32_t want = 0;
                    for (int x = 0; x < MAP_WIDTH; ++x) {
                        if (set[pixel_index(x, y, set.size())].floor()) want |= 1u << x;
                    }
                    EXPECT_EQ(map->rings[ring], want) << "ring " << ring;
                }

                std::unique_ptr<SDL_Surface, SurfaceFree> picture(video_load_image(path.c_str(), 0, 0));
                ASSERT_TRUE(picture);
                int wrong = 0;
                for (int y = 0; y < MAP_HEIGHT; ++y) {
                    for (int x = 0; x < MAP_WIDTH; ++x) {
                        const Rgb8 c = set[pixel_index(x, y, set.size())].colour;
                        const Uint32 want = SDL_MapRGB(picture->format, Uint8(c.r), Uint8(c.g), Uint8(c.b));
                        const Uint32 got =
                            static_cast<const Uint16*>(picture->pixels)[y * picture->pitch / 2 + x];
                        if (got != want && ++wrong <= 3) {
                            ADD_FAILURE() << "pixel (" << x << "," << y << "): stored (" << c.r << "," << c.g << ","
                                          << c.b << ") shows as " << std::hex << got << ", want " << want;
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
