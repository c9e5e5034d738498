// Best-time name entry: the cursor over the letter grid, choosing, Del and
// End, and the record written into the best-times file. Driven through
// game_update as the controls drive it.
#include "game_world.h"
#include "platform.h"
#include "session.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using world::FLOOR;

constexpr ControlFlags NONE = 0;
// 2409 frame periods of 27 ms give the 65043 ms; the finishing update supplies the last of them,
// so finish_race sets one fewer beforehand.
constexpr int RACE_FRAMES = 2409;  // every race below ends at 65043 ms, 1:05.04
// The time in hundredths, 65043 / 10 truncated to 6504; this is what is compared with, stored as
// and written for a level's best time.
constexpr int RACE_CS = 6504;

// Builds one record as the best-times file holds it: the time as four bytes, most significant
// first, then the initials and a NUL. For example, record(6504, "ABC") is 00 00 19 68 'A' 'B' 'C'
// 00, eight bytes for three-letter initials.
std::string record(std::uint32_t time, const std::string& initials) {
    std::string out;
    // Shifts 24, 16, 8 and 0 take each byte in turn, and the char cast keeps only the low eight
    // bits.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(time >> shift));
    // The NUL is appended as a one-character string because a "\0" literal would add nothing.
    return out + initials + std::string(1, '\0');
}

// Fixture on world::Game's helpers (run, set_levels, start_race, dir) that brings a race to the
// letter grid and loads level sets from real files.
class NameEntry : public world::Game {
protected:
    // Kept so reload() can load the same set again and read back what name entry wrote.
    std::string set_path;

    // Finishes level index `level` in 1:05.04, which beats its record.
    void finish_race(int level = 0) {
        // countdown -1 leaves no wait pending from earlier updates, so the update below acts on
        // the finish at once.
        game_ride.level = level;
        game_ride.countdown = -1;
        // 6 * 8 places the craft past the last ring of a six-ring level, so the next update
        // finishes the race.
        start_race(6 * 8);
        game_ride.race_frames = RACE_FRAMES - 1;  // the finishing pass counts the last
        run(NONE);
        ASSERT_EQ(game_ride.state, STATE_NAME_ENTRY);
        ASSERT_STREQ(game_ride.name, "___");
    }

    // Holds a direction until the cursor is on item.
    void hold_until(ControlFlags direction, int item) {
        // The cap of 100 updates turns a cursor that never arrives into a failure instead of an
        // endless loop.
        for (int i = 0; game_ride.cursor != item; ++i) {
            ASSERT_LT(i, 100) << "the cursor never reached " << item;
            run(direction);
        }
    }

    // A level set of `count` straight levels loaded for real, with its
    // best-times file holding `best_times` beforehand.
    void load_set(int count, const std::string& best_times) {
        audio_init(platform_sound_required);
        std::string text;
        for (int i = 0; i < count; ++i) {
            // Each level is a six-ring map of FLOOR rings, and its line in the set file lists
            // fields separated by '|', ending with the map and a texture path.
            const std::string map = dir.file("level" + std::to_string(i) + ".png");
            world::write_map(map, std::vector<std::uint32_t>(6, FLOOR));
            text += "L" + std::to_string(i + 1) + "|Tester|" + map + "|" + dir.file("texture.png") + "\n";
        }
        set_path = dir.file("set.txt");
        fixture::write_file(set_path, text);
        // set.hi sits beside set.txt; the tests read it back through best_times() after each
        // record is kept.
        fixture::write_file(dir.file("set.hi"), best_times);
        // Swallows whatever loading prints, so the test's own captures see only name-entry output.
        fixture::CaptureStdout quiet;
        game_load_level_set(set_path.c_str());
    }

    void reload() {
        fixture::CaptureStdout quiet;
        game_load_level_set(set_path.c_str());
    }

    // Reads the file's raw bytes, so whole records can be compared with record() strings.
    std::string best_times() const { return fixture::read_file(dir.file("set.hi")); }
};

TEST_F(NameEntry, TheFirstUpdateShowsTheLetterA) {
    set_levels({std::vector<std::uint32_t>(6, FLOOR)});
    finish_race();
    EXPECT_EQ(game_ride.best_time, RACE_CS) << "the time is the level's record at once";
    run(NONE);
    EXPECT_STREQ(game_ride.name, "A__");
    EXPECT_EQ(game_ride.cursor, 0);
    EXPECT_EQ(game_ride.countdown, 2);
    EXPECT_EQ(game_ride.state, STATE_NAME_ENTRY);
}

