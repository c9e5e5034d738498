// Sparks: the game's pool and its throws, moving them and drawing them.
#include "game.h"
#include "video.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Spark positions carry 8 fractional bits: throws start from pixel column 160 and row 240, just
// below row 239, the last row drawn.
constexpr int X_START = 160 * 256;
constexpr int Y_START = 240 * 256;

// Each throw moves next on by 20, wrapping from 180 to 0, then fills the 20 slots from next. A
// slot's life comes from its index, so slot 37 gets 37 % 8 + 10 = 15. The x check shows that a
// throw already applies one step of vx, while y stays on the start row.
TEST(SparkThrows, FillThePoolInBlocksOfTwentyStartingAtTwenty) {
    const int expected_first[] = {20, 40, 60, 80, 100, 120, 140, 160, 180, 0, 20};
    for (int first : expected_first) {
        sparks_throw(&game_sparks, 0);
        ASSERT_EQ(game_sparks.next, first);
        for (int i = first; i < first + 20; ++i) {
            EXPECT_EQ(game_sparks.sparks[i].life, i % 8 + 10) << "spark " << i;
            EXPECT_EQ(game_sparks.sparks[i].y, Y_START);
            EXPECT_EQ(game_sparks.sparks[i].x, X_START + game_sparks.sparks[i].vx);
        }
    }
    // Sparks 20 to 23 carry on from the block before: 14 to 17.
    EXPECT_EQ(game_sparks.sparks[20].life, 14);
    EXPECT_EQ(game_sparks.sparks[23].life, 17);
    EXPECT_EQ(game_sparks.sparks[24].life, 10);
}

// The first throw fills slots 20 to 39. Ten more throws turn next through 200 slots and back to
// 20, so the tenth rewrites slot 25 even though its life of 3 shows it still burning.
TEST(SparkThrows, OverwriteLivingSparks) {
    sparks_throw(&game_sparks, 1);
    game_sparks.sparks[25].life = 3;
    game_sparks.sparks[25].vx = 9999;
    for (int i = 0; i < 10; ++i) sparks_throw(&game_sparks, 1);
    EXPECT_EQ(game_sparks.next, 20);
    EXPECT_EQ(game_sparks.sparks[25].life, 25 % 8 + 10);
    EXPECT_NE(game_sparks.sparks[25].vx, 9999);
}

// The C library's generator, never seeded, replayed here: two accepted draws
// a spark, the horizontal one first, each redrawn until it is in range.
TEST(SparkThrows, SpeedsComeFromTheUnseededGeneratorByRejection) {
    // Each direction draws vx from [lo, lo + width): direction 2, for instance, gives -2560 to
    // 5119.
    struct Case {
        int direction, lo, width;
    };
    const Case cases[] = {{1, -1280, 3840}, {2, -2560, 7680}, {0, -2560, 5120},
                          {-1, -2560, 3840}, {-2, -5120, 7680}};
    std::vector<int> vx, vy;
    std::srand(1);  // the state of a generator that was never seeded
    for (const Case& c : cases) {
        for (int i = 0; i < 20; ++i) {
            int f, g;
            // rand() over the divisor can reach width itself (width 3840 gives a divisor of
            // 559240, and the top draw gives 3840), so that value is redrawn. vy works the same
            // way with 1280 redrawn, giving -1280 to -1.
            do f = std::rand() / (2147483647 / c.width); while (f >= c.width);
            do g = std::rand() / 1677721; while (g == 1280);
            vx.push_back(c.lo + f);
            vy.push_back(g - 1280);
        }
    }
    // Seeded again so that sparks_throw makes the same draws, in the same order, as the replay
    // above.
    std::srand(1);
    std::size_t k = 0;
    for (const Case& c : cases) {
        sparks_throw(&game_sparks, c.direction);
        // next is the first slot of the block just thrown.
        for (int i = game_sparks.next; i < game_sparks.next + 20; ++i, ++k) {
            const Spark& s = game_sparks.sparks[i];
            EXPECT_EQ(s.vx, vx[k]) << "direction " << c.direction << " spark " << i;
            EXPECT_EQ(s.vy, vy[k]) << "direction " << c.direction << " spark " << i;
            EXPECT_GE(s.vx, c.lo);
            EXPECT_LT(s.vx, c.lo + c.width);
            EXPECT_GE(s.vy, -1280);
            EXPECT_LE(s.vy, -1);
        }
    }
}

TEST(SparkMoves, FreshSparksRiseOntoTheLastRowsAfterOneFrame) {
    // Directions -2 to 2, twice: ten throws of 20 fill every slot. One frame adds vy (-1280 to -1)
    // to the start row's 61440, so y >> 8 lands on 235 to 239, and it adds vx a second time.
    for (int i = 0; i < 10; ++i) sparks_throw(&game_sparks, i % 5 - 2);
    sparks_update(game_sparks.sparks, SPARKS_POOL, 1);
    for (const Spark& s : game_sparks.sparks) {
        EXPECT_GE(s.y >> 8, 235);
        EXPECT_LE(s.y >> 8, 239);
        EXPECT_EQ(s.x, X_START + 2 * s.vx);
    }
}

