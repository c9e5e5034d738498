// The game's states and the craft's physics, driven the way the main loop
// drives them: per-update control flags and frame counts fed to game_update.
#include "game_world.h"

#include <cstdint>
#include <vector>

namespace {

using world::FLOOR;
using world::GAP;
using world::Game;

// All bits set except the RIGHT_TILE bit, so the ring's only hole lies under the right edge.
constexpr std::uint32_t RIGHT_EDGE_HOLE = ~(1u << world::RIGHT_TILE);
constexpr std::uint32_t LEFT_EDGE_HOLE = ~(1u << world::LEFT_TILE);
constexpr ControlFlags NONE = 0;

std::vector<std::uint32_t> rings(int count, std::uint32_t mask) {
    return std::vector<std::uint32_t>(count, mask);
}

using States = Game;

TEST_F(States, TitleStartsTheFirstLevelWithFiveAttemptsAndTheEngine) {
    set_levels({rings(4, FLOOR)});
    run(NONE);
    EXPECT_EQ(game_ride.state, STATE_TITLE);
    EXPECT_EQ(game_engine_voice, -1);

    // Non-zero values set on the title screen show that starting a game resets them.
    game_ride.speed = 7;
    game_ride.height = 3;
    game_ride.vspeed = 5;
    game_ride.steer = 9;
    game_ride.rotation = 77;
    run(CTRL_ACTION);
    EXPECT_EQ(game_ride.state, STATE_RUNUP);
    EXPECT_EQ(game_ride.retries, 5);
    EXPECT_EQ(game_ride.splash, -1);
    EXPECT_EQ(game_ride.speed, 0);
    EXPECT_EQ(game_ride.height, 0);
    EXPECT_EQ(game_ride.vspeed, 0);
    EXPECT_EQ(game_ride.steer, 0);
    // Placed 100 depth units before ring 0 and not moved at speed 0.
    EXPECT_EQ(game_ride.depth, 0u - 100u);
    EXPECT_EQ(game_ride.rotation, 0u);
    EXPECT_EQ(ride_race_ms(game_ride), 0);
    ASSERT_EQ(game_engine_voice, 0);
    EXPECT_EQ(audio_voices[0].data, game_engine_sound->data);
    EXPECT_TRUE(audio_voices[0].loop);
    EXPECT_EQ(audio_voices[0].volume, 256);
    EXPECT_EQ(audio_voices[0].step, 0xC000u);  // idle pitch after the view step
}

TEST_F(States, RunUpNeverCrashesAndTheRaceClockStartsAtTheStartLine) {
    set_levels({rings(5, GAP)});
    run(CTRL_ACTION);
    // At speed 0 a hundred updates never move the craft toward the start line.
    for (int i = 0; i < 100; ++i) run(NONE);
    EXPECT_EQ(game_ride.state, STATE_RUNUP) << "at speed 0 the start line is never reached";
    EXPECT_EQ(ride_race_ms(game_ride), 0);

    int updates = 0;
    // The cap of 200 updates makes a run-up that never ends fail instead of looping.
    while (game_ride.state == STATE_RUNUP && updates < 200) {
        EXPECT_EQ(ride_race_ms(game_ride), 0);
        EXPECT_EQ(game_ride.retries, 5);
        run(CTRL_UP);
        ++updates;
    }
    ASSERT_EQ(game_ride.state, STATE_RACE);
    EXPECT_EQ(game_ride.splash, -1);
    // Crossing the start line rings the bell at half volume, 128 of 256.
    EXPECT_GE(world::Game::voice_of(game_bell_sound), 0);
    EXPECT_EQ(audio_voices[world::Game::voice_of(game_bell_sound)].volume, 128);
    // 5 * 8 is the end of the five rings, so the race begins while the craft is still inside the
    // level.
    EXPECT_LT(game_ride.depth, 5u * 8u);

    run(CTRL_UP);  // every ring is a gap: the race's hole test crashes at once
    EXPECT_EQ(game_ride.state, STATE_CRASHED);
    // A crash costs one of the five attempts and leaves the race clock at 0.
    EXPECT_EQ(game_ride.retries, 4);
    EXPECT_EQ(ride_race_ms(game_ride), 0);
}

// A stall (the process stopped, a suspend) reports many frame periods in one
// update: the craft may pass the start line, or the whole level, at once.
TEST_F(States, TheRunUpEndsOnCrossingTheStartLineHoweverFarOneUpdateMoves) {
    for (int frames : {4, 500, 100000}) {
        SCOPED_TRACE(frames);
        set_levels({rings(5, FLOOR)});
        run(CTRL_ACTION);
        // Speed 80 moves 80 / 4 = 20 depth units per frame, as the depth check below shows.
        game_ride.speed = 80;  // 20 depth units a frame period
        run(CTRL_UP, frames);
        ASSERT_EQ(game_ride.state, STATE_RUNUP);
        // From -100 wrapped, 4 frames reach -20, still before the line, while 500 and 100000
        // frames go well past it; the unsigned sum wraps like depth does.
        EXPECT_EQ(game_ride.depth, 0u - 100u + 20u * static_cast<unsigned>(frames));
        run(CTRL_UP);
        // The crossing is seen in the update after the move, however far that move went.
        EXPECT_EQ(game_ride.state, frames == 4 ? STATE_RUNUP : STATE_RACE);
    }
}

TEST_F(States, ThrottleBrakeAndSteeringScaleWithTheFrameCount) {
    set_levels({rings(2000, FLOOR)});
    start_race(0);
    struct Case {
        ControlFlags flags;
        int frames;
        int speed, steer;                  // before
        int expected_speed, expected_steer;
    };
    // Throttle adds 1 per frame up to 80; braking takes 2 per frame down to 0; steering moves 1
    // per frame within -60 to 60, and the opposite side's steering returns 1 per frame toward 0 as
    // well.
    const Case cases[] = {
        {CTRL_UP, 1, 0, 0, 1, 0},
        {CTRL_UP, 3, 10, 0, 13, 0},
        {CTRL_UP, 3, 79, 0, 80, 0},
        {CTRL_UP, 1, 80, 0, 80, 0},
        {CTRL_DOWN, 1, 10, 0, 8, 0},
        {CTRL_DOWN, 3, 10, 0, 4, 0},
        {CTRL_DOWN, 3, 5, 0, 0, 0},
        {CTRL_UP | CTRL_DOWN, 2, 10, 0, 8, 0},  // +2 then -4
        {CTRL_RIGHT, 1, 0, 0, 0, -1},
        {CTRL_RIGHT, 4, 0, -58, 0, -60},
        {CTRL_RIGHT, 1, 0, 5, 0, 3},       // turning right and the left returning
        {CTRL_LEFT, 3, 0, 0, 0, 3},
        {CTRL_LEFT, 3, 0, 59, 0, 60},
        {CTRL_LEFT, 2, 0, -5, 0, -1},      // the right steering returning as well
        {NONE, 3, 0, -2, 0, 0},
        {NONE, 3, 0, 7, 0, 4},
        {CTRL_LEFT | CTRL_RIGHT, 1, 0, 5, 0, 5},
    };
    for (const Case& c : cases) {
        game_ride.speed = c.speed;
        game_ride.steer = c.steer;
        // Depth is reset to 0 each case so the craft stays over floor rings and the race never
        // ends here.
        game_ride.depth = 0;
        run(c.flags, c.frames);
        EXPECT_EQ(game_ride.speed, c.expected_speed) << "flags " << int(c.flags) << " frames " << c.frames;
        EXPECT_EQ(game_ride.steer, c.expected_steer) << "flags " << int(c.flags) << " frames " << c.frames;
        EXPECT_EQ(game_ride.state, STATE_RACE);
    }
}

TEST_F(States, HoldingUpReachesFullSpeedIn80UpdatesAndBrakingTakes40) {
    set_levels({rings(2000, FLOOR)});
    start_race(0);
    for (int i = 1; i <= 80; ++i) {
        run(CTRL_UP);
        // One per update at one frame an update: speed i after i updates.
        ASSERT_EQ(game_ride.speed, i);
    }
    run(CTRL_UP);
    EXPECT_EQ(game_ride.speed, 80);
    for (int i = 1; i <= 40; ++i) {
        run(CTRL_DOWN);
        // Braking takes 2 per update, so 80 is gone in 40 updates.
        ASSERT_EQ(game_ride.speed, 80 - 2 * i);
    }
}

// A jump from the wall over a ring whose hole lies under the right edge only:
// sparks fly in every update that ends on the wall, never in the air.
struct JumpCase {
    int frames;
    std::vector<int> heights;  // after each update following the press
    int final_vspeed;
};

TEST_F(States, JumpHeightsAtOneAndTwoFramesPerUpdate) {
    // At one frame the climb adds 30, 28, then 26 and stops at 84, then the craft sinks 2 per
    // update above 59 before gravity takes it down; at two frames it touches down at 0 still
    // moving at -20.
    const JumpCase cases[] = {
        {1, {30, 58, 84, 82, 80, 78, 76, 74, 72, 70, 68, 66, 64, 62, 60, 58, 54, 48, 40, 30, 18, 4, 0}, 0},
        {2, {28, 52, 72, 68, 64, 60, 56, 48, 36, 20, 0}, -20},
    };
    set_levels({rings(10, RIGHT_EDGE_HOLE)});
    // The craft starts at ring 2, over a ring with a hole under the right edge.
    start_race(2 * 8);
    for (const JumpCase& c : cases) {
        game_ride.height = 0;
        game_ride.vspeed = 0;
        std::int32_t thrown = game_sparks.next;
        run(CTRL_ACTION, c.frames);
        EXPECT_EQ(game_ride.height, 0) << "the craft leaves the wall in the next update";
        EXPECT_EQ(game_ride.vspeed, 32);
        // The press happens while still on the wall, so the hole test throws sparks in that same
        // update.
        EXPECT_NE(game_sparks.next, thrown) << "still on the wall in the update of the press";
        EXPECT_GE(world::Game::voice_of(game_jump_sound), 0);
        for (std::size_t i = 0; i < c.heights.size(); ++i) {
            thrown = game_sparks.next;
            // Throttle and jump are ignored in the air.
            run(CTRL_UP | CTRL_ACTION, c.frames);
            EXPECT_EQ(game_ride.height, c.heights[i]) << c.frames << " frames, update " << i + 1;
            EXPECT_EQ(game_sparks.next != thrown, game_ride.height == 0)
                << c.frames << " frames, update " << i + 1 << ": the hole test runs only on the wall";
            // Speed stays 0 because throttle held in the air is ignored.
            EXPECT_EQ(game_ride.speed, 0);
        }
        EXPECT_EQ(game_ride.vspeed, c.final_vspeed);
        EXPECT_EQ(game_ride.state, STATE_RACE);
    }
    // At two frames the craft touched down with speed left: the next update
    // lands it for good, and only the one after takes the throttle.
    run(CTRL_UP, 2);
    EXPECT_EQ(game_ride.height, 0);
    EXPECT_EQ(game_ride.vspeed, 0);
    EXPECT_EQ(game_ride.speed, 0);
    run(CTRL_UP, 2);
    EXPECT_EQ(game_ride.speed, 2);
}

TEST_F(States, CeilingStopsTheClimbButNeverClampsTheHeight) {
    set_levels({rings(10, FLOOR)});
    start_race(8);
    game_ride.height = 50;
    game_ride.vspeed = 20;
    run(NONE, 1);
    // 50 plus 20 less 2 for the frame gives 68; climbing above the ceiling zeroes vspeed but
    // leaves the height above it.
    EXPECT_EQ(game_ride.height, 68);
    EXPECT_EQ(game_ride.vspeed, 0);
    run(NONE, 3);  // sinks by 2 x frames while above 59
    EXPECT_EQ(game_ride.height, 62);
    EXPECT_EQ(game_ride.vspeed, 0);
    run(NONE, 3);
    // Three more frames sink 6 again, to 56, and now leave a vertical speed of -6, 2 per frame.
    EXPECT_EQ(game_ride.height, 56);
    EXPECT_EQ(game_ride.vspeed, -6);
}

TEST_F(States, JumpPressedOverAFullGapStillCrashes) {
    std::vector<std::uint32_t> map = rings(10, FLOOR);
    map[3] = GAP;
    set_levels({map});
    // 3 * 8 + 2 places the craft inside ring 3, the full gap.
    start_race(3 * 8 + 2);
    // The hole test runs in the update of the press, so pressing A over the gap does not save the
    // craft.
    run(CTRL_ACTION);
    EXPECT_EQ(game_ride.state, STATE_CRASHED);
    EXPECT_EQ(game_ride.retries, 4);
    EXPECT_EQ(game_ride.splash, 3);
    EXPECT_EQ(game_ride.countdown, 10);
    EXPECT_EQ(ride_race_ms(game_ride), 0);
    EXPECT_GE(world::Game::voice_of(game_crash_sound), 0);
    // Five throws of 20 sparks, directions -2 to 2.
    EXPECT_EQ(game_sparks.next, 100);
}

TEST_F(States, AHoleUnderOneEdgeThrowsSparksAwayFromTheFloorInEveryUpdate) {
    struct Case {
        std::uint32_t mask;
        int side;  // sign of the sparks' mean horizontal speed
    };
    for (const Case c : {Case{RIGHT_EDGE_HOLE, 1}, Case{LEFT_EDGE_HOLE, -1}}) {
        SCOPED_TRACE(c.side);
        set_levels({rings(10, c.mask)});
        start_race(4 * 8);
        for (int update = 1; update <= 12; ++update) {
            for (Voice& v : audio_voices) v.length = 0;  // let each sound be seen afresh
            const std::int32_t before = game_sparks.next;
            // Updates alternate between two frames and one, so sparks are thrown whatever the
            // frame count.
            run(NONE, 1 + update % 2);
            // Each update on the wall throws 20 sparks; the index wraps to 0 once a throw would
            // pass 199, e.g. 180 + 20 = 200 gives 0.
            EXPECT_EQ(game_sparks.next, before + 20 > 199 ? 0 : before + 20) << "update " << update;
            const int v = world::Game::voice_of(game_sparks_sound);
            ASSERT_GE(v, 0) << "update " << update;
            EXPECT_EQ(audio_voices[v].volume, 256);
            EXPECT_FALSE(audio_voices[v].loop);
            int sum = 0;
            for (int i = game_sparks.next; i < game_sparks.next + 20; ++i) sum += game_sparks.sparks[i].vx;
            // With the hole under the right edge the sparks go right on average, and with it under
            // the left edge, left.
            EXPECT_EQ(sum > 0 ? 1 : -1, c.side) << "update " << update;
        }
        EXPECT_EQ(game_ride.state, STATE_RACE);
    }
}

TEST_F(States, FinishingInExactlyTheBestTimeKeepsTheRecord) {
    // 37 updates on the floor, then the craft is moved past the last ring:
    // the race took 38 frame periods of 27 ms, 1026 ms, which is 102 cs.
    struct Case {
        int best;
        GameState state;
        int best_after;
    };
    const Case cases[] = {
        {103, STATE_NAME_ENTRY, 102},
        {102, STATE_FINISHED, 102},
        {101, STATE_FINISHED, 101},
        {-1, STATE_NAME_ENTRY, 102},  // a huge record time read as unsigned
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.best);
        // Beating the record needs a strictly lower time: 103 beaten by 102, 102 kept, 101 kept.
        set_levels({rings(6, FLOOR)}, {c.best});
        game_ride.countdown = 0;
        start_race(0);
        for (int i = 0; i < 37; ++i) run(NONE);
        // 6 * 8 is past the last of the six rings, so this update finishes.
        game_ride.depth = 6 * 8;
        run(NONE);
        EXPECT_EQ(game_ride.state, c.state);
        EXPECT_EQ(game_ride.best_time, c.best_after);
        // The stored initials stay as set_levels left them; they change only once a name is
        // entered.
        EXPECT_STREQ(game_ride.best_initials, "zil");
        EXPECT_EQ(game_ride.splash, 2);
        EXPECT_EQ(ride_race_ms(game_ride), 1026);
        EXPECT_GE(world::Game::voice_of(game_bell_sound), 0);
        if (c.state == STATE_NAME_ENTRY) {
            EXPECT_STREQ(game_ride.name, "___");
            EXPECT_EQ(game_ride.name_pos, 0);
            EXPECT_EQ(game_ride.cursor, 0);
        } else {
            // Without a record the wait of 10 starts at once, before A is taken.
            EXPECT_EQ(game_ride.countdown, 10);
        }
        run(NONE);
        EXPECT_EQ(ride_race_ms(game_ride), 1026) << "the race clock stays stopped";
    }
}