TEST_F(NameEntry, ChoosingABCWritesTheRecordInPlace) {
    // Level 1's record of 8000 cs is beaten by 6504; level 0's record of 9000 must come through
    // untouched.
    load_set(3, record(9000, "OLD") + record(8000, "OLD"));
    finish_race(1);
    // A chooses the item under the cursor, A, and moves to the second position, with a wait of 10
    // before the next choice.
    run(CTRL_ACTION);
    EXPECT_STREQ(game_ride.name, "A__") << "the chosen A, and '_' until the next cursor step";
    EXPECT_EQ(game_ride.name_pos, 1);
    EXPECT_EQ(game_ride.countdown, 10);
    hold_until(CTRL_RIGHT, 1);
    EXPECT_STREQ(game_ride.name, "AB_");
    run(CTRL_ACTION);
    hold_until(CTRL_RIGHT, 2);
    // The file is only written once all three positions are filled.
    EXPECT_EQ(best_times(), record(9000, "OLD") + record(8000, "OLD")) << "nothing written before the end";

    fixture::CaptureStdout out;
    run(CTRL_ACTION);
    EXPECT_EQ(out.text(), "New best time 1:05.04 by ABC\n");
    EXPECT_EQ(game_ride.state, STATE_FINISHED);
    EXPECT_EQ(game_ride.splash, 2);
    EXPECT_EQ(game_ride.countdown, 10);
    // Only the second eight-byte record, level 1's, is replaced, both in memory and on disk.
    EXPECT_EQ(levels_set.levels[1].best_time, RACE_CS);
    EXPECT_STREQ(levels_set.levels[1].best_initials, "ABC");
    EXPECT_EQ(best_times(), record(9000, "OLD") + record(RACE_CS, "ABC"));
    // ride_race_ms after the finish is the frozen race time, so a further update must not change
    // it.
    const int stopped = ride_race_ms(game_ride);
    run(NONE);
    EXPECT_EQ(ride_race_ms(game_ride), stopped) << "the race clock stays stopped";

    // Loading the set again reads the new record back from set.hi.
    reload();
    EXPECT_EQ(levels_set.levels[1].best_time, RACE_CS);
    EXPECT_STREQ(levels_set.levels[1].best_initials, "ABC");
}

TEST_F(NameEntry, EndAtOnceGivesThreeSpacesThatReadBackAsValid) {
    load_set(1, "");
    finish_race();
    // Left from item 0 wraps to 7, the end of the first row of eight.
    hold_until(CTRL_LEFT, 7);
    hold_until(CTRL_UP, 28);  // up from H: past the last item, so End
    fixture::CaptureStdout out;
    run(CTRL_ACTION);
    // End with nothing chosen keeps three spaces, so the line ends in four spaces after "by".
    EXPECT_EQ(out.text(), "New best time 1:05.04 by    \n");
    EXPECT_STREQ(levels_set.levels[0].best_initials, "   ");
    EXPECT_EQ(best_times(), record(RACE_CS, "   "));
    reload();
    EXPECT_EQ(levels_set.levels[0].best_time, RACE_CS);
    EXPECT_STREQ(levels_set.levels[0].best_initials, "   ");
}

TEST_F(NameEntry, EndAfterOneLetterFillsTheRestWithSpaces) {
    set_levels({std::vector<std::uint32_t>(6, FLOOR)});
    finish_race();
    // Chooses A, then goes up to row four and left to End.
    run(CTRL_ACTION);
    hold_until(CTRL_UP, 24);
    hold_until(CTRL_LEFT, 28);  // left from Y wraps to the end of the row, past End
    run(CTRL_ACTION);
    EXPECT_STREQ(levels_set.levels[0].best_initials, "A  ");
    EXPECT_EQ(game_ride.state, STATE_FINISHED);
}

TEST_F(NameEntry, DelTurnsPositionsBackIntoUnderscores) {
    set_levels({std::vector<std::uint32_t>(6, FLOOR)});
    finish_race();
    // At the first position only that position changes.
    hold_until(CTRL_UP, 24);
    hold_until(CTRL_RIGHT, 27);
    // On Del, the preview at the current position is a space, not a letter.
    EXPECT_STREQ(game_ride.name, " __");
    run(CTRL_ACTION);
    // Del at the first position has no earlier letter to clear, so only the preview returns to
    // '_'; it waits 10 like a choice.
    EXPECT_STREQ(game_ride.name, "___");
    EXPECT_EQ(game_ride.name_pos, 0);
    EXPECT_EQ(game_ride.countdown, 10);

    // After A and B: the third and second positions, and back to the second.
    hold_until(CTRL_DOWN, 3);
    hold_until(CTRL_LEFT, 0);
    run(CTRL_ACTION);
    hold_until(CTRL_RIGHT, 1);
    run(CTRL_ACTION);
    EXPECT_STREQ(game_ride.name, "AB_");
    hold_until(CTRL_UP, 25);
    hold_until(CTRL_RIGHT, 27);
    EXPECT_STREQ(game_ride.name, "AB ");
    run(CTRL_ACTION);
    // Del clears both the previewed third position and the chosen B, and name_pos steps back to 1.
    EXPECT_STREQ(game_ride.name, "A__");
    EXPECT_EQ(game_ride.name_pos, 1);
    EXPECT_EQ(game_ride.state, STATE_NAME_ENTRY);
}

