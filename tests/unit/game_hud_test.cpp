// The HUD and the state screens, drawn by game_draw onto the real 320x240
// drawing surface. The fixture sheets paint every glyph and frame in a colour
// of its own, so texts and pictures are read back from the screen; the tube
// is a plain grey one, and "nothing drawn" means the pixel is the tube's.
#include "game_world.h"
#include "screens.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using world::FLOOR;

// The font sheet holds 96 glyphs for the codes 32 to 127, sixteen to a row.
constexpr int FONT_W = 8, FONT_H = 8, FONT_FIRST = 32, FONT_CODES = 96;
constexpr int DIGIT_W = 18, DIGIT_H = 20, DIGIT_FRAMES = 12;  // "0" to "9", ":", ";"
constexpr int SPLASH_FRAMES = 5;
constexpr int RACE_FRAMES = 2409;  // 65043 ms, shown as 1:05.04

// Spreads the code's bits over the top of each channel so they survive the 5-6-5 screen format,
// e.g. 'A' (65): red (1 << 5 | 16) = 48, green (0 << 5 | 16) = 16, blue (1 << 7 | 64) = 192.
fixture::Rgba glyph_colour(int code) {
    return {static_cast<std::uint8_t>((code & 7) << 5 | 16), static_cast<std::uint8_t>(((code >> 3) & 7) << 5 | 16),
            static_cast<std::uint8_t>(((code >> 6) & 1) << 7 | 64), 255};
}
// Frames 0 to 11 give greens 8, 24, ... 184, sixteen apart, so each stays distinct in the six
// green bits.
fixture::Rgba digit_colour(int frame) { return {248, static_cast<std::uint8_t>(frame << 4 | 8), 8, 255}; }
// Frames 0 to 4 give reds 20, 60, 100, 140 and 180.
fixture::Rgba splash_colour(int frame) { return {static_cast<std::uint8_t>(40 * frame + 20), 200, 100, 255}; }
constexpr fixture::Rgba GAUGE_EMPTY = {0, 250, 0, 255};
constexpr fixture::Rgba GAUGE_FULL = {250, 250, 0, 255};

// A sheet of solid frames, `per_row` to a row, frame k painted colour(k).
template <typename Colour>
void write_sheet(const std::string& path, int fw, int fh, int frames, int per_row, Colour colour) {
    // Rounds up, so a part-filled last row still counts.
    const int rows = (frames + per_row - 1) / per_row;
    const int w = fw * per_row, h = fh * rows;
    // Cells past the last frame stay magenta, a colour no frame uses.
    std::vector<fixture::Rgba> pixels(w * h, {255, 0, 255, 255});
    for (int k = 0; k < frames; ++k) {
        for (int y = 0; y < fh; ++y) {
            // Frame k sits in row k / per_row and column k % per_row, e.g. glyph 17 of 16 per row
            // is in row 1, column 1.
            for (int x = 0; x < fw; ++x) pixels[(k / per_row * fh + y) * w + k % per_row * fw + x] = colour(k);
        }
    }
    fixture::write_png_rgb(path, w, h, pixels);
}

// Puts solid-colour sheets in place of the game's pictures and keeps reverse maps from screen
// pixel to glyph, digit or splash frame, so a drawn screen can be read back as text.
class Hud : public world::Game {
protected:
    // Rendered at the same depth as every draw, so a pixel equal to it has had no layer drawn over
    // it.
    SDL_Surface* tube = nullptr;  // the tube alone, as game_draw paints it first
    // Keyed by the colour after conversion to the screen's 16-bit format, which is what screen()
    // returns.
    std::map<Uint16, char> glyphs, digits;
    std::map<Uint16, int> splashes;
    Uint16 gauge_empty = 0, gauge_full = 0;