TEST_F(States, FinishedGoesOnToTheNextLevelAndAfterTheLastOneEndsTheGame) {
    // Records of 1 cs are lower than any race time, so both finishes skip name entry.
    set_levels({rings(6, FLOOR), rings(3, FLOOR)}, {1, 1});  // records no race beats
    start_race(6 * 8);
    run(NONE);
    ASSERT_EQ(game_ride.state, STATE_FINISHED);
    // Ten updates use up the countdown of 10; the eleventh press goes on.
    for (int i = 0; i < 10; ++i) {
        run(CTRL_ACTION);
        ASSERT_EQ(game_ride.state, STATE_FINISHED) << "waits while the countdown is not negative";
    }
    run(CTRL_ACTION);
    EXPECT_EQ(game_ride.state, STATE_RUNUP);
    EXPECT_EQ(game_ride.level, 1);
    // The next level starts with a fresh five attempts.
    EXPECT_EQ(game_ride.retries, 5);
    EXPECT_EQ(levels_set.levels[game_ride.level].map->count, 3);

    // The craft is put straight into the race at depth 0 with the clock running, skipping the
    // run-up.
    game_ride.depth = 0;
    game_ride.state = STATE_RACE;
    game_ride.retries = 2;
    game_ride.clock = CLOCK_RUNNING;  // the start line crossed
    game_ride.race_frames = 0;
    for (int i = 0; i < 3; ++i) run(NONE);
    game_ride.depth = 3 * 8;
    run(NONE);
    ASSERT_EQ(game_ride.state, STATE_FINISHED);
    const int time = ride_race_ms(game_ride);
    // Three updates plus the finishing update make four frame periods.
    EXPECT_EQ(time, 4 * world::PERIOD_MS);
    // Ten waiting updates and one press past the last level end the game.
    for (int i = 0; i < 11; ++i) run(CTRL_ACTION);
    EXPECT_EQ(game_ride.state, STATE_GAME_OVER);
    EXPECT_EQ(game_ride.level, 0);
    EXPECT_EQ(game_ride.splash, 1);
    EXPECT_EQ(game_ride.countdown, 60);
    EXPECT_EQ(game_engine_voice, -1);
    EXPECT_EQ(audio_voices[0].length, 0u) << "the engine stopped";
    // The countdown of 60 holds the game-over screen for 60 updates; the 61st returns to the
    // title.
    for (int i = 0; i < 60; ++i) {
        run(NONE);
        ASSERT_EQ(game_ride.state, STATE_GAME_OVER);
    }
    run(NONE);
    EXPECT_EQ(game_ride.state, STATE_TITLE);
    EXPECT_EQ(game_ride.splash, 0);
    EXPECT_EQ(levels_set.levels[game_ride.level].map->count, 6) << "the first level's tube again";
    EXPECT_EQ(ride_race_ms(game_ride), time) << "the last race time stays until the next start";
}

