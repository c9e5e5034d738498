// The loading screen: the splash sheet's frame 0 centred at y 56 and
// "Please wait..." centred at y 130, on a cleared surface, shown on the
// display.
//
// The sheets are the game's own, found beside this program in data/; the
// expected screen is put together pixel by pixel from the pictures as decoded,
// with magenta transparent.
#include "main.h"
#include "video.h"

#include "cache.h"
#include "fixtures.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int SPLASH_W = 320, SPLASH_H = 64, SPLASH_Y = 56;
constexpr int FONT_W = 8, FONT_H = 8, FONT_FIRST = 32, TEXT_Y = 130;
constexpr char TEXT[] = "Please wait...";
constexpr Uint16 MAGENTA_565 = 0xf81f;

// A picture decoded and packed into RGB565, the drawing format.
struct Sheet {
    int w = 0, h = 0;
    std::vector<Uint16> pixels;
    Uint16 at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * w + x]; }
};

bool load_sheet(const char* name, Sheet* sheet) {
    SDL_Surface* image = IMG_Load(data_path(name));
    if (!image) return false;
    SDL_Surface* rgb = SDL_CreateRGBSurface(SDL_SWSURFACE, image->w, image->h, 32, 0xff0000, 0xff00, 0xff, 0);
    SDL_BlitSurface(image, nullptr, rgb, nullptr);
    sheet->w = rgb->w;
    sheet->h = rgb->h;
    for (int y = 0; y < rgb->h; ++y) {
        const Uint32* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(rgb->pixels) + y * rgb->pitch);
        for (int x = 0; x < rgb->w; ++x) {
            const Uint32 p = row[x];
            sheet->pixels.push_back(Uint16((p >> 19 & 31) << 11 | (p >> 10 & 63) << 5 | (p >> 3 & 31)));
        }
    }
    SDL_FreeSurface(rgb);
    SDL_FreeSurface(image);
    return true;
}

// Copies a w x h block of sheet from (sx, sy) to (dx, dy), skipping magenta
// and whatever falls outside either picture.
void paste(const Sheet& sheet, int sx, int sy, int w, int h, int dx, int dy, std::vector<Uint16>* screen) {
    for (int v = 0; v < h; ++v) {
        for (int u = 0; u < w; ++u) {
            const int x = dx + u, y = dy + v;
            if (sx + u >= sheet.w || sy + v >= sheet.h || x < 0 || x >= VIDEO_WIDTH || y < 0 || y >= VIDEO_HEIGHT) {
                continue;
            }
            const Uint16 p = sheet.at(sx + u, sy + v);
            if (p != MAGENTA_565) (*screen)[static_cast<std::size_t>(y) * VIDEO_WIDTH + x] = p;
        }
    }
}

class LoadingScreen : public testing::Test {
protected:
    void SetUp() override {
        if (!load_sheet("data/splash.png", &splash) || !load_sheet("data/font.png", &font)) {
            GTEST_SKIP() << "the game's sheets are not beside the test: " << data_path("data/splash.png");
        }
        // The expected screen, built independently of the sprite code.
        expected.assign(VIDEO_WIDTH * VIDEO_HEIGHT, 0);
        paste(splash, 0, 0, SPLASH_W, SPLASH_H, (VIDEO_WIDTH - SPLASH_W) / 2, SPLASH_Y, &expected);
        const int n = static_cast<int>(std::strlen(TEXT));
        int x = (VIDEO_WIDTH - n * FONT_W) / 2;
        for (const char* c = TEXT; *c; ++c, x += FONT_W) {
            const int offset = FONT_W * (*c - FONT_FIRST);
            paste(font, offset % font.w, offset / font.w * FONT_H, FONT_W, FONT_H, x, TEXT_Y, &expected);
        }
    }

    // Counts the pixels of a surface (read through its own format, narrowed
    // to RGB565 fields) that differ from the expected screen.
    int differences(SDL_Surface* s) {
        SDL_LockSurface(s);
        int wrong = 0;
        for (int y = 0; y < VIDEO_HEIGHT; ++y) {
            for (int x = 0; x < VIDEO_WIDTH; ++x) {
                const Uint8* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
                Uint32 value = 0;
                for (int i = 0; i < s->format->BytesPerPixel; ++i) value |= Uint32(p[i]) << (8 * i);
                Uint8 r, g, b;
                SDL_GetRGB(value, s->format, &r, &g, &b);
                const Uint16 got = Uint16((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
                const Uint16 want = expected[static_cast<std::size_t>(y) * VIDEO_WIDTH + x];
                if (got != want && ++wrong <= 5) {
                    ADD_FAILURE() << "at (" << x << "," << y << ") want " << std::hex << want << ", got " << got;
                }
            }
        }
        SDL_UnlockSurface(s);
        return wrong;
    }

    Sheet splash, font;
    std::vector<Uint16> expected;
};

TEST_F(LoadingScreen, BannerAndPleaseWaitOnAClearedSurface) {
    SDL_Surface* surface = video_init(0);
    ASSERT_EQ(surface, video_screen);
    SDL_FillRect(surface, nullptr, 0xffff);  // whatever was there is cleared
    fixture::CaptureStdout out;
    main_show_loading_screen(surface);
    EXPECT_EQ(out.text(), "Loading sprites: data/splash.png\nLoading sprites: data/font.png\n");
    EXPECT_EQ(differences(surface), 0);
}

TEST_F(LoadingScreen, IsOnTheDisplayOfAnotherDepthToo) {
    video_set_mode = [](int w, int h, int, Uint32 flags) { return SDL_SetVideoMode(w, h, 32, flags); };
    SDL_Surface* surface = video_init(0);
    ASSERT_EQ(surface, video_shadow);
    main_show_loading_screen(surface);
    EXPECT_EQ(differences(video_screen), 0);
}

}  // namespace
