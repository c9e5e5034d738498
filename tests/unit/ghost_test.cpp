// The ghost: a kept ride stepped beside the player's by race time, which
// never changes the player's ride; its splits; where it is drawn.
#include "fixtures.h"
#include "ghost.h"
#include "replay.h"
#include "ride_compare.h"
#include "tunnel.h"
#include "video.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr ControlFlags NONE = 0;
constexpr int RINGS = 4000;    // a tenth of it takes longer than a split is held, even at full speed
constexpr int GAP_FROM = 600;  // rings with no floor, for a crash at full throttle
constexpr int GAP_RINGS = 10;

struct Pass {
    ControlFlags flags;
    int frames;
    int count;
};

// One level of RINGS rings, all floor or with a gap, its map written to a
// temporary folder and loaded as the game loads it; and ghost replays of it.
class GhostRace : public ::testing::Test {
protected:
    fixture::TempDir dir;
    Level level{};
    std::string map_path;
    LevelSet set{};

    void SetUp() override { load(false); }

    void load(bool gap) {
        std::vector<fixture::Rgba> pixels(32 * RINGS, {255, 255, 255, 255});
        for (int ring = GAP_FROM; gap && ring < GAP_FROM + GAP_RINGS; ++ring) {
            for (int t = 0; t < 32; ++t) pixels[(RINGS - 1 - ring) * 32 + t] = {0, 0, 0, 255};
        }
        map_path = dir.file(gap ? "gap.png" : "map.png");
        fixture::write_png_rgb(map_path, 32, RINGS, pixels);
        level.map_path = map_path.data();
        level.best_time = RIDE_DEFAULT_BEST_TIME;
        std::memcpy(level.best_initials, RIDE_DEFAULT_INITIALS, sizeof level.best_initials);
        level.map = tunnel_load_level_map(map_path.c_str());
        set = {&level, 1};
    }

    // The passes as a replay of the level from its run-up, in a file.
    std::string ghost_file(const std::vector<Pass>& passes) {
        Replay replay;
        replay.level_set = dir.file("set.txt");
        replay.start = 1;
        replay.levels.push_back({1, RIDE_DEFAULT_BEST_TIME, replay_map_fingerprint(level.map->rings, level.map->count), 0});
        for (const Pass& pass : passes) {
            for (int i = 0; i < pass.count; ++i) replay_append(&replay, pass.flags, pass.frames);
        }
        const std::string path = dir.file("ghost.replay");
        EXPECT_TRUE(replay_save(path.c_str(), replay));
        return path;
    }

    // The player's ride at the level's run-up, as the game starts it.
    Ride at_runup() {
        Ride ride = ride_title(set);
        RideEvents events;
        ride_start_level(&ride, set, 0, &events);
        return ride;
    }
};

// Full throttle from the run-up to the finish.
const std::vector<Pass> FLAT_OUT = {{CTRL_UP, 1, 3000}};

TEST_F(GhostRace, ThePlayersRideStepsThroughTheSameStatesWithAGhostAsWithout) {
    load(true);
    ghost_use_file(ghost_file({{CTRL_UP, 1, 60}, {CTRL_UP | CTRL_LEFT, 2, 30}, {CTRL_ACTION, 1, 1}, {CTRL_UP, 1, 3000}}).c_str());
    // Every state of the player's: run-up, race, a pause, a crash at the gap
    // and a second attempt whose long passes (a stalled machine's) carry it
    // over the gap, the finish and the name entry.
    const std::vector<Pass> passes = {
        {CTRL_UP, 1, 40}, {CTRL_UP, 3, 20}, {CTRL_PAUSE, 1, 1}, {CTRL_UP, 1, 5}, {CTRL_PAUSE, 1, 1},
        {CTRL_UP, 1, 300}, {NONE, 1, 15}, {CTRL_ACTION, 1, 1}, {CTRL_UP, 1, 80}, {NONE, 40, 40},
        {CTRL_ACTION, 1, 3},
    };
    Ride with = at_runup();
    Ride without = with;
    bool raced = false;
    bool apart = false;
    bool crashed = false;
    int pass = 0;
    for (const Pass& p : passes) {
        for (int i = 0; i < p.count; ++i, ++pass) {
            SCOPED_TRACE(testing::Message() << "pass " << pass);
            RideEvents a, b;
            ride_step(&with, set, p.flags, p.frames, &a);
            ghost_follow(with, set);
            ride_step(&without, set, p.flags, p.frames, &b);
            fixture::expect_same_ride(with, without);
            ASSERT_FALSE(testing::Test::HasFailure());
            const Ride* ghost = ghost_ride();
            raced = raced || ghost;
            apart = apart || (ghost && ghost->depth != with.depth && with.state == STATE_RACE);
            crashed = crashed || with.state == STATE_CRASHED;
        }
    }
    EXPECT_TRUE(raced && apart) << "the ghost raced a ride of its own";
    EXPECT_TRUE(crashed);
    EXPECT_EQ(with.state, STATE_NAME_ENTRY);
}