TEST_F(States, FiveCrashesEndTheGameWithTheRaceClockAtZero) {
    std::vector<std::uint32_t> map = rings(20, FLOOR);
    map[5] = GAP;
    set_levels({map});
    run(CTRL_ACTION);
    for (int attempt = 1; attempt <= 5; ++attempt) {
        SCOPED_TRACE(attempt);
        ASSERT_EQ(game_ride.state, STATE_RUNUP);
        ASSERT_EQ(game_ride.retries, 6 - attempt);
        game_ride.depth = 0;
        game_ride.speed = 16;  // 4 depth units an update: ring 5 within 10 updates
        int updates = 0;
        while (game_ride.state == STATE_RUNUP || game_ride.state == STATE_RACE) {
            run(NONE);
            // Ring 5 is reached within about 10 updates at speed 16, so 20 is a cap, not a target.
            ASSERT_LT(++updates, 20);
        }
        EXPECT_EQ(ride_race_ms(game_ride), 0);
        if (attempt < 5) {
            EXPECT_EQ(game_ride.state, STATE_CRASHED);
            EXPECT_EQ(game_ride.retries, 5 - attempt);
            // Ten updates use up the crash countdown; the eleventh press starts the next attempt
            // at the run-up.
            for (int i = 0; i < 10; ++i) run(CTRL_ACTION);
            EXPECT_EQ(game_ride.state, STATE_CRASHED);
            run(CTRL_ACTION);
            EXPECT_EQ(game_engine_voice, 0) << "the engine runs on through a crash";
        }
    }
    // The fifth crash leaves no attempts and goes to game over with its countdown of 60.
    EXPECT_EQ(game_ride.state, STATE_GAME_OVER);
    EXPECT_EQ(game_ride.retries, 0);
    EXPECT_EQ(game_ride.splash, 1);
    EXPECT_EQ(game_ride.countdown, 60);
    EXPECT_EQ(game_engine_voice, -1);
    EXPECT_EQ(ride_race_ms(game_ride), 0);
    // The craft coasts to a stop meanwhile.
    for (int i = 0; i < 16; ++i) run(NONE);
    // Coasting loses 1 per update: 16 updates from speed 16 to 0.
    EXPECT_EQ(game_ride.speed, 0);
}

