// The title's choice of level: Left and Right pressed choose among the
// levels reached, A starts the chosen one through the rules, a level entered
// from the finish of the one before is reached and kept in its file, and a
// recorded session that chose a level plays back the same.
#include "choice.h"
#include "fixtures.h"
#include "levels_in_memory.h"
#include "replay.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr ControlFlags NONE = 0;
constexpr std::uint32_t FLOOR = 0xFFFFFFFFu;
constexpr int LEVELS = 5;
constexpr int RINGS = 40;

fixture::LevelsInMemory five_levels() {
    return fixture::LevelsInMemory{std::vector<std::vector<std::uint32_t>>(LEVELS, std::vector<std::uint32_t>(RINGS, FLOOR))};
}

// One pass as the main loop makes it: the choice, the rules, the choice again.
void pass(Ride* ride, const LevelSet& set, ControlFlags flags, int frames = 1) {
    choice_before(ride, set, flags);
    RideEvents events;
    ride_step(ride, set, flags, frames, &events);
    choice_after(*ride);
}

TEST(Choice, LeftAndRightPressedChooseAmongTheLevelsReachedAndAStartsIt) {
    fixture::LevelsInMemory levels = five_levels();
    const struct {
        const char* name;
        int reached;
        std::vector<ControlFlags> title;  // passes on the title before A
        int started;                      // the level A starts (0-based)
    } cases[] = {
        {"no choice", 0, {CTRL_RIGHT, NONE, CTRL_RIGHT}, 0},
        {"level 1 only", 1, {CTRL_RIGHT, NONE, CTRL_RIGHT}, 0},
        {"one press, held", 3, {CTRL_RIGHT, CTRL_RIGHT, CTRL_RIGHT}, 1},
        {"two presses", 3, {CTRL_RIGHT, NONE, CTRL_RIGHT}, 2},
        {"no further than reached", 3, {CTRL_RIGHT, NONE, CTRL_RIGHT, NONE, CTRL_RIGHT}, 2},
        {"back with Left", 3, {CTRL_RIGHT, NONE, CTRL_RIGHT, NONE, CTRL_LEFT}, 1},
        {"not before level 1", 3, {CTRL_LEFT, NONE, CTRL_LEFT}, 0},
        {"no further than the set", 9, {CTRL_RIGHT, 0, CTRL_RIGHT, 0, CTRL_RIGHT, 0, CTRL_RIGHT, 0, CTRL_RIGHT}, 4},
        {"a press with A", 3, {CTRL_RIGHT | CTRL_ACTION}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        choice_set(c.reached);
        Ride ride = ride_title(levels.set());
        for (const ControlFlags flags : c.title) pass(&ride, levels.set(), flags);
        if (ride.state == STATE_TITLE) pass(&ride, levels.set(), CTRL_ACTION);
        EXPECT_EQ(ride.state, STATE_RUNUP);
        EXPECT_EQ(ride.level, c.started);
    }
}

// Away from the title the directions steer, and choose nothing.
TEST(Choice, OnlyTheTitleChooses) {
    fixture::LevelsInMemory levels = five_levels();
    choice_set(3);
    Ride ride = ride_title(levels.set());
    RideEvents events;
    ride_start_level(&ride, levels.set(), 0, &events);
    for (const ControlFlags flags : {CTRL_RIGHT, NONE, CTRL_RIGHT, CTRL_ACTION}) pass(&ride, levels.set(), flags);
    EXPECT_EQ(choice_level, 0);
    EXPECT_EQ(ride.level, 0);
}

class ChoiceFile : public ::testing::Test {
protected:
    fixture::TempDir dir;
    std::string level_set = dir.file("set.txt");
    std::string reached = dir.file("set.reached");
};

TEST_F(ChoiceFile, TheFurthestLevelIsReadFromBesideTheBestTimes) {
    EXPECT_EQ(choice_reached_path(level_set.c_str()), reached);
    const struct {
        const char* name;
        const char* text;  // null: no file
        int reached;
    } cases[] = {
        {"no file", nullptr, 1}, {"level 3", "3\n", 3}, {"no line end", "4", 4}, {"not a number", "three\n", 1},
        {"zero", "0\n", 1},      {"negative", "-2\n", 1}, {"trailing words", "3 levels\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(reached.c_str());
        if (c.text) fixture::write_file(reached, c.text);
        choice_load(level_set.c_str());
        EXPECT_EQ(choice_reached, c.reached);
        EXPECT_EQ(choice_level, 0);
    }
}

// Finishing a level and going on reaches the next, offered at once; with the
// choice off (the handheld's game, a replay without it) nothing is reached
// and the title stays as designed.
TEST(Choice, LevelsAreReachedOnlyWithTheChoiceOn) {
    fixture::LevelsInMemory levels = five_levels();
    for (const int reached : {0, 1}) {
        SCOPED_TRACE(reached);
        choice_set(reached);
        Ride ride = ride_title(levels.set());
        pass(&ride, levels.set(), CTRL_ACTION);
        for (int i = 0; i < 400 && ride.state != STATE_NAME_ENTRY; ++i) pass(&ride, levels.set(), CTRL_UP);
        for (int i = 0; i < 3; ++i) pass(&ride, levels.set(), CTRL_ACTION, 20);
        pass(&ride, levels.set(), NONE, 20);
        pass(&ride, levels.set(), CTRL_ACTION);
        ASSERT_EQ(ride.state, STATE_RUNUP);
        ASSERT_EQ(ride.level, 1);
        EXPECT_EQ(choice_reached, reached == 0 ? 0 : 2);
    }
}

// Finishing level 2 and going on reaches level 3, kept in the file; a start
// at a level's run-up (--level, or a retry) reaches nothing.
TEST_F(ChoiceFile, ALevelEnteredFromTheFinishBeforeIsReachedAndKept) {
    fixture::LevelsInMemory levels = five_levels();
    fixture::write_file(reached, "2\n");
    choice_load(level_set.c_str());
    Ride ride = ride_title(levels.set());
    RideEvents events;
    ride_start_level(&ride, levels.set(), 3, &events);  // as --level 4 does
    pass(&ride, levels.set(), CTRL_UP);
    EXPECT_EQ(choice_reached, 2);
    EXPECT_EQ(fixture::read_file(reached), "2\n");

    ride_start_level(&ride, levels.set(), 1, &events);
    for (int i = 0; i < 200 && ride.state == STATE_RUNUP; ++i) pass(&ride, levels.set(), CTRL_UP);
    for (int i = 0; i < 200 && ride.state == STATE_RACE; ++i) pass(&ride, levels.set(), CTRL_UP);
    ASSERT_EQ(ride.state, STATE_NAME_ENTRY);
    for (int i = 0; i < 3; ++i) pass(&ride, levels.set(), CTRL_ACTION, 20);  // three initials
    ASSERT_EQ(ride.state, STATE_FINISHED);
    pass(&ride, levels.set(), NONE, 20);
    pass(&ride, levels.set(), CTRL_ACTION);
    ASSERT_EQ(ride.state, STATE_RUNUP);
    EXPECT_EQ(ride.level, 2);
    EXPECT_EQ(choice_reached, 3);
    EXPECT_EQ(fixture::read_file(reached), "3\n");
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) files.push_back(entry.path().string());
    EXPECT_EQ(files, std::vector<std::string>{reached}) << "no temporary file is left";
}

// A session that chose level 3 on the title, recorded with the furthest
// level reached as the replay keeps it, plays back to the same ride: the
// same level, the same race time to the hundredth.
TEST(Choice, ARecordedChoicePlaysBackTheSame) {
    fixture::LevelsInMemory levels = five_levels();
    choice_set(4);
    Replay recorded;
    recorded.level_set = "set.txt";
    recorded.reached = choice_reached;
    Ride live = ride_title(levels.set());
    const auto live_pass = [&](ControlFlags flags) {
        replay_append(&recorded, flags, 1);
        pass(&live, levels.set(), flags);
    };
    for (const ControlFlags flags : {NONE, CTRL_RIGHT, NONE, CTRL_RIGHT, CTRL_ACTION}) live_pass(flags);
    for (int i = 0; i < 300 && live.state != STATE_NAME_ENTRY; ++i) live_pass(CTRL_UP);
    ASSERT_EQ(live.level, 2);
    ASSERT_EQ(live.state, STATE_NAME_ENTRY);

    ReplayError error{};
    Replay played;
    ASSERT_TRUE(replay_parse(replay_write(recorded), &played, &error)) << error.message;
    choice_set(played.reached);
    Ride back = ride_title(levels.set());
    for (const ReplayRun& run : played.runs) {
        for (int i = 0; i < run.count; ++i) pass(&back, levels.set(), run.flags, run.frames);
    }
    EXPECT_EQ(back.level, 2);
    EXPECT_EQ(back.state, STATE_NAME_ENTRY);
    EXPECT_EQ(ride_race_time(back), ride_race_time(live));
    EXPECT_EQ(back.depth, live.depth);

    // Without the furthest level reached, the same passes ride level 1.
    choice_set(0);
    Ride plain = ride_title(levels.set());
    for (const ReplayRun& run : played.runs) {
        for (int i = 0; i < run.count; ++i) pass(&plain, levels.set(), run.flags, run.frames);
    }
    EXPECT_EQ(plain.level, 0);
}

}  // namespace