TEST_F(NameEntry, CursorMovesWrapAroundTheGrid) {
    set_levels({std::vector<std::uint32_t>(6, FLOOR)});
    finish_race();
    const struct {
        int from;
        ControlFlags flags;
        int to;
    } cases[] = {
        {8, CTRL_UP, 0},      {0, CTRL_UP, 24},    {4, CTRL_UP, 28},     {5, CTRL_UP, 28},
        {6, CTRL_UP, 28},     {7, CTRL_UP, 28},    {19, CTRL_DOWN, 27},  {24, CTRL_DOWN, 28},
        {25, CTRL_DOWN, 28},  {26, CTRL_DOWN, 2},  {27, CTRL_DOWN, 3},   {28, CTRL_DOWN, 4},
        {0, CTRL_DOWN, 8},    {24, CTRL_LEFT, 28}, {28, CTRL_RIGHT, 28}, {0, CTRL_LEFT, 7},
        {7, CTRL_RIGHT, 0},   {26, CTRL_RIGHT, 27}, {28, CTRL_LEFT, 27}, {13, CTRL_LEFT, 12},
        {28, CTRL_UP, 20},
        // Left, Right, Up, Down in this priority.
        {9, CTRL_LEFT | CTRL_RIGHT | CTRL_UP | CTRL_DOWN, 8},
        {9, CTRL_RIGHT | CTRL_UP | CTRL_DOWN, 10},
        {9, CTRL_UP | CTRL_DOWN, 1},
    };
    for (const auto& c : cases) {
        // A countdown of 0 lets the move happen in this update; every move then sets a repeat wait
        // of 4.
        game_ride.cursor = c.from;
        game_ride.countdown = 0;
        run(c.flags);
        EXPECT_EQ(game_ride.cursor, c.to) << "from " << c.from << " flags " << int(c.flags);
        EXPECT_EQ(game_ride.countdown, 4);
        // Items 0 to 25 preview as 'A' to 'Z'; items 26 and up preview as a space.
        EXPECT_EQ(game_ride.name[0], c.to < 26 ? 'A' + c.to : ' ') << "the preview of item " << c.to;
    }
}

TEST_F(NameEntry, AHeldDirectionRepeatsEveryFourFramePeriods) {
    set_levels({std::vector<std::uint32_t>(6, FLOOR)});
    const struct {
        int frames;
        std::vector<int> cursor;  // after each update with Right held
    } cases[] = {
        {1, {1, 1, 1, 1, 2, 2, 2, 2, 3}},
        {2, {1, 1, 2, 2, 3}},
        {3, {1, 1, 2, 2, 3}},
        {5, {1, 2, 3}},
    };
    // With a repeat wait of 4 falling by the frame count, one frame per update moves at updates 1,
    // 5 and 9, two or three frames move every second update, and five frames move every update.
    for (const auto& c : cases) {
        finish_race();
        for (std::size_t i = 0; i < c.cursor.size(); ++i) {
            run(CTRL_RIGHT, c.frames);
            EXPECT_EQ(game_ride.cursor, c.cursor[i]) << c.frames << " frames, update " << i + 1;
        }
        // Back to the title, with the level's best time set back to 599999, so the next
        // finish_race again beats the record and reaches the grid.
        game_ride.state = STATE_TITLE;
        levels_set.levels[0].best_time = 599999;
    }
}

TEST_F(NameEntry, ADirectionHeldWithAMovesFirstWhenTheWaitIsOver) {
    set_levels({std::vector<std::uint32_t>(6, FLOOR)});
    finish_race();
    // The move is applied first, so A chooses B, the item now under the cursor.
    run(CTRL_RIGHT | CTRL_ACTION);
    EXPECT_STREQ(game_ride.name, "B__");
    EXPECT_EQ(game_ride.cursor, 1);
    // While the wait after a choice lasts, A or B still counts; the cursor stays.
    run(CTRL_RIGHT | CTRL_ACTION);
    EXPECT_STREQ(game_ride.name, "BB_");
    EXPECT_EQ(game_ride.cursor, 1);
}

