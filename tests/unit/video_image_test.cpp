// Pixel readers and writers, resampling and image loading.
//
// Resampled results are checked against a plain reference that computes each
// sample position from scratch (x * step) on the picture's own colours, and,
// for the sizes the game meets, against the footprint written out by hand.
#include "video.h"

#include "fixtures.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Channels are ints, so sums of up to four 255s stay exact before the shift.
struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << c.r << "," << c.g << "," << c.b << ")";
}

struct Picture {
    int w, h;
    std::vector<Rgb> pixels;
    // Row-major, with the index worked out in size_t.
    Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * w + x]; }
};

// Colours that differ from pixel to pixel in every channel, so a sample taken
// from the wrong place shows.
Picture noise_picture(int w, int h, unsigned seed = 1) {
    Picture p{w, h, {}};
    p.pixels.reserve(static_cast<std::size_t>(w) * h);
    // Different seeds give different starting states, hence different pictures.
    std::uint32_t state = seed * 2654435761u + 12345;
    for (int i = 0; i < w * h; ++i) {
        // A linear congruential step modulo 2^32; the top three bytes of each state become r, g
        // and b.
        state = state * 1664525u + 1013904223u;
        p.pixels.push_back({int(state >> 24), int((state >> 16) & 255), int((state >> 8) & 255)});
    }
    return p;
}

// Means shift rather than round: (255 + 0) >> 1 is 127.
Rgb mean2(Rgb a, Rgb b) { return {(a.r + b.r) >> 1, (a.g + b.g) >> 1, (a.b + b.b) >> 1}; }
Rgb mean4(Rgb a, Rgb b, Rgb c, Rgb d) {
    return {(a.r + b.r + c.r + d.r) >> 2, (a.g + b.g + c.g + d.g) >> 2, (a.b + b.b + c.b + d.b) >> 2};
}

// The designed sampling, position by position: 16.16 steps truncated, the
// second sample half a step on, a second sample outside the source replaced
// by the first.
Picture reference_resample(const Picture& src, int dw, int dh) {
    // Source side over destination side in 16.16 fixed point, truncated. 300 over 256 is exactly
    // 76800, while 100 over 30 loses its remainder (218453). The 64-bit type keeps x * step exact
    // for very wide sources.
    const std::int64_t xstep = (std::int64_t{src.w} << 16) / dw;
    const std::int64_t ystep = (std::int64_t{src.h} << 16) / dh;
    Picture out{dw, dh, {}};
    for (int y = 0; y < dh; ++y) {
        const std::int64_t fy = y * ystep;
        const int sy = int(fy >> 16);
        // The second sample sits half a step past the first. A 512 to 256 shrink has step 2.0,
        // giving 2x and 2x + 1; a 1024 to 256 shrink has step 4.0, giving 4x and 4x + 2.
        int sy2 = int((fy + ystep / 2) >> 16);
        // A second sample past the last row reuses the first one; columns are handled the same way
        // below.
        if (sy2 >= src.h) sy2 = sy;
        for (int x = 0; x < dw; ++x) {
            const std::int64_t fx = x * xstep;
            const int sx = int(fx >> 16);
            int sx2 = int((fx + xstep / 2) >> 16);
            if (sx2 >= src.w) sx2 = sx;
            Rgb c = src.at(sx, sy);
            // Only axes that shrink strictly are averaged: four samples when both shrink, two when
            // one does. An equal or enlarged axis takes the single sample, so 256x512 to 256x256
            // averages rows only.
            if (src.w > dw && src.h > dh) {
                c = mean4(c, src.at(sx, sy2), src.at(sx2, sy), src.at(sx2, sy2));
            } else if (src.w > dw) {
                c = mean2(c, src.at(sx2, sy));
            } else if (src.h > dh) {
                c = mean2(c, src.at(sx, sy2));
            }
            out.pixels.push_back(c);
        }
    }
    return out;
}