TEST_F(States, PauseFreezesTheRaceAndResumeGoesOn) {
    set_levels({rings(100, FLOOR)});
    start_race(0);
    game_ride.speed = 40;
    for (int i = 0; i < 10; ++i) run(NONE);
    // The whole ride is copied so depth after the pause and resume can be compared with it.
    const Ride before = game_ride;
    run(CTRL_PAUSE);
    EXPECT_EQ(game_ride.state, STATE_PAUSED);
    EXPECT_EQ(game_ride.splash, 4);
    // Pausing turns the engine down to volume 1 instead of stopping it.
    EXPECT_EQ(audio_voices[game_engine_voice].volume, 1);
    const int paused_at = ride_race_ms(game_ride);
    EXPECT_EQ(paused_at, 11 * world::PERIOD_MS);
    EXPECT_EQ(game_ride.depth, before.depth) << "no view step in the update that pauses";

    // Throttle, steering and jump held while paused change nothing.
    for (int i = 0; i < 20; ++i) run(CTRL_UP | CTRL_LEFT | CTRL_ACTION, 2);
    EXPECT_EQ(game_ride.state, STATE_PAUSED);
    EXPECT_EQ(game_ride.speed, 40);
    EXPECT_EQ(game_ride.steer, 0);
    EXPECT_EQ(game_ride.vspeed, 0);
    EXPECT_EQ(game_ride.depth, before.depth);
    EXPECT_EQ(ride_race_ms(game_ride), paused_at);

    run(CTRL_PAUSE);
    EXPECT_EQ(game_ride.state, STATE_RACE);
    EXPECT_EQ(game_ride.splash, -1);
    EXPECT_EQ(audio_voices[game_engine_voice].volume, 256);
    // Resuming moves the view by speed 40 / 4 = 10 depth units in the same update.
    EXPECT_EQ(game_ride.depth, before.depth + 10) << "the resuming update moves the view";
    EXPECT_EQ(ride_race_ms(game_ride), paused_at);
    run(NONE);
    // The clock goes on from where it paused, one period per update.
    EXPECT_EQ(ride_race_ms(game_ride), paused_at + world::PERIOD_MS);
}

