// The display: a 16-bit drawing surface whatever the display's depth, the
// 3-3-2 palette on an 8-bit display, presentation and the blanking at exit.
//
// Displays of other depths are asked for through the video_set_mode seam; the
// headless driver gives what is asked.
#include "video.h"

#include "fixtures.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Sets a display of the given depth once; later calls hand back that display,
// as the library does for the same mode. (Setting a mode again makes the
// library drop its record of the old one unfreed, which the leak checker
// would report against the test.)
template <int BPP>
SDL_Surface* mode_once(int w, int h, int, Uint32 flags) {
    static SDL_Surface* const screen = SDL_SetVideoMode(w, h, BPP, flags);
    return screen;
}

constexpr char WARNING[] = "Warning: Not using native pixel format\n";

void expect_drawing_surface(SDL_Surface* s) {
    ASSERT_TRUE(s);
    EXPECT_EQ(s->w, VIDEO_WIDTH);
    EXPECT_EQ(s->h, VIDEO_HEIGHT);
    EXPECT_EQ(s->format->BitsPerPixel, 16);
    EXPECT_EQ(s->format->Rmask, 0xf800u);
    EXPECT_EQ(s->format->Gmask, 0x07e0u);
    EXPECT_EQ(s->format->Bmask, 0x001fu);
    EXPECT_EQ(s->pitch, 640);
}

SDL_Color screen_colour(SDL_Surface* screen, int x, int y) {
    SDL_LockSurface(screen);
    const Uint8* p = static_cast<const Uint8*>(screen->pixels) + y * screen->pitch + x * screen->format->BytesPerPixel;
    Uint32 value = 0;
    for (int i = 0; i < screen->format->BytesPerPixel; ++i) value |= Uint32(p[i]) << (8 * i);
    SDL_UnlockSurface(screen);
    SDL_Color c{};
    SDL_GetRGB(value, screen->format, &c.r, &c.g, &c.b);
    return c;
}

bool all_black(SDL_Surface* screen) {
    SDL_LockSurface(screen);
    bool black = true;
    for (int y = 0; y < screen->h; ++y) {
        const Uint8* row = static_cast<const Uint8*>(screen->pixels) + y * screen->pitch;
        for (int i = 0; i < screen->w * screen->format->BytesPerPixel; ++i) black = black && row[i] == 0;
    }
    SDL_UnlockSurface(screen);
    return black;
}

// Runs body in a child process that then exits normally; returns its status.
int status_of_child(const std::function<void()>& body) {
    const pid_t child = fork();
    if (child == 0) {
        body();
        std::exit(0);
    }
    int status = -1;
    waitpid(child, &status, 0);
    return status;
}

TEST(VideoDisplay, A16BitDisplayIsTheDrawingSurface) {
    fixture::CaptureStdout out;
    SDL_Surface* s = video_init(0);
    ASSERT_EQ(s, video_screen);
    expect_drawing_surface(s);
    EXPECT_EQ(video_shadow, nullptr);
    SDL_Rect r = {10, 20, 1, 1};
    SDL_FillRect(s, &r, 0xf800);
    video_present();
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(screen_colour(video_screen, 10, 20).r, 255);
}

struct DepthCase {
    const char* name;
    SDL_Surface* (*mode)(int, int, int, Uint32);
    int bytes;
};

class VideoOtherDepth : public testing::TestWithParam<DepthCase> {};

TEST_P(VideoOtherDepth, DrawsIntoOneShadowThatPresentingCopies) {
    video_set_mode = GetParam().mode;
    fixture::CaptureStdout out;
    SDL_Surface* s = video_init(0);
    ASSERT_EQ(video_screen->format->BytesPerPixel, GetParam().bytes);
    ASSERT_EQ(s, video_shadow);
    expect_drawing_surface(s);
    EXPECT_EQ(video_init(0), s);  // made once, then reused
    EXPECT_EQ(out.text(), std::string(WARNING) + WARNING);

    // (182, 182, 170) is entry 0b10110110 of the 3-3-2 palette, and survives
    // RGB565 in its top 5-6-5 bits: how the low bits are filled on widening
    // is the library's choice (the classic SDL leaves them zero, the one over
    // SDL2 repeats the top bits).
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 182, 182, 170));
    video_present();
    const SDL_Color shown = screen_colour(video_screen, 319, 239);
    EXPECT_EQ(shown.r >> 3, 182 >> 3);
    EXPECT_EQ(shown.g >> 2, 182 >> 2);
    EXPECT_EQ(shown.b >> 3, 170 >> 3);
}

INSTANTIATE_TEST_SUITE_P(Display, VideoOtherDepth,
                         testing::Values(DepthCase{"bits32", mode_once<32>, 4}, DepthCase{"bits8", mode_once<8>, 1}),
                         [](const testing::TestParamInfo<DepthCase>& info) { return info.param.name; });

TEST(VideoDisplay, An8BitDisplayGetsThe332Palette) {
    video_set_mode = mode_once<8>;
    video_init(0);
    ASSERT_TRUE(video_screen->format->palette);
    ASSERT_EQ(video_screen->format->palette->ncolors, 256);
    const int levels3[8] = {0, 36, 73, 109, 146, 182, 219, 255};
    const int levels2[4] = {0, 85, 170, 255};
    for (int i = 0; i < 256; ++i) {
        const SDL_Color c = video_screen->format->palette->colors[i];
        EXPECT_EQ(c.r, levels3[i >> 5]) << i;
        EXPECT_EQ(c.g, levels3[(i >> 2) & 7]) << i;
        EXPECT_EQ(c.b, levels2[i & 3]) << i;
    }
    const SDL_Color c = video_screen->format->palette->colors[0b10110110];
    EXPECT_EQ(c.r, 182);
    EXPECT_EQ(c.g, 182);
    EXPECT_EQ(c.b, 170);
}

// Exit handlers check the state at exit; a failed check ends the child with
// its own status.
constexpr int SECOND_HANDLER = 3, NOT_BLANK = 4, NOT_CLEARED = 5;
SDL_Surface* saved_screen;

TEST(VideoDisplay, ASecondInitRegistersNoSecondExitHandler) {
    EXPECT_EQ(status_of_child([] {
                  video_set_mode = mode_once<16>;
                  video_init(0);
                  // Runs before the first init's handler; a handler registered
                  // by the second init would run before it and clear the screen.
                  std::atexit([] {
                      if (!video_screen) _exit(SECOND_HANDLER);
                  });
                  video_init(0);
              }),
              0);
}

TEST(VideoDisplay, AtExitTheShadowIsFreedAndTheDisplayIsBlack) {
    for (auto mode : {mode_once<16>, mode_once<32>}) {
        EXPECT_EQ(status_of_child([mode] {
                      // Registered first, so it runs last: after the display's handler.
                      std::atexit([] {
                          if (video_screen || video_shadow) _exit(NOT_CLEARED);
                          if (!all_black(saved_screen)) _exit(NOT_BLANK);
                      });
                      video_set_mode = mode;
                      SDL_Surface* s = video_init(0);
                      saved_screen = video_screen;
                      SDL_FillRect(s, nullptr, 0xffff);
                      video_present();
                      SDL_FillRect(video_screen, nullptr, 0xffffffff);
                  }),
                  0);
    }
}

}  // namespace