// Masks for 0x00RRGGBB in a 32-bit pixel.
constexpr Uint32 R888 = 0x00ff0000, G888 = 0x0000ff00, B888 = 0x000000ff;

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

SurfacePtr make_surface32(int w, int h) {
    return SurfacePtr(SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, R888, G888, B888, 0));
}

// Pixels are stored directly, not through the writers under test.
SurfacePtr surface_of(const Picture& p) {
    // Row starts follow the pitch, not w * 4.
    SurfacePtr s = make_surface32(p.w, p.h);
    for (int y = 0; y < p.h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < p.w; ++x) {
            const Rgb c = p.at(x, y);
            row[x] = Uint32(c.r) << 16 | Uint32(c.g) << 8 | Uint32(c.b);
        }
    }
    return s;
}

// The inverse of surface_of, read row by row through the pitch.
Picture picture_of32(SDL_Surface* s) {
    Picture p{s->w, s->h, {}};
    for (int y = 0; y < s->h; ++y) {
        auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            p.pixels.push_back({int(row[x] >> 16 & 255), int(row[x] >> 8 & 255), int(row[x] & 255)});
        }
    }
    return p;
}

// A drawing-format (RGB565) surface read back as the 8-bit channels that were
// packed into it, i.e. each channel truncated to its width.
Picture picture_of565(SDL_Surface* s) {
    Picture p{s->w, s->h, {}};
    for (int y = 0; y < s->h; ++y) {
        auto* row = reinterpret_cast<const Uint16*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            // The low bits come back zero: 0xFFFF reads as (248, 252, 248).
            p.pixels.push_back({(row[x] >> 11) << 3, ((row[x] >> 5) & 63) << 2, (row[x] & 31) << 3});
        }
    }
    return p;
}

Picture truncated565(Picture p) {
    // Keeps what RGB565 packing keeps of each channel, so a wanted picture compares equal with
    // picture_of565's result.
    for (Rgb& c : p.pixels) c = {c.r & 0xf8, c.g & 0xfc, c.b & 0xf8};
    return p;
}