TEST_F(States, ViewStepPlacesTheWindowAndMovesTheView) {
    set_levels({rings(4, FLOOR)});
    run(CTRL_ACTION);  // the engine runs from here on
    struct Case {
        int steer, speed, height, frames;
        std::uint32_t depth, rotation;  // before
        int x, y;
        std::uint32_t expected_depth, expected_rotation;
        std::uint32_t pitch;
    };
    // Rows show x = 80 - steer, y = 84 + speed / 4 - height, depth grows by speed * frames / 4,
    // rotation falls by steer * frames / 4 floored, and pitch is 0xC000 + speed * 65536 / 80. E.g.
    // steer 60, speed 80: x 20, y 104, depth 100 + 20, rotation -15, pitch 0x1C000.
    const Case cases[] = {
        {0, 0, 0, 1, 100, 0, 80, 84, 100, 0, 0xC000},
        {60, 80, 0, 1, 100, 0, 20, 104, 120, 0u - 15, 0x1C000},
        {-60, 40, 84, 1, 100, 0, 140, 10, 110, 15, 0xC000 + 40 * 65536 / 80},
        {5, 1, 0, 1, 0, 0, 75, 84, 0, 0u - 1, 0xC000 + 65536 / 80},   // 5 / 4 floors to 1
        {-5, 3, 0, 1, 0, 0, 85, 84, 0, 2, 0xC000 + 3 * 65536 / 80},   // -5 / 4 floors to -2
        {-1, 0, 0, 1, 0, 7, 81, 84, 0, 8, 0xC000},                   // -1 / 4 floors to -1
        {-5, 3, 0, 3, 0, 0, 85, 84, 2, 4, 0xC000 + 3 * 65536 / 80},   // -15 / 4 floors to -4
        {0, 80, 0, 2, 0xFFFFFFF0u, 0, 80, 104, 24, 0, 0x1C000},       // depth wraps
        {3, 80, 0, 1, 0, 1, 77, 104, 20, 1, 0x1C000},  // 3 / 4 floors to 0
    };
    for (const Case& c : cases) {
        game_ride.state = STATE_TITLE;  // its handler leaves the craft alone
        game_ride.steer = c.steer;
        game_ride.speed = c.speed;
        game_ride.height = c.height;
        game_ride.depth = c.depth;
        game_ride.rotation = c.rotation;
        run(NONE, c.frames);
        SCOPED_TRACE(testing::Message() << "steer " << c.steer << " speed " << c.speed << " height "
                                        << c.height << " frames " << c.frames);
        EXPECT_EQ(game_ride.x, c.x);
        EXPECT_EQ(game_ride.y, c.y);
        EXPECT_EQ(game_ride.depth, c.expected_depth);
        EXPECT_EQ(game_ride.rotation, c.expected_rotation);
        EXPECT_EQ(audio_voices[game_engine_voice].step, c.pitch);
    }
}