TEST(SparkMoves, OnlyLivingSparksMoveAndLifeMayEndBelowZero) {
    Spark pool[3] = {
        {1000, 2000, 10, -20, 1},
        {1000, 2000, -10, 20, 0},
        {1000, 2000, -300, -400, 5},
    };
    // A living spark moves for all three frames even if its life runs out on the way: pool[0] goes
    // from life 1 to -2 and x from 1000 to 1000 + 3 * 10 = 1030. pool[1], at life 0, is left
    // alone.
    sparks_update(pool, 3, 3);
    EXPECT_EQ(pool[0].life, -2);
    EXPECT_EQ(pool[0].x, 1030);
    EXPECT_EQ(pool[0].y, 1940);
    EXPECT_EQ(pool[1].life, 0);
    EXPECT_EQ(pool[1].x, 1000);
    EXPECT_EQ(pool[2].life, 2);
    EXPECT_EQ(pool[2].x, 100);
    EXPECT_EQ(pool[2].y, 800);
    sparks_update(pool, 3, 3);
    EXPECT_EQ(pool[0].life, -2) << "dead sparks stay as they are";
    EXPECT_EQ(pool[0].x, 1030);
    EXPECT_EQ(pool[0].y, 1940);
    EXPECT_EQ(pool[2].life, -1);

    // Only the first count sparks are looked at.
    sparks_update(pool + 2, 0, 1);
    EXPECT_EQ(pool[2].life, -1);
}

// An update of hours of frame periods (a crafted replay's) moves a living
// spark off the screen without overflowing its position, either way.
TEST(SparkMoves, AnUpdateOfAnyLengthStaysInRange) {
    Spark pool[2] = {
        {1000, 2000, 1280, -1622, 5},
        {-1000, -2000, -1280, 1622, 5},
    };
    // 1280 * 2000000000 lies far beyond the int32 range; the expected positions show the move
    // clamped at the int32 limits.
    sparks_update(pool, 2, 2000000000);
    EXPECT_EQ(pool[0].x, INT32_MAX);
    EXPECT_EQ(pool[0].y, INT32_MIN);
    EXPECT_EQ(pool[1].x, INT32_MIN);
    EXPECT_EQ(pool[1].y, INT32_MAX);
    EXPECT_LE(pool[0].life, 0);
}

// Draws go onto the surface video_init returns. SetUp fills it with BACKGROUND, so changed()
// counts the pixels a draw set to any other value.
class SparkDrawing : public ::testing::Test {
protected:
    SDL_Surface* surface = nullptr;
    Uint16 bright = 0, dark = 0;
    static constexpr Uint16 BACKGROUND = 0x1234;

    void SetUp() override {
        surface = video_init(0);
        ASSERT_NE(surface, nullptr);
        ASSERT_EQ(surface->format->BitsPerPixel, 16);
        bright = static_cast<Uint16>(SDL_MapRGB(surface->format, 200, 200, 255));
        dark = static_cast<Uint16>(SDL_MapRGB(surface->format, 0, 0, 127));
        SDL_FillRect(surface, nullptr, BACKGROUND);
    }

    Uint16 pixel(int x, int y) const {
        // pitch is in bytes, so it is halved to index 16-bit pixels.
        return static_cast<const Uint16*>(surface->pixels)[y * surface->pitch / 2 + x];
    }

    int changed() const {
        int n = 0;
        for (int y = 0; y < surface->h; ++y) {
            for (int x = 0; x < surface->w; ++x) n += pixel(x, y) != BACKGROUND;
        }
        return n;
    }
};

Spark at(int x, int y, int life = 5) { return Spark{x, y, 0, 0, life}; }

TEST_F(SparkDrawing, NeighboursTakeOppositeColoursThatSwapEveryDraw) {
    // Three sparks: colour by (count - 1 - i) xor the draw count.
    const Spark pool[3] = {at(10 * 256, 20 * 256), at(11 * 256 + 255, 20 * 256 + 128), at(12 * 256, 20 * 256)};
    // The fraction is dropped: 11 * 256 + 255 and 20 * 256 + 128 land on pixel (11, 20).
    sparks_draw(pool, 3, surface);
    EXPECT_EQ(sparks_frame, 1);
    EXPECT_EQ(pixel(10, 20), dark);
    EXPECT_EQ(pixel(11, 20), bright);
    EXPECT_EQ(pixel(12, 20), dark);
    sparks_draw(pool, 3, surface);
    EXPECT_EQ(pixel(10, 20), bright);
    EXPECT_EQ(pixel(11, 20), dark);
    EXPECT_EQ(pixel(12, 20), bright);
    EXPECT_EQ(changed(), 3);
}

TEST_F(SparkDrawing, TheGamesPoolShowsEvenSparksBrightOnTheFirstDraw) {
    // Cleared sparks have life 0 and are not drawn, so only slots 7 and 8 show. Their colours
    // follow their index in the whole pool, not their order among the living sparks.
    for (Spark& s : game_sparks.sparks) s = Spark{};
    game_sparks.sparks[7] = at(50 * 256, 60 * 256);
    game_sparks.sparks[8] = at(51 * 256, 60 * 256);
    sparks_draw(game_sparks.sparks, SPARKS_POOL, surface);
    EXPECT_EQ(pixel(50, 60), dark);
    EXPECT_EQ(pixel(51, 60), bright);
}

TEST_F(SparkDrawing, DeadAndOffSurfaceSparksAreSkipped) {
    const Spark pool[] = {
        at(100 * 256, 100 * 256, 0),   // dead
        at(101 * 256, 100 * 256, -2),  // dead
        at(-1, 50 * 256),              // floors to pixel -1
        at(320 * 256, 50 * 256),
        at(5 * 256, -1),
        at(5 * 256, 240 * 256),        // a fresh spark, below the last row
        at(319 * 256 + 255, 239 * 256 + 255),
        at(0, 0),
    };
    // Only the two corners land inside 0..319 by 0..239 with a positive life. -1 floors to pixel
    // -1, and 320 * 256 and 240 * 256 fall just past the edges.
    sparks_draw(pool, 8, surface);
    EXPECT_EQ(changed(), 2);
    EXPECT_NE(pixel(319, 239), BACKGROUND);
    EXPECT_NE(pixel(0, 0), BACKGROUND);
}

}  // namespace