TEST_F(GhostRace, TheSameRideAsItsGhostStaysLevelAndSplitsEven) {
    ghost_use_file(ghost_file(FLAT_OUT).c_str());
    fixture::CaptureStdout out;
    ghost_report(stdout);
    Ride player = at_runup();
    int raced_passes = 0;
    for (int pass = 0; pass < 3000 && player.state != STATE_NAME_ENTRY; ++pass) {
        RideEvents events;
        ride_step(&player, set, CTRL_UP, 1, &events);
        ghost_follow(player, set);
        const Ride* ghost = ghost_ride();
        ASSERT_NE(ghost, nullptr);
        if (player.state != STATE_RACE) continue;
        ++raced_passes;
        ASSERT_EQ(ghost->depth, player.depth) << "pass " << pass;
        ASSERT_EQ(ghost->race_frames, player.race_frames) << "pass " << pass;
    }
    EXPECT_GT(raced_passes, 0);
    int difference = 1;
    bool finish = false;
    ASSERT_TRUE(ghost_split_shown(player, &difference, &finish));
    EXPECT_TRUE(finish);
    EXPECT_EQ(difference, 0);
    const std::string text = out.text();
    EXPECT_NE(text.find("split at ring 400: "), std::string::npos) << text;
    EXPECT_NE(text.find("split at the finish: "), std::string::npos) << text;
    for (std::size_t at = text.find("split"); at != std::string::npos; at = text.find("split", at + 1)) {
        const std::size_t end = text.find('\n', at);
        EXPECT_EQ(text.compare(end - 6, 6, ": 0.00"), 0) << text.substr(at, end - at);
    }
}

// A ghost that lets go of the throttle just past its start line: the player
// at full throttle gains on it at every point. A split stays up for
// GHOST_SPLIT_HOLD frame periods of race time; the finish's stays.
TEST_F(GhostRace, ASplitIsShownForAMomentAndTheFinishsStays) {
    ghost_use_file(ghost_file({{CTRL_UP, 1, 30}, {NONE, 1, 100000}}).c_str());
    Ride player = at_runup();
    std::int64_t shown_since = -1;
    int splits_seen = 0;
    for (int pass = 0; pass < 3000 && player.state != STATE_NAME_ENTRY; ++pass) {
        RideEvents events;
        ride_step(&player, set, CTRL_UP, 1, &events);
        ghost_follow(player, set);
        int difference = 0;
        bool finish = false;
        const bool shown = ghost_split_shown(player, &difference, &finish);
        if (shown && shown_since < 0) {
            shown_since = player.race_frames;
            ++splits_seen;
            EXPECT_LT(difference, 0) << "the player is ahead";
        }
        if (!shown && shown_since >= 0) {
            EXPECT_EQ(player.race_frames - shown_since, GHOST_SPLIT_HOLD);
            shown_since = -1;
        }
    }
    EXPECT_EQ(player.state, STATE_NAME_ENTRY);
    EXPECT_GE(splits_seen, 2);
    int difference = 0;
    bool finish = false;
    ASSERT_TRUE(ghost_split_shown(player, &difference, &finish));
    EXPECT_TRUE(finish);
    EXPECT_LT(difference, 0);
}

