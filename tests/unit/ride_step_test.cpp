// ride_step is pure: it moves the ride it is given by its inputs and nothing
// else, and it says what the shell must do as events, in order.
#include "levels_in_memory.h"
#include "ride.h"
#include "ride_compare.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <vector>

namespace {

constexpr ControlFlags NONE = 0;
constexpr std::uint32_t FLOOR = 0xFFFFFFFFu;
constexpr std::uint32_t GAP = 0;
constexpr int RINGS = 16;
constexpr int GAP_RING = 8;

std::vector<std::uint32_t> tube() {
    std::vector<std::uint32_t> rings(RINGS, FLOOR);
    rings[GAP_RING] = GAP;
    return rings;
}

TEST(RideStep, TwoCopiesSteppedAlikeStayAlikeThroughEveryState) {
    fixture::LevelsInMemory levels{{tube()}};
    const struct {
        ControlFlags flags;
        int frames;
        GameState state;  // after the pass
    } passes[] = {
        {NONE, 1, STATE_TITLE},
        {CTRL_ACTION, 1, STATE_RUNUP},
        {CTRL_UP, 20, STATE_RUNUP},  // onto the start line
        {NONE, 1, STATE_RACE},
        {CTRL_LEFT, 2, STATE_RACE},
        {CTRL_PAUSE, 1, STATE_PAUSED},
        {CTRL_UP | CTRL_ACTION, 3, STATE_PAUSED},
        {CTRL_PAUSE, 1, STATE_RACE},
        {NONE, 10, STATE_RACE},  // over the gap
        {NONE, 1, STATE_CRASHED},
        {NONE, 11, STATE_CRASHED},
        {CTRL_ACTION, 1, STATE_RUNUP},
        {CTRL_UP, 20, STATE_RUNUP},
        {NONE, 1, STATE_RACE},
        {NONE, 40, STATE_RACE},  // one long pass carries the craft past the gap and the end
        {NONE, 1, STATE_NAME_ENTRY},
        {CTRL_RIGHT, 1, STATE_NAME_ENTRY},
        {CTRL_ACTION, 1, STATE_NAME_ENTRY},
        {CTRL_ACTION, 1, STATE_NAME_ENTRY},
        {CTRL_ACTION, 1, STATE_FINISHED},
    };
    Ride a = ride_title(levels.set());
    Ride b = a;
    for (std::size_t i = 0; i < std::size(passes); ++i) {
        SCOPED_TRACE(testing::Message() << "pass " << i);
        RideEvents from_a{}, from_b{};
        ride_step(&a, levels.set(), passes[i].flags, passes[i].frames, &from_a);
        ride_step(&b, levels.set(), passes[i].flags, passes[i].frames, &from_b);
        ASSERT_EQ(a.state, passes[i].state);
        fixture::expect_same_ride(a, b);
        fixture::expect_same_events(from_a, from_b);
    }
    EXPECT_STREQ(a.best_initials, "BBB");
    EXPECT_EQ(levels[0].best_time, RIDE_DEFAULT_BEST_TIME) << "the set's record is the shell's to keep";
    EXPECT_STREQ(levels[0].best_initials, RIDE_DEFAULT_INITIALS);
}

// A crash says first that the race is over, then the sound, then the sparks
// from left to right: the shell carries them out in this order.
TEST(RideStep, ACrashSaysWhatHappenedInTheOrderToCarryItOut) {
    const struct {
        int retries;  // before the crash
        GameState state;
        RideEventKind last;  // after the throws: the view step's pitch, or the engine stopped
    } cases[] = {
        {2, STATE_CRASHED, RIDE_ENGINE_PITCH},
        {1, STATE_GAME_OVER, RIDE_ENGINE_STOP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.retries);
        fixture::LevelsInMemory levels{{tube()}};
        Ride ride = ride_title(levels.set());
        RideEvents events{};
        ride_start_level(&ride, levels.set(), 0, &events);
        ride.state = STATE_RACE;
        ride.clock = CLOCK_RUNNING;
        ride.retries = c.retries;
        ride.depth = GAP_RING << TUNNEL_RING_SHIFT;
        ride_step(&ride, levels.set(), NONE, 1, &events);
        EXPECT_EQ(ride.state, c.state);

        const struct {
            RideEventKind kind;
            std::int64_t value;
        } expected[] = {
            {RIDE_RACE_CRASHED, GAP_RING},
            {RIDE_PLAY, SOUND_CRASH},
            {RIDE_SPARKS, -2},
            {RIDE_SPARKS, -1},
            {RIDE_SPARKS, 0},
            {RIDE_SPARKS, 1},
            {RIDE_SPARKS, 2},
            {c.last, c.last == RIDE_ENGINE_PITCH ? 0xC000 : 0},
        };
        ASSERT_EQ(events.count, static_cast<int>(std::size(expected)));
        for (std::size_t i = 0; i < std::size(expected); ++i) {
            EXPECT_EQ(events.list[i].kind, expected[i].kind) << "event " << i;
            EXPECT_EQ(events.list[i].value, expected[i].value) << "event " << i;
        }
    }
}

}  // namespace
