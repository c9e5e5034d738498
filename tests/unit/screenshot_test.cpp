#include "screenshot.h"

#include "fixtures.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

namespace {

// A drawing surface filled with one 16-bit colour.
struct Frame {
    SDL_Surface* surface = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 16, 0xF800, 0x07E0, 0x001F, 0);
    ~Frame() { SDL_FreeSurface(surface); }
    void fill(Uint8 r, Uint8 g, Uint8 b) { SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, r, g, b)); }
};

// The pass whose frame a saved picture shows (its red channel over 8: the
// five bits a 16-bit frame keeps), or -1 when there is no picture.
int pass_of(const std::string& path) {
    SDL_Surface* saved = SDL_LoadBMP(path.c_str());
    if (!saved) return -1;
    SDL_LockSurface(saved);
    Uint8 r, g, b;
    const Uint8* row = static_cast<const Uint8*>(saved->pixels) + 120 * saved->pitch;
    Uint32 pixel = 0;
    for (int i = 0; i < saved->format->BytesPerPixel; ++i) {
        pixel |= static_cast<Uint32>(row[160 * saved->format->BytesPerPixel + i]) << (8 * i);
    }
    SDL_GetRGB(pixel, saved->format, &r, &g, &b);
    SDL_UnlockSurface(saved);
    SDL_FreeSurface(saved);
    return r / 8;
}

// Passes of the given frame periods, the frame of pass i drawn in red 8 * i;
// returns the passes after which a shot was due (counted from 1).
std::vector<int> run_passes(Frame& frame, const std::vector<int>& periods) {
    std::vector<int> shot_passes;
    for (std::size_t i = 0; i < periods.size(); ++i) {
        if (!screenshot_count(periods[i])) continue;
        frame.fill(static_cast<Uint8>(8 * (i + 1)), 0, 0);
        screenshot_save(frame.surface);
        shot_passes.push_back(static_cast<int>(i + 1));
    }
    return shot_passes;
}

TEST(Screenshot, TheFrameOfThePassThatReachesEachUpdate) {
    fixture::TempDir dir;
    const std::string one = dir.file("one.bmp"), four = dir.file("four.bmp"), five = dir.file("five.bmp"),
                      nine = dir.file("nine.bmp"), never = dir.file("never.bmp");
    // Asked out of order; 4 and 5 fall in the same pass of three periods.
    screenshot_at(5, five.c_str());
    screenshot_at(1, one.c_str());
    screenshot_at(9, nine.c_str());
    screenshot_at(4, four.c_str());
    screenshot_at(100, never.c_str());
    Frame frame;
    // Updates after each pass: 1, 2, 5, 6, 7, 8, 9, 10.
    EXPECT_EQ(run_passes(frame, {1, 1, 3, 1, 1, 1, 1, 1}), (std::vector<int>{1, 3, 7}));
    EXPECT_EQ(pass_of(one), 1);
    EXPECT_EQ(pass_of(four), 3);
    EXPECT_EQ(pass_of(five), 3);
    EXPECT_EQ(pass_of(nine), 7);
    EXPECT_EQ(pass_of(never), -1);
}

TEST(Screenshot, NoneAskedNoneDue) {
    Frame frame;
    EXPECT_TRUE(run_passes(frame, {1, 5, 100}).empty());
}

TEST(Screenshot, AFileThatCannotBeWrittenIsFatal) {
    fixture::TempDir dir;
    const std::string path = dir.file("missing/shot.bmp");
    screenshot_at(2, path.c_str());
    Frame frame;
    ASSERT_FALSE(screenshot_count(1));
    ASSERT_TRUE(screenshot_count(1));
    EXPECT_EXIT(screenshot_save(frame.surface), ::testing::ExitedWithCode(1),
                "cannot save the frame after update 2 to .*missing/shot\\.bmp: ");
}

}  // namespace