void expect_same(const Picture& want, const Picture& got) {
    // Sizes are asserted first so the at() calls below stay inside both pictures.
    ASSERT_EQ(want.w, got.w);
    ASSERT_EQ(want.h, got.h);
    int wrong = 0;
    for (int y = 0; y < want.h; ++y) {
        for (int x = 0; x < want.w; ++x) {
            // Every differing pixel is counted and the first five are reported.
            if (!(want.at(x, y) == got.at(x, y)) && ++wrong <= 5) {
                ADD_FAILURE() << "pixel (" << x << "," << y << "): want " << want.at(x, y) << ", got "
                              << got.at(x, y);
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

std::vector<fixture::Rgba> rgba_of(const Picture& p) {
    std::vector<fixture::Rgba> out;
    // Alpha is fully opaque, so the PNG written from this keeps every colour.
    for (const Rgb& c : p.pixels) out.push_back({Uint8(c.r), Uint8(c.g), Uint8(c.b), 255});
    return out;
}

// ---------------------------------------------------------------------------
// Readers and writers

struct PixelCase {
    const char* name;
    int bpp;
    Uint32 rmask, gmask, bmask;
    SDL_Color written;
    std::vector<Uint8> stored;  // the bytes at the pixel, lowest address first
    SDL_Color read;
};

TEST(VideoPixels, WritersStoreAndReadersReadEachPixelSize) {
    // RGB565: (255, 252, 16) is r 31, g 63, b 2, packing to 0xFFE2, low byte first. The 24- and
    // 32-bit pixels hold blue at the lowest address. The 8-bit case expects index 2, the palette
    // entry holding (200, 100, 50).
    const std::vector<PixelCase> cases = {
        {"8-bit paletted", 8, 0, 0, 0, {200, 100, 50, 0}, {2}, {200, 100, 50, 0}},
        // Narrow channels read back widened to 0..255 (63 -> 255, 2 -> 16).
        {"16-bit RGB565", 16, 0xf800, 0x07e0, 0x001f, {255, 252, 16, 0}, {0xe2, 0xff}, {255, 255, 16, 0}},
        {"24-bit", 24, R888, G888, B888, {0x12, 0x34, 0x56, 0}, {0x56, 0x34, 0x12}, {0x12, 0x34, 0x56, 0}},
        {"32-bit", 32, R888, G888, B888, {0x12, 0x34, 0x56, 0}, {0x56, 0x34, 0x12, 0x00}, {0x12, 0x34, 0x56, 0}},
    };
    SDL_Color palette[4] = {{0, 0, 0, 0}, {10, 20, 30, 0}, {200, 100, 50, 0}, {255, 255, 255, 0}};
    constexpr int W = 7, H = 5, X = 5, Y = 3;  // odd width: rows are padded, so the pitch counts
    // Every byte, padding included, starts as FILL, so a write anywhere outside the pixel shows.
    constexpr Uint8 FILL = 0xa5;
    for (const PixelCase& c : cases) {
        SCOPED_TRACE(c.name);
        SurfacePtr s(SDL_CreateRGBSurface(SDL_SWSURFACE, W, H, c.bpp, c.rmask, c.gmask, c.bmask, 0));
        ASSERT_TRUE(s);
        if (c.bpp == 8) SDL_SetColors(s.get(), palette, 0, 4);
        const int bytes = s->format->BytesPerPixel;
        std::memset(s->pixels, FILL, static_cast<std::size_t>(s->pitch) * H);

        // The writer for this surface's pixel size is looked up and called at once.
        video_put_pixel_func(s.get())(s.get(), X, Y, c.written);

        const Uint8* base = static_cast<const Uint8*>(s->pixels);
        // The pixel's byte offset; the pitch, not W * bytes, separates rows.
        const int at = Y * s->pitch + X * bytes;
        for (int i = 0; i < s->pitch * H; ++i) {
            if (i >= at && i < at + bytes) {
                EXPECT_EQ(base[i], c.stored[i - at]) << "byte " << i - at << " of the pixel";
            } else if (base[i] != FILL) {
                ADD_FAILURE() << "byte " << i << " outside the pixel changed";
                // Once bytes outside the pixel have changed, one report is enough.
                break;
            }
        }
        const SDL_Color got = video_get_pixel_func(s.get())(s.get(), X, Y);
        EXPECT_EQ(Rgb({got.r, got.g, got.b}), Rgb({c.read.r, c.read.g, c.read.b}));
        // Another pixel of the same row reads the fill, not the written one.
        const SDL_Color other = video_get_pixel_func(s.get())(s.get(), X - 1, Y);
        EXPECT_FALSE(Rgb({other.r, other.g, other.b}) == Rgb({c.read.r, c.read.g, c.read.b}));
    }
}

TEST(VideoPixels, ForgedPixelSizesAreFatalWithStatus255) {
    // The threadsafe style runs each death statement in a fresh run of the test binary. The forged
    // BytesPerPixel therefore never reaches this process's surface, which is freed intact.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SurfacePtr s = make_surface32(4, 4);
    // 0 and 5 lie outside the pixel sizes 1 to 4 that the cases above cover.
    for (Uint8 forged : {Uint8(0), Uint8(5)}) {
        SCOPED_TRACE(int(forged));
        // The lookup alone must end the process with status 255 and print the file-and-line
        // message.
        EXPECT_EXIT(
            {
                s->format->BytesPerPixel = forged;
                video_get_pixel_func(s.get());
            },
            testing::ExitedWithCode(255), "src/video:378: Invalid BytesPerPixel");
        EXPECT_EXIT(
            {
                s->format->BytesPerPixel = forged;
                video_put_pixel_func(s.get());
            },
            testing::ExitedWithCode(255), "src/video:362: Invalid BytesPerPixel");
    }
}

// ---------------------------------------------------------------------------
// Resampling

using Footprint = std::function<Rgb(const Picture&, int x, int y)>;

struct ResampleCase {
    const char* name;
    int sw, sh, dw, dh;
    Footprint footprint;  // the expected pixel written out for this size, or empty
};

TEST(VideoResample, MatchesTheReferenceAndTheFootprintOfEachSize) {
    // The last three cases have no footprint and are checked only against the reference. One has a
    // step with a remainder. One shrinks 5x3 to one pixel, with the half-step sample at column 2,
    // row 1. One enlarges a single pixel.
    const std::vector<ResampleCase> cases = {
        {"512x512 -> 256: 2x2 means", 512, 512, 256, 256,
         [](const Picture& p, int x, int y) {
             return mean4(p.at(2 * x, 2 * y), p.at(2 * x, 2 * y + 1), p.at(2 * x + 1, 2 * y),
                          p.at(2 * x + 1, 2 * y + 1));
         }},
        {"1024 wide -> 256: columns 4x and 4x+2", 1024, 8, 256, 8,
         [](const Picture& p, int x, int y) { return mean2(p.at(4 * x, y), p.at(4 * x + 2, y)); }},
        {"128 -> 256: 2x2 blocks", 128, 128, 256, 256,
         [](const Picture& p, int x, int y) { return p.at(x / 2, y / 2); }},
        {"256x512 -> 256: vertical means", 256, 512, 256, 256,
         [](const Picture& p, int x, int y) { return mean2(p.at(x, 2 * y), p.at(x, 2 * y + 1)); }},
        {"300x200 -> 256: horizontal means, rows repeated", 300, 200, 256, 256,
         [](const Picture& p, int x, int y) {
             // xstep 300/256 and ystep 200/256 are exact in 16.16.
             return mean2(p.at(x * 300 / 256, y * 200 / 256), p.at((2 * x + 1) * 300 / 512, y * 200 / 256));
         }},
        {"steps that are not exact in 16.16", 100, 97, 30, 211, {}},
        {"shrink to one pixel", 5, 3, 1, 1, {}},
        {"enlarge one pixel", 1, 1, 9, 4, {}},
    };
    for (const ResampleCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture src = noise_picture(c.sw, c.sh);
        SurfacePtr s = surface_of(src);
        SurfacePtr d = make_surface32(c.dw, c.dh);
        video_resample(s.get(), d.get());
        const Picture got = picture_of32(d.get());
        // Every case is compared with the reference; cases with a footprint are also compared with
        // it.
        expect_same(reference_resample(src, c.dw, c.dh), got);
        if (c.footprint) {
            Picture want{c.dw, c.dh, {}};
            for (int y = 0; y < c.dh; ++y) {
                for (int x = 0; x < c.dw; ++x) want.pixels.push_back(c.footprint(src, x, y));
            }
            expect_same(want, got);
        }
    }
}

TEST(VideoResample, ChannelMeansAreTruncated) {
    struct Case {
        const char* name;
        Picture src;
        Rgb want;
    };
    // Four samples: red (255 * 3 + 0) >> 2 = 191, green 3 >> 2 = 0, blue 9 >> 2 = 2. Two samples:
    // green 255 >> 1 = 127, blue 3 >> 1 = 1.
    const std::vector<Case> cases = {
        {"two samples", {2, 1, {{255, 0, 1}, {0, 255, 2}}}, {127, 127, 1}},
        {"four samples", {2, 2, {{255, 1, 3}, {255, 1, 3}, {255, 1, 3}, {0, 0, 0}}}, {191, 0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SurfacePtr s = surface_of(c.src);
        SurfacePtr d = make_surface32(1, 1);
        video_resample(s.get(), d.get());
        EXPECT_EQ(picture_of32(d.get()).at(0, 0), c.want);
    }
}

// Equal sizes give a step of exactly 1.0 and no averaging, so each pixel comes from its own place.
TEST(VideoResample, EqualSizesAreCopied) {
    const Picture src = noise_picture(17, 9);
    SurfacePtr s = surface_of(src);
    SurfacePtr d = make_surface32(17, 9);
    video_resample(s.get(), d.get());
    expect_same(src, picture_of32(d.get()));
}

// Sources of 32768 pixels or more on a side: 8 bits a pixel keeps the rows
// short enough for the library's 16-bit pitch, and a grey palette makes each
// index its own colour.
struct WideCase {
    int sw, sh, dw, dh;
};
// 65535 is 255 * 257, so the last case has a whole step of 255. For x = 256, x * step reaches 256
// * 255 * 65536, past 2^31.
const WideCase WIDE_CASES[] = {{40000, 3, 300, 2}, {3, 40000, 2, 300}, {65535, 1, 257, 1}};

void set_grey_palette(SDL_Surface* s) {
    SDL_Color grey[256];
    // Index i shows as grey (i, i, i), so each sample's index reads back in all three channels.
    for (int i = 0; i < 256; ++i) grey[i] = {Uint8(i), Uint8(i), Uint8(i), 0};
    SDL_SetColors(s, grey, 0, 256);
}

void expect_wide_resampled(SDL_Surface* s, const WideCase& c) {
    Picture src{c.sw, c.sh, {}};
    for (int y = 0; y < c.sh; ++y) {
        Uint8* row = static_cast<Uint8*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < c.sw; ++x) {
            // Uint8 keeps the low byte of the pattern; the xor with x >> 5 varies it further along
            // each row.
            row[x] = Uint8((x * 7 + y * 13) ^ (x >> 5));
            // The same grey goes into the reference picture, so both sides see identical colours.
            src.pixels.push_back({row[x], row[x], row[x]});
        }
    }
    SurfacePtr d = make_surface32(c.dw, c.dh);
    video_resample(s, d.get());
    expect_same(reference_resample(src, c.dw, c.dh), picture_of32(d.get()));
}

// Sources of 32768 pixels or more on a side. The library will not make such
// a surface itself (sdl12-compat refuses any side of 32768 or more; classic
// SDL 1.2 keeps the pitch in 16 bits, too few for a 65535-pixel row), but a
// picture file may be that wide. The readers and the scaler touch only a
// surface's format, size, pitch and pixels, so a record around our own pixel
// buffer stands in for it, on any library.
TEST(VideoResample, SourcesOf32768PixelsOrMoreOnASideInAHandMadeSurface) {
    // This 1x1 surface lends its paletted format to every hand-made surface, so it must outlive
    // them; the format pointer is shared, not copied.
    SurfacePtr palette_owner(SDL_CreateRGBSurface(SDL_SWSURFACE, 1, 1, 8, 0, 0, 0, 0));
    ASSERT_TRUE(palette_owner);
    set_grey_palette(palette_owner.get());
    for (const WideCase& c : WIDE_CASES) {
        SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh));
        std::vector<Uint8> pixels(static_cast<std::size_t>(c.sw) * c.sh);
        // Zeroed apart from the fields set below. It never goes to SDL_FreeSurface: the vector
        // owns its pixels and palette_owner owns its format.
        SDL_Surface s{};
        s.format = palette_owner->format;
        s.w = c.sw;
        s.h = c.sh;
        // One byte a pixel with no padding, so the pitch equals the width; 65535 still fits the
        // 16-bit field.
        s.pitch = static_cast<Uint16>(c.sw);
        s.pixels = pixels.data();
        expect_wide_resampled(&s, c);
    }
}

// ---------------------------------------------------------------------------
// Loading

class VideoLoadImage : public testing::Test {
protected:
    // Every loading case first needs video_init to succeed; if it fails, the test stops before any
    // load.
    void SetUp() override { ASSERT_TRUE(video_init(0)); }
    // A fresh temporary directory for each test's picture files.
    fixture::TempDir dir;
};

TEST_F(VideoLoadImage, LoadsIntoTheDrawingFormatAtTheRequestedSize) {
    struct Case {
        const char* name;
        int w, h, request_w, request_h, want_w, want_h;
    };
    // A requested side of zero or less keeps the picture's own side. So 40x30 asked for 0x60 loads
    // as 40x60, and asked for 20x-1 loads as 20x30.
    const std::vector<Case> cases = {
        {"own size asked for", 256, 256, 256, 256, 256, 256},
        {"own size by 0x0", 40, 30, 0, 0, 40, 30},
        {"own width by 0", 40, 30, 0, 60, 40, 60},
        {"own height by a negative size", 40, 30, 20, -1, 20, 30},
        {"shrunk", 512, 512, 256, 256, 256, 256},
        {"stretched", 300, 200, 256, 256, 256, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Seeded from the size and the request, so the cases get different pictures.
        const Picture src = noise_picture(c.w, c.h, c.w + c.request_w);
        const std::string path = dir.file(std::string(c.name) + ".png");
        fixture::write_png_rgb(path, c.w, c.h, rgba_of(src));

        SurfacePtr got(video_load_image(path.c_str(), c.request_w, c.request_h));
        ASSERT_TRUE(got);
        EXPECT_EQ(got->format->BitsPerPixel, 16);
        EXPECT_EQ(got->format->Rmask, 0xf800u);
        EXPECT_EQ(got->format->Gmask, 0x07e0u);
        EXPECT_EQ(got->format->Bmask, 0x001fu);
        // Unchanged sizes are compared with the source itself, others with the reference resample.
        // Either way the result is cut to RGB565 precision.
        const Picture want = c.want_w == c.w && c.want_h == c.h ? src : reference_resample(src, c.want_w, c.want_h);
        expect_same(truncated565(want), picture_of565(got.get()));
    }
}

TEST_F(VideoLoadImage, PalettedAndAlphaPicturesLoadByTheirColours) {
    const std::vector<fixture::Rgba> palette = {{0, 0, 0, 255}, {255, 0, 255, 255}, {40, 200, 96, 255}};
    // Indices 2, 1 and 0 pick (40, 200, 96), magenta and black.
    fixture::write_png_paletted(dir.file("p.png"), 3, 1, {2, 1, 0}, palette);
    fixture::write_png_rgba(dir.file("a.png"), 2, 1, {{40, 200, 96, 0}, {255, 0, 255, 128}});
    SurfacePtr p(video_load_image(dir.file("p.png").c_str(), 0, 0));
    SurfacePtr a(video_load_image(dir.file("a.png").c_str(), 0, 0));
    ASSERT_TRUE(p && a);
    // RGB565 keeps 40, 200 and 96 exactly (multiples of 8, 4 and 8) and turns 255 into 248.
    expect_same({3, 1, {{40, 200, 96}, {248, 0, 248}, {0, 0, 0}}}, picture_of565(p.get()));
    // Only the second pixel, with alpha 128, is checked; the first has alpha 0.
    const Picture alpha = picture_of565(a.get());
    ASSERT_EQ(alpha.w, 2);
    EXPECT_EQ(alpha.at(1, 0), Rgb({248, 0, 248}));  // half-transparent magenta keeps its colour
}

TEST_F(VideoLoadImage, UncreatableTargetIsFatalAtLine129) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr int TOO_WIDE = 70000;
    // Probes whether this library refuses a 16-bit surface 70000 pixels wide. If it makes one, the
    // exit path cannot be reached, and the test is skipped.
    SDL_Surface* probe = SDL_CreateRGBSurface(SDL_HWSURFACE, TOO_WIDE, 1, 16, 0xf800, 0x07e0, 0x001f, 0);
    if (probe) {
        SDL_FreeSurface(probe);
        GTEST_SKIP() << "this SDL creates a surface " << TOO_WIDE << " pixels wide";
    }
    fixture::write_png_rgb(dir.file("small.png"), 2, 2, rgba_of(noise_picture(2, 2)));
    const std::string path = dir.file("small.png");
    // Loading a 2x2 picture at 70000 wide must exit with status 1 and an error naming
    // src/video:129.
    EXPECT_EXIT(video_load_image(path.c_str(), TOO_WIDE, 1), testing::ExitedWithCode(1), "src/video:129: ");
}

}  // namespace