TEST_F(NameEntry, WithoutABestTimesFileTheRecordLivesInMemory) {
    set_levels({std::vector<std::uint32_t>(6, FLOOR)});
    // set_levels opens no best-times file, so the record can only be kept in levels_set.
    ASSERT_EQ(levels_best_file, nullptr);
    finish_race();
    for (int i = 0; i < 3; ++i) run(CTRL_ACTION);
    EXPECT_EQ(game_ride.state, STATE_FINISHED);
    EXPECT_STREQ(levels_set.levels[0].best_initials, "AAA");
    EXPECT_EQ(levels_set.levels[0].best_time, RACE_CS);
}

TEST_F(NameEntry, ARecordThatCannotBeWrittenIsSaidOnStandardErrorAndKeptInMemory) {
    set_levels({std::vector<std::uint32_t>(6, FLOOR)});
    levels_best_file = std::fopen("/dev/full", "rb+");  // every write: no space left
    ASSERT_NE(levels_best_file, nullptr);
    finish_race();
    // Standard output is captured separately below, so stderr holds only the failure message,
    // which is the strerror text for ENOSPC.
    testing::internal::CaptureStderr();
    {
        fixture::CaptureStdout quiet;
        for (int i = 0; i < 3; ++i) run(CTRL_ACTION);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Best time not saved: No space left on device\n");
    EXPECT_EQ(game_ride.state, STATE_FINISHED);
    EXPECT_STREQ(levels_set.levels[0].best_initials, "AAA");
    // The global handle is closed and cleared so later tests start with no best-times file.
    std::fclose(levels_best_file);
    levels_best_file = nullptr;
}

TEST_F(NameEntry, ARecordPastTheEndExtendsTheFileWithIgnoredRecords) {
    // The file holds records for levels 0 and 1 only, but the record for level 4 goes at byte 32.
    load_set(5, record(100, "ONE") + record(200, "TWO"));
    finish_race(4);
    for (int i = 0; i < 3; ++i) run(CTRL_ACTION);
    // Records for levels 2 and 3 are filled with 16 zero bytes; reading these back gives the
    // defaults 599999 and "zil", as the checks below show.
    EXPECT_EQ(best_times(), record(100, "ONE") + record(200, "TWO") + std::string(16, '\0') +
                                record(RACE_CS, "AAA"));
    reload();
    EXPECT_STREQ(levels_set.levels[0].best_initials, "ONE");
    EXPECT_STREQ(levels_set.levels[1].best_initials, "TWO");
    for (int i = 2; i < 4; ++i) {
        EXPECT_EQ(levels_set.levels[i].best_time, 599999);
        EXPECT_STREQ(levels_set.levels[i].best_initials, "zil");
    }
    EXPECT_EQ(levels_set.levels[4].best_time, RACE_CS);
    EXPECT_STREQ(levels_set.levels[4].best_initials, "AAA");
}

}  // namespace

// A player who quits at the letter grid (Escape, the window closed, a
// signal) keeps the record, with the letters entered so far and spaces for
// the rest, as End would: otherwise a worse time later is greeted as a record.
TEST_F(NameEntry, QuittingAtTheGridKeepsTheRecordWithTheLettersSoFar) {
    const struct {
        int letters;           // chosen before the quit
        const char* initials;  // kept
    } cases[] = {{0, "   "}, {1, "A  "}, {2, "AB "}};
    load_set(1, "");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.initials);
        // An empty best-times file, loaded again, gives the level its default record once more, so
        // every case's race beats it.
        fixture::write_file(dir.file("set.hi"), "");
        reload();
        finish_race();
        for (int i = 0; i < c.letters; ++i) {
            hold_until(CTRL_RIGHT, i);
            run(CTRL_ACTION);
            run(NONE);
        }
        // The cursor is left on F, which the preview shows at the next position, but quitting
        // keeps only the letters that were chosen.
        hold_until(CTRL_RIGHT, 5);  // the cursor on F: shown, not entered
        fixture::CaptureStdout out;
        // session_quit reports true here, prints the record line and writes the record, as End
        // would.
        EXPECT_TRUE(session_quit());
        EXPECT_EQ(out.text(), std::string("New best time 1:05.04 by ") + c.initials + "\n");
        EXPECT_STREQ(levels_set.levels[0].best_initials, c.initials);
        EXPECT_EQ(best_times(), record(RACE_CS, c.initials));
        EXPECT_EQ(game_ride.state, STATE_FINISHED);
        // The state is now STATE_FINISHED, so a second quit neither prints nor writes anything.
        fixture::CaptureStdout again;
        EXPECT_TRUE(session_quit());
        EXPECT_EQ(again.text(), "") << "a second quit keeps nothing more";
    }
}