    void SetUp() override {
        Game::SetUp();
        write_sheet(dir.file("font.png"), FONT_W, FONT_H, FONT_CODES, 16,
                    [](int k) { return glyph_colour(FONT_FIRST + k); });
        write_sheet(dir.file("numbers.png"), DIGIT_W, DIGIT_H, DIGIT_FRAMES, DIGIT_FRAMES, digit_colour);
        write_sheet(dir.file("splash.png"), 320, 64, SPLASH_FRAMES, 1, splash_colour);
        write_sheet(dir.file("throttler.png"), 160, 50, 2, 1,
                    [](int k) { return k == 0 ? GAUGE_EMPTY : GAUGE_FULL; });
        // Keeps the loaders' progress messages out of the test output.
        fixture::CaptureStdout quiet;
        screens_font = video_load_sprites(dir.file("font.png").c_str(), FONT_W, FONT_H, FONT_FIRST);
        // With '0' as the first code, ':' and ';', which follow '9', are frames 10 and 11.
        screens_numbers = video_load_sprites(dir.file("numbers.png").c_str(), DIGIT_W, DIGIT_H, '0');
        screens_splash = video_load_sprites(dir.file("splash.png").c_str(), 320, 64, 0);
        screens_throttler = video_load_sprites(dir.file("throttler.png").c_str(), 160, 50, 0);

        // The maps are built after the sheets load, through map(), so keys match what the screen
        // will hold.
        for (int c = FONT_FIRST; c < FONT_FIRST + FONT_CODES; ++c) glyphs[map(glyph_colour(c))] = static_cast<char>(c);
        for (int k = 0; k < DIGIT_FRAMES; ++k) digits[map(digit_colour(k))] = static_cast<char>('0' + k);
        for (int k = 0; k < SPLASH_FRAMES; ++k) splashes[map(splash_colour(k))] = k;
        gauge_empty = map(GAUGE_EMPTY);
        gauge_full = map(GAUGE_FULL);

        set_levels({std::vector<std::uint32_t>(2000, FLOOR), std::vector<std::uint32_t>(2000, FLOOR)});
        game_ride.depth = 800;  // deep in the tube: no start or finish band in sight
        // 16-bit pixels with 5-6-5 masks, so at() reads them as Uint16 just like the screen.
        tube = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 16, 0xF800, 0x07E0, 0x001F, 0);
        tunnel_render(ride_view(game_ride, levels_set), static_cast<std::uint16_t*>(tube->pixels));
        // The clock starts cleared, so tests that do not set it see no race time.
        set_race_frames(0);
    }

    void TearDown() override { SDL_FreeSurface(tube); }

    Uint16 map(fixture::Rgba c) const { return static_cast<Uint16>(SDL_MapRGB(surface->format, c.r, c.g, c.b)); }

    static Uint16 at(SDL_Surface* s, int x, int y) {
        // pitch counts bytes; halving it gives the row length in 16-bit pixels.
        return static_cast<const Uint16*>(s->pixels)[y * s->pitch / 2 + x];
    }
    Uint16 screen(int x, int y) const { return at(surface, x, y); }
    bool untouched(int x, int y) const { return screen(x, y) == at(tube, x, y); }

    // Reads n cells of a text back from the centres of its glyphs ('?' for
    // anything that is not a glyph).
    std::string read(const std::map<Uint16, char>& sheet, int w, int h, int x, int y, int n, int step = 0) const {
        std::string text;
        for (int k = 0; k < n; ++k) {
            // Samples the centre of each cell; a non-zero step replaces the cell width for spaced
            // text such as the letter grid, 16 pixels apart.
            const auto found = sheet.find(screen(x + k * (step ? step : w) + w / 2, y + h / 2));
            text += found == sheet.end() ? '?' : found->second;
        }
        return text;
    }
    std::string font_text(int x, int y, int n, int step = 0) const { return read(glyphs, FONT_W, FONT_H, x, y, n, step); }
    std::string digit_text(int x, int y, int n) const { return read(digits, DIGIT_W, DIGIT_H, x, y, n); }

    // The race clock stopped at frames periods (0: cleared).
    static void set_race_frames(int frames) {
        // Zero clears the clock; any other count is a stopped clock holding that many periods.
        game_ride.clock = frames != 0 ? CLOCK_STOPPED : CLOCK_CLEAR;
        game_ride.race_frames = frames;
    }

    // A splash of -1 is what the cases with no splash frame pass.
    void draw(GameState state, int splash) {
        game_ride.state = state;
        game_ride.splash = splash;
        game_draw(surface);
    }
};

