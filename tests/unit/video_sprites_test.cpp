// Sprite sheets and text: frame geometry, the centring and right-alignment
// convention, the colour key, caching and the exit listing.
//
// Fixture fonts give every glyph a colour of its own (exact in RGB565) and a
// transparent magenta top-left pixel, so the drawn surface tells which glyph
// landed where, and that the key works.
#include "video.h"

#include "cache.h"
#include "fixtures.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr fixture::Rgba MAGENTA = {255, 0, 255, 255};
constexpr int GLYPHS_PER_ROW = 16;
constexpr int FONT_FIRST = 32;
constexpr int FONT_LAST = 255;

// Every channel a multiple of the RGB565 step, never black, never magenta.
fixture::Rgba glyph_colour(int code) {
    return {std::uint8_t(8 * (code % 32)), std::uint8_t(128 + 4 * (code / 32)), 64, 255};
}

Uint16 rgb565(fixture::Rgba c) { return Uint16((c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3); }

Uint16 pixel(SDL_Surface* s, int x, int y) {
    return reinterpret_cast<const Uint16*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch)[x];
}

// A font sheet for codes FONT_FIRST..FONT_LAST, whole frames per row.
void write_font(const std::string& path, int frame_w, int frame_h) {
    const int glyphs = FONT_LAST - FONT_FIRST + 1;
    const int rows = (glyphs + GLYPHS_PER_ROW - 1) / GLYPHS_PER_ROW;
    const int w = GLYPHS_PER_ROW * frame_w, h = rows * frame_h;
    std::vector<fixture::Rgba> pixels(static_cast<std::size_t>(w) * h, MAGENTA);
    for (int g = 0; g < glyphs; ++g) {
        const int gx = g % GLYPHS_PER_ROW * frame_w, gy = g / GLYPHS_PER_ROW * frame_h;
        for (int v = 0; v < frame_h; ++v) {
            for (int u = 0; u < frame_w; ++u) {
                if (u == 0 && v == 0) continue;  // transparent corner
                pixels[static_cast<std::size_t>(gy + v) * w + gx + u] = glyph_colour(FONT_FIRST + g);
            }
        }
    }
    fixture::write_png_rgb(path, w, h, pixels);
}

// A sheet of frames laid out cols x rows, frame n filled with colours[n].
void write_sheet(const std::string& path, int frame_w, int frame_h, int cols, int rows,
                 const std::vector<fixture::Rgba>& colours) {
    const int w = cols * frame_w, h = rows * frame_h;
    std::vector<fixture::Rgba> pixels(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            pixels[static_cast<std::size_t>(y) * w + x] = colours[y / frame_h * cols + x / frame_w];
        }
    }
    fixture::write_png_rgb(path, w, h, pixels);
}

class VideoSprites : public testing::Test {
protected:
    void SetUp() override {
        surface = video_init(0);
        ASSERT_TRUE(surface);
        ASSERT_EQ(surface->w, VIDEO_WIDTH);
    }
    void clear() { SDL_FillRect(surface, nullptr, BACKGROUND); }