// A best run is raced only when one is kept, and one that is no replay of
// the level leaves the level without a ghost.
TEST_F(GhostRace, BestRunsRaceWhenKeptAndFit) {
    const std::string level_set = dir.file("set.txt");
    const std::string best_run = dir.file("set-1.replay");
    const struct {
        const char* name;
        std::string text;  // the best run's file, or empty for none
        bool races;
    } cases[] = {
        {"none kept", "", false},
        {"kept", fixture::read_file(ghost_file(FLAT_OUT)), true},
        {"damaged", "gyrotube replay 1\nset x\n", false},
        {"another map", "gyrotube replay 1\nset x\nstart level 1\nlevel 1 best 1 map 0000000000000000\n01 1 1\nend\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(best_run.c_str());
        if (!c.text.empty()) fixture::write_file(best_run, c.text);
        ghost_use_best_runs(level_set.c_str());
        Ride player = at_runup();
        RideEvents events;
        ride_step(&player, set, CTRL_UP, 1, &events);
        ghost_follow(player, set);
        EXPECT_EQ(ghost_ride() != nullptr, c.races);
    }
}

// Where the ghost is drawn in the player's view: ahead on the floor it is
// straight below the vanishing point, higher up and smaller the further
// ahead; a jump raises it towards the centre; round the tube it turns with
// the wall; behind the player or past the table's depth it is not drawn.
TEST(GhostPlace, FollowsTheTubesDepthAngleAndHeight) {
    Ride player{};
    player.x = TUNNEL_START_X;
    player.y = TUNNEL_START_Y;
    player.depth = 1000;
    const int centre_x = TUNNEL_TABLE_WIDTH / 2 - player.x;   // the vanishing point's column
    const int centre_y = TUNNEL_TABLE_HEIGHT / 2 - player.y;  // and row
    // The craft's centre rides at 124 256ths of a turn on from its rotation:
    // on the view's own rotation, a little left of straight down.
    const struct {
        const char* name;
        std::int32_t ahead;  // depth units
        std::uint32_t turn;  // the ghost's rotation less the player's
        int height;
        bool drawn;
    } cases[] = {
        {"level", 0, 0, 0, false},  {"behind", -40, 0, 0, false},   {"near", 40, 0, 0, true},
        {"far", 400, 0, 0, true},   {"raised", 40, 0, 40, true},    {"past the table", 924, 0, 0, false},
        {"deepest", 923, 0, 0, true}, {"on the left", 40, 196, 0, true}, {"overhead", 40, 132, 0, true},
    };
    GhostPlace near{};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ride ghost = player;
        ghost.depth = player.depth + static_cast<std::uint32_t>(c.ahead);
        ghost.rotation = player.rotation + c.turn;
        ghost.height = c.height;
        GhostPlace place{};
        ASSERT_EQ(ghost_place(player, ghost, &place), c.drawn);
        if (!c.drawn) continue;
        const int dx = place.x - centre_x, dy = place.y - centre_y;
        const std::string name = c.name;
        if (name == "near") {
            near = place;
            EXPECT_GT(dy, 0) << "below the vanishing point";
            EXPECT_LT(dx, 0) << "a little left";
            EXPECT_GT(dy, -8 * dx);
            EXPECT_EQ(place.frame, 8) << "upright";
            EXPECT_EQ(place.size, 9600 / (40 + 32) * 67 / 256);
        } else if (name == "far") {
            EXPECT_LT(place.y, near.y);
            EXPECT_LT(place.size, near.size);
            EXPECT_GT(place.size, 0);
        } else if (name == "raised") {
            EXPECT_LT(place.y, near.y) << "towards the centre";
            EXPECT_EQ(place.size, near.size) << "at the same depth";
        } else if (name == "on the left") {
            // 196 + 124 is 64 past a whole turn: a quarter turn on from straight up.
            EXPECT_LT(dx, 0);
            EXPECT_EQ(dy, 0);
            EXPECT_EQ(place.frame, 4);
        } else if (name == "overhead") {
            EXPECT_LT(dy, 0) << "above the vanishing point";
            EXPECT_EQ(place.frame, 0);
        }
    }
}

}  // namespace