TEST_F(Hud, TheGaugeFillsFromTheLeftTwoColumnsPerUnitOfSpeed) {
    for (int speed : {0, 1, 40, 79, 80}) {
        game_ride.speed = speed;
        draw(STATE_RACE, -1);
        // The gauge spans x 157 to 316, the 160-pixel throttler frame, at two columns per unit, so
        // speed 80 fills it all. At speed 40, columns 157 to 236 are full and 237 to 316 are
        // empty.
        for (int x = 157; x < 317; ++x) {
            for (int y : {187, 210, 236}) {
                ASSERT_EQ(screen(x, y), x - 157 < 2 * speed ? gauge_full : gauge_empty)
                    << "speed " << speed << " at " << x << "," << y;
            }
        }
        // Rows 186 and 237 and columns 156 and 317 lie just outside the 160 x 50 frame.
        for (int y : {186, 210, 237}) {
            EXPECT_TRUE(untouched(156, y)) << speed;
            EXPECT_TRUE(untouched(317, y)) << speed;
        }
        EXPECT_TRUE(untouched(200, 186));
        EXPECT_TRUE(untouched(200, 237));
    }
}

TEST_F(Hud, RaceTimeWithTheNumbersAndBestTimeWithTheFont) {
    set_race_frames(RACE_FRAMES);
    game_ride.best_time = 599999;
    draw(STATE_RACE, -1);
    // Seven cells of 18 pixels from x 10; ';' (frame 11) separates the hundredths on the numbers
    // sheet.
    EXPECT_EQ(digit_text(10, 10, 7), "1:05;04");
    // The seven digits cover x 10 to 135, so the pixel just past them is tube.
    EXPECT_TRUE(untouched(10 + 7 * DIGIT_W + 1, 15));
    EXPECT_TRUE(untouched(9, 15));
    // best_time counts hundredths: 599999 is 5999.99 s, i.e. 99 minutes 59.99 s. Its eight glyphs
    // cover x 245 to 308.
    EXPECT_EQ(font_text(245, 10, 8), "99:59.99");
    EXPECT_TRUE(untouched(244, 14));
    EXPECT_TRUE(untouched(309, 14)) << "ends 11 pixels before the right edge";

    // The shortest time the clock holds, one period, still shows; a cleared
    // clock hides it.
    set_race_frames(1);
    // A best time of 0 gives the seven-glyph "0:00.00", which starts one glyph later at x 253: the
    // text is right-aligned.
    game_ride.best_time = 0;
    draw(STATE_RACE, -1);
    // 2409 periods make 65043 ms, exactly 27 ms each, so one period shows hundredths 02: the
    // fraction is cut, not rounded.
    EXPECT_EQ(digit_text(10, 10, 7), "0:00;02");
    EXPECT_EQ(font_text(253, 10, 7), "0:00.00");
    set_race_frames(0);
    draw(STATE_RACE, -1);
    // With the clock cleared, nothing is drawn along the digits' middle row.
    for (int x = 10; x < 10 + 7 * DIGIT_W; ++x) EXPECT_TRUE(untouched(x, 20)) << x;
}

TEST_F(Hud, RunUpShowsTheLevelItsAuthorRecordAndRetries) {
    // 6504 hundredths read as 1:05.04 below.
    levels_set.levels[1].best_time = 6504;
    // Four bytes copy the terminator too.
    std::copy_n("ABC", 4, levels_set.levels[1].best_initials);
    game_start_level(1);  // the ride takes the level's record
    // Put back to the depth the tube was rendered at, so untouched() still compares like with
    // like.
    game_ride.depth = 800;
    game_ride.retries = 3;
    draw(STATE_RUNUP, -1);
    // Index 1 is shown as "Level 2".
    EXPECT_EQ(font_text(10, 10, 15), "Level 2: Level ");
    EXPECT_EQ(font_text(10, 26, 9), "by Tester");
    EXPECT_EQ(font_text(253, 10, 7), "1:05.04");
    EXPECT_EQ(font_text(285, 26, 3), "ABC");
    EXPECT_EQ(font_text(10, 198, 15), "Retries left: 3");
    EXPECT_TRUE(untouched(10 + 15 * FONT_W + 4, 202)) << "the line's newline draws nothing";
    EXPECT_TRUE(untouched(10 + 16 * FONT_W + 4, 202));
}