    // What rows y..y+frame_h-1 must hold after text drawn from start: glyph i
    // of text over columns start + i * frame_w onward (nothing for codes the
    // font lacks), its corner transparent; background everywhere else.
    void expect_text(const std::string& text, int frame_w, int frame_h, int start, int y) {
        int wrong = 0;
        for (int row = 0; row < VIDEO_HEIGHT; ++row) {
            for (int x = 0; x < VIDEO_WIDTH; ++x) {
                Uint16 want = BACKGROUND;
                const int offset = x - start;
                if (row >= y && row < y + frame_h && offset >= 0 && offset < int(text.size()) * frame_w) {
                    const int code = static_cast<unsigned char>(text[offset / frame_w]);
                    const bool corner = offset % frame_w == 0 && row == y;
                    if (code >= FONT_FIRST && !corner) want = rgb565(glyph_colour(code));
                }
                if (pixel(surface, x, row) != want && ++wrong <= 5) {
                    ADD_FAILURE() << "at (" << x << "," << row << ") want " << std::hex << want << ", got "
                                  << pixel(surface, x, row);
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }

    static constexpr Uint16 BACKGROUND = 0x0841;  // not black, so a black pixel drawn would show
    SDL_Surface* surface = nullptr;
    fixture::TempDir dir;
};

TEST_F(VideoSprites, TextIsPlacedByTheStringsWidth) {
    constexpr int Y = 130;
    const std::string wide(50, 'W');
    struct Case {
        const char* name;
        std::string text;
        int x;
        int start;
    };
    const std::vector<Case> cases = {
        {"centred", "Please wait...", VIDEO_CENTRE, 104},
        {"right-aligned 11 from the edge", "Please wait...", -11, 197},
        {"plain position", "Please wait...", 3, 3},
        {"codes below the first draw nothing but advance", "A\nB\x01" "C", 10, 10},
        {"bytes above 127 are codes, not negatives", "\xc8\xff", 0, 0},
        {"empty", "", VIDEO_CENTRE, 0},
        {"wider than the surface, centred: clipped both sides", wide, VIDEO_CENTRE, -40},
        {"wider than the surface, right-aligned: clipped on the left", wide, -1, -81},
    };
    const std::string path = dir.file("font.png");
    write_font(path, 8, 8);
    const Sprites* font = video_load_sprites(path.c_str(), 8, 8, FONT_FIRST);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        video_draw_text(font, c.text.c_str(), c.x, Y, surface);
        expect_text(c.text, 8, 8, c.start, Y);
    }
}

TEST_F(VideoSprites, CentredTextWiderByAnOddAmountRoundsTowardTheLeft) {
    // 37 glyphs of 9 pixels are 333 wide: 13 too many, 7 of them on the left.
    const std::string path = dir.file("font9.png");
    write_font(path, 9, 5);
    const Sprites* font = video_load_sprites(path.c_str(), 9, 5, FONT_FIRST);
    std::string text;
    for (int i = 0; i < 37; ++i) text += char('A' + i % 26);
    clear();
    video_draw_text(font, text.c_str(), VIDEO_CENTRE, 20, surface);
    expect_text(text, 9, 5, -7, 20);
}

TEST_F(VideoSprites, FramesAreFoundByOffsetAndPlacedByTheConvention) {
    // Four 18x20 frames, two to a row, numbered from 48 like the digits.
    const std::vector<fixture::Rgba> colours = {
        {248, 0, 0, 255}, {0, 252, 0, 255}, {0, 0, 248, 255}, {248, 252, 0, 255}};
    const std::string path = dir.file("digits.png");
    write_sheet(path, 18, 20, 2, 2, colours);
    const Sprites* digits = video_load_sprites(path.c_str(), 18, 20, 48);
    struct Case {
        int frame, x, y, want_x;
    };
    const std::vector<Case> cases = {
        {48, 50, 60, 50},              // frame 0: top left
        {49, 0, 0, 0},                 // frame 1: top right
        {50, VIDEO_CENTRE, 7, 151},    // frame 2: second row; (320 - 18) / 2
        {51, -1, 200, 301},            // frame 3: one pixel from the right edge
        {51, -30, 10, 272},
        {52, 50, 60, 50},              // past the last frame: nothing
        {47, 50, 60, 50},              // before the first: nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("frame " + std::to_string(c.frame) + " at x " + std::to_string(c.x));
        clear();
        video_draw_sprite(digits, c.frame, c.x, c.y, surface);
        int wrong = 0;
        for (int y = 0; y < VIDEO_HEIGHT; ++y) {
            for (int x = 0; x < VIDEO_WIDTH; ++x) {
                const bool drawn = c.frame >= 48 && c.frame < 52;
                const bool inside = drawn && x >= c.want_x && x < c.want_x + 18 && y >= c.y && y < c.y + 20;
                const Uint16 want = inside ? rgb565(colours[c.frame - 48]) : BACKGROUND;
                if (pixel(surface, x, y) != want) ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

// A sheet may hold more frames than are kept cut out; the later ones are
// drawn from the sheet itself, alike.
TEST_F(VideoSprites, FramesOfALargeSheetAllDraw) {
    constexpr int COLS = 20, ROWS = 15, SIDE = 3;  // 300 frames
    std::vector<fixture::Rgba> colours;
    for (int n = 0; n < COLS * ROWS; ++n) colours.push_back(glyph_colour(n));
    const std::string path = dir.file("large.png");
    write_sheet(path, SIDE, SIDE, COLS, ROWS, colours);
    const Sprites* sheet = video_load_sprites(path.c_str(), SIDE, SIDE, 0);
    for (const int frame : {0, 255, 256, 299, 300}) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        clear();
        video_draw_sprite(sheet, frame, 10, 10, surface);
        const bool drawn = frame < COLS * ROWS;
        const Uint16 want = drawn ? rgb565(colours[static_cast<std::size_t>(frame)]) : BACKGROUND;
        int wrong = 0;
        for (int y = 0; y < VIDEO_HEIGHT; ++y) {
            for (int x = 0; x < VIDEO_WIDTH; ++x) {
                const bool inside = x >= 10 && x < 10 + SIDE && y >= 10 && y < 10 + SIDE;
                if (pixel(surface, x, y) != (inside ? want : BACKGROUND)) ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(VideoSprites, FullWidthAndOverWideFramesCentreByTruncation) {
    struct Case {
        const char* name;
        int frame_w;
        int want_x;
    };
    // Each frame: its first 7 columns red, the rest green, one transparent
    // magenta column at 3.
    for (const Case& c : {Case{"320 wide lands at 0", 320, 0}, Case{"333 wide: (320 - 333) / 2 is -6", 333, -6}}) {
        SCOPED_TRACE(c.name);
        std::vector<fixture::Rgba> pixels;
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < c.frame_w; ++x) {
                pixels.push_back(x == 3 ? MAGENTA : x < 7 ? fixture::Rgba{248, 0, 0, 255} : fixture::Rgba{0, 252, 0, 255});
            }
        }
        const std::string path = dir.file(std::to_string(c.frame_w) + ".png");
        fixture::write_png_rgb(path, c.frame_w, 4, pixels);
        const Sprites* banner = video_load_sprites(path.c_str(), c.frame_w, 4, 0);
        clear();
        video_draw_sprite(banner, 0, VIDEO_CENTRE, 100, surface);
        for (int x = 0; x < VIDEO_WIDTH; ++x) {
            const int u = x - c.want_x;
            const Uint16 want = u == 3 ? BACKGROUND : u < 7 ? 0xf800 : 0x07e0;
            ASSERT_EQ(pixel(surface, x, 100), want) << "column " << x;
            ASSERT_EQ(pixel(surface, x, 99), BACKGROUND);
            ASSERT_EQ(pixel(surface, x, 104), BACKGROUND);
        }
    }
}

TEST_F(VideoSprites, ASheetIsLoadedOncePerName) {
    const std::string path = dir.file("font.png");
    write_font(path, 8, 8);
    fixture::CaptureStdout out;
    Sprites* first = video_load_sprites(path.c_str(), 8, 8, FONT_FIRST);
    Sprites* again = video_load_sprites(path.c_str(), 4, 4, 0);
    const std::string text = out.text();
    EXPECT_EQ(first, again);
    EXPECT_EQ(again->frame_w, 8);
    EXPECT_EQ(again->frame_h, 8);
    EXPECT_EQ(again->first, FONT_FIRST);
    EXPECT_EQ(again->sheet->format->BitsPerPixel, 16);
    EXPECT_TRUE(again->sheet->flags & SDL_SRCCOLORKEY);
    EXPECT_EQ(text, "Loading sprites: " + path + "\n");
}

// The names in the order the cache lists them: by bucket, newest first.
std::vector<std::string> listing_order(std::vector<std::string> loaded) {
    std::reverse(loaded.begin(), loaded.end());
    std::stable_sort(loaded.begin(), loaded.end(), [](const std::string& a, const std::string& b) {
        return cache_bucket(a.c_str()) < cache_bucket(b.c_str());
    });
    return loaded;
}

std::string listing(const char* heading, const std::vector<std::string>& names) {
    std::string out = std::string(heading) + "\n";
    for (const std::string& n : listing_order(names)) out += "\t" + n + "\n";
    return out;
}

TEST_F(VideoSprites, FreeingListsEverySheet) {
    std::vector<std::string> names;
    for (const char* n : {"a.png", "b.png", "c.png", "d.png"}) {
        names.push_back(dir.file(n));
        write_sheet(names.back(), 2, 2, 1, 1, {{8, 8, 8, 255}});
        video_load_sprites(names.back().c_str(), 2, 2, 0);
    }
    fixture::CaptureStdout out;
    video_free_sprites();
    EXPECT_EQ(out.text(), listing("Free sprites:", names));
}

TEST_F(VideoSprites, TheFirstLoadRegistersTheListingToRunAtExit) {
    const std::string a = dir.file("a.png"), b = dir.file("b.png");
    write_sheet(a, 2, 2, 1, 1, {{8, 8, 8, 255}});
    write_sheet(b, 2, 2, 1, 1, {{8, 8, 8, 255}});
    fixture::CaptureStdout out;
    const pid_t child = fork();
    if (child == 0) {
        // Registered before the first load, so it runs after the listing.
        std::atexit([] { std::puts("earlier handler"); });
        video_load_sprites(a.c_str(), 2, 2, 0);
        video_load_sprites(b.c_str(), 2, 2, 0);
        std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out.text(), "Loading sprites: " + a + "\nLoading sprites: " + b + "\n" +
                              listing("Free sprites:", {a, b}) + "earlier handler\n");
}

TEST_F(VideoSprites, AMissingPictureIsFatalAtLine114WithTheLibrarysMessage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A fixed path: the death test's child builds its own temporary folder.
    const std::string missing = "/nonexistent-gyrotube-folder/missing.png";
    ASSERT_EQ(IMG_Load(missing.c_str()), nullptr);
    std::string message;
    for (const char* p = SDL_GetError(); *p; ++p) {
        if (std::strchr(".[](){}*+?|^$\\", *p)) message += '\\';
        message += *p;
    }
    EXPECT_EXIT(video_load_sprites(missing.c_str(), 8, 8, 32), testing::ExitedWithCode(1),
                "src/video:114: " + message);
}

}  // namespace