// From 10, one frame gives 9, then four more give 5 and five more give 0; after that it falls to
// -1 and stays there.
TEST_F(States, CountdownFallsByTheFrameCountAndStopsAtMinusOne) {
    set_levels({rings(4, FLOOR)});
    game_ride.countdown = 10;
    const struct {
        int frames, countdown;
    } steps[] = {{1, 9}, {4, 5}, {5, 0}, {1, -1}, {3, -1}, {1, -1}};
    for (const auto& s : steps) {
        run(NONE, s.frames);
        EXPECT_EQ(game_ride.countdown, s.countdown);
    }
}

TEST_F(States, AnUnknownStateReturnsToTheTitle) {
    set_levels({rings(4, FLOOR), rings(7, FLOOR)});
    game_ride.level = 1;
    // Loading the second level's pictures makes the return to level 0 visible in the map's ring
    // count below.
    levels_load_pictures(1);
    // 9 is outside the states handled, so the update takes the default path.
    game_ride.state = static_cast<GameState>(9);
    game_ride.speed = 12;
    run(NONE);
    EXPECT_EQ(game_ride.state, STATE_TITLE);
    EXPECT_EQ(game_ride.level, 0);
    EXPECT_EQ(game_ride.splash, 0);
    EXPECT_EQ(game_ride.speed, 0);
    EXPECT_EQ(levels_set.levels[game_ride.level].map->count, 4);
}

}  // namespace