TEST_F(Hud, LongNamesAreDrawnWholeAndClippedAtTheEdge) {
    std::string name, author;
    // At 8 pixels a glyph, 38 whole glyphs fit from x 10 (to x 313), and the 39th starts at 314
    // and is cut at 319 after six columns.
    for (int i = 0; i < 241; ++i) {
        name += static_cast<char>('a' + i % 26);
        author += static_cast<char>('A' + i % 26);
    }
    // The level's name and author point into these strings, which must stay alive while the level
    // is drawn.
    strings[0] = name;
    strings[1] = author;
    levels_set.levels[0].name = strings[0].data();
    levels_set.levels[0].author = strings[1].data();
    draw(STATE_RUNUP, -1);
    const std::string level_line = "Level 1: " + name;
    const std::string author_line = "by " + author;
    EXPECT_EQ(font_text(10, 10, 38), level_line.substr(0, 38));
    EXPECT_EQ(font_text(10, 26, 38), author_line.substr(0, 38));
    // The 39th character is cut by the edge: its first columns still show.
    EXPECT_EQ(glyphs[screen(319, 14)], level_line[38]);
    EXPECT_EQ(glyphs[screen(319, 30)], author_line[38]);
}

TEST_F(Hud, EachStateShowsItsOwnLayers) {
    game_ride.speed = 40;
    game_ride.retries = 3;
    std::copy_n("A__", 4, game_ride.name);
    game_ride.name_pos = 0;
    game_ride.cursor = 0;
    // Each row says which layers that state draws: the gauge, best time, retries line, letter grid
    // and bottom line.
    const struct {
        GameState state;
        int splash;
        int race_frames;
        bool gauge, best, retries, grid;
        const char* bottom;  // null: nothing
    } cases[] = {
        {STATE_TITLE, 0, RACE_FRAMES, false, false, false, false, "Press [A] or [B] to start"},
        {STATE_RUNUP, -1, 0, true, true, true, false, nullptr},
        {STATE_RACE, -1, RACE_FRAMES, true, true, false, false, nullptr},
        {STATE_PAUSED, 4, RACE_FRAMES, true, false, false, false, nullptr},
        {STATE_FINISHED, 2, RACE_FRAMES, true, true, false, false, "Press [A] or [B] to continue"},
        {STATE_NAME_ENTRY, 2, RACE_FRAMES, true, false, false, true, "New best time!"},
        {STATE_CRASHED, 3, 0, true, false, true, false, "Press [A] or [B] to continue"},
        {STATE_GAME_OVER, 1, RACE_FRAMES, true, false, false, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        set_race_frames(c.race_frames);
        draw(c.state, c.splash);
        // x 300, y 230 lie inside the gauge frame.
        EXPECT_EQ(screen(300, 230) == gauge_full || screen(300, 230) == gauge_empty, c.gauge);
        // RACE_FRAMES reads 1:05..., so a shown clock starts with "1" and a cleared one shows
        // nothing there.
        EXPECT_EQ(digit_text(10, 10, 1) == "1", c.race_frames != 0);
        EXPECT_EQ(font_text(245, 10, 8) == "99:59.99", c.best);
        EXPECT_EQ(untouched(245 + 4, 14), !c.best);
        if (c.splash >= 0) {
            // count() is checked first, so a miss reads as -1 and adds nothing to the map.
            EXPECT_EQ(splashes.count(screen(160, 88)) ? splashes[screen(160, 88)] : -1, c.splash);
        } else {
            EXPECT_TRUE(untouched(160, 88));
        }
        EXPECT_EQ(font_text(10, 198, 15) == "Retries left: 3", c.retries);
        if (c.bottom) {
            EXPECT_EQ(font_text(10, 214, static_cast<int>(std::strlen(c.bottom))), c.bottom);
        } else {
            // The centre row of each cell from x 10 to 149 must be tube when no bottom line is
            // drawn.
            for (int x = 10; x < 150; x += FONT_W) EXPECT_TRUE(untouched(x + 4, 218)) << x;
        }
        // The grid's first row starts at x 96, y 152, with letters 16 pixels apart.
        EXPECT_EQ(font_text(96, 152, 8, 16) == "ABCDEFGH", c.grid);
        EXPECT_EQ(untouched(100, 156), !c.grid);
    }
}

TEST_F(Hud, NameEntryShowsTheNameAndTheGridWithBlinkingBoxes) {
    std::copy_n("AB_", 4, game_ride.name);
    game_ride.name_pos = 2;
    game_ride.cursor = 9;
    for (int countdown : {4, 3, 0, -1}) {
        SCOPED_TRACE(countdown);
        game_ride.countdown = countdown;
        draw(STATE_NAME_ENTRY, 2);
        // An even countdown draws the boxes white and an odd one black; in C++, -1 % 2 is -1, so
        // -1 gives black like 3.
        const Uint16 blink = countdown % 2 == 0 ? 0xFFFF : 0x0000;
        EXPECT_EQ(font_text(148, 136, 3), "AB_");
        // The box behind the position being chosen: x 148 + 2 * 8 - 2, y 134, 11 x 11.
        EXPECT_EQ(screen(162, 134), blink);
        EXPECT_EQ(screen(172, 144), blink);
        EXPECT_TRUE(untouched(161, 134));
        EXPECT_TRUE(untouched(173, 144));
        EXPECT_TRUE(untouched(154, 134)) << "no box behind the other positions";
        // Letter rows of eight, two glyphs apart; the cursor's box behind J.
        EXPECT_EQ(font_text(96, 152, 8, 16), "ABCDEFGH");
        EXPECT_EQ(font_text(96, 168, 8, 16), "IJKLMNOP");
        EXPECT_EQ(font_text(96, 184, 8, 16), "QRSTUVWX");
        EXPECT_EQ(font_text(96, 200, 2, 16), "YZ");
        // Cursor 9 is row 9 / 8 = 1 (y 168) and column 9 % 8 = 1 (x 96 + 16 = 112), so its box
        // spans x 110 to 120 and y 166 to 176.
        EXPECT_EQ(screen(110, 166), blink);
        EXPECT_EQ(screen(120, 176), blink);
        EXPECT_EQ(font_text(112, 168, 1), "J");
        EXPECT_TRUE(untouched(94, 166));
        // Del and End follow Z on the last grid row, at x 160 and 192.
        EXPECT_EQ(font_text(160, 200, 3), "Del");
        EXPECT_EQ(font_text(192, 200, 3), "End");
        EXPECT_EQ(font_text(10, 214, 14), "New best time!");
    }
}

TEST_F(Hud, TheSpaceIsAnEmptyBoxBetweenZAndDel) {
    game_ride.countdown = 2;
    // Items 26, 27 and 28 are the space, Del and End.
    for (int cursor : {26, 27, 28}) {
        SCOPED_TRACE(cursor);
        game_ride.cursor = cursor;
        draw(STATE_NAME_ENTRY, 2);
        // Item 26 sits at x 128, y 200: its box is x 126..136, y 198..208.
        for (int y = 198; y <= 208; ++y) {
            for (int x = 126; x <= 136; ++x) {
                // No glyph is drawn for the space item, so its chosen box is white all over; when
                // it is not chosen, nothing in that area is white.
                ASSERT_EQ(screen(x, y) == 0xFFFF, cursor == 26) << x << "," << y;
            }
        }
        EXPECT_EQ(font_text(112, 200, 1), "Z");
        // Del's and End's boxes are three glyphs wide.
        EXPECT_EQ(screen(158, 198) == 0xFFFF, cursor == 27);
        EXPECT_EQ(screen(184, 208) == 0xFFFF, cursor == 27);
        EXPECT_EQ(screen(190, 198) == 0xFFFF, cursor == 28);
        EXPECT_EQ(screen(216, 208) == 0xFFFF, cursor == 28);
        EXPECT_EQ(font_text(160, 200, 3), "Del");
        EXPECT_EQ(font_text(192, 200, 3), "End");
    }
}

}  // namespace
