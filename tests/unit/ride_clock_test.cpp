// The race clock: the ride counts the frame periods of its race itself, from
// the start line on; a pause holds it, the finish stops it, a crash and a
// level's start clear it. Driven pass by pass through ride_step, with the
// frame counts the pacer reports where lateness matters.
#include "levels_in_memory.h"
#include "ride.h"
#include "timer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr ControlFlags NONE = 0;
constexpr std::uint32_t FLOOR = 0xFFFFFFFFu;
constexpr std::uint32_t GAP = 0;
constexpr int RINGS = 200;
constexpr int GAP_RING = 150;  // on the second level only

std::vector<std::uint32_t> with_gap() {
    std::vector<std::uint32_t> rings(RINGS, FLOOR);
    rings[GAP_RING] = GAP;
    return rings;
}

// A millisecond clock that moves only when the pacer sleeps or a test says so.
std::uint32_t now;
std::uint32_t fake_ticks() { return now; }
void fake_delay(std::uint32_t ms) { now += ms; }

class RaceClock : public ::testing::Test {
protected:
    fixture::LevelsInMemory levels{{std::vector<std::uint32_t>(RINGS, FLOOR), with_gap()}};
    Ride ride = ride_title(levels.set());
    RideEvents events{};

    void step(ControlFlags flags, int frames = 1) { ride_step(&ride, levels.set(), flags, frames, &events); }
    std::int64_t ms() const { return ride_race_ms(ride); }

    // Up held through the run-up until the pass that crosses the start line.
    void cross_start_line() {
        ASSERT_EQ(ride.state, STATE_RUNUP);
        for (int i = 0; ride.state == STATE_RUNUP; ++i) {
            ASSERT_LT(i, 100) << "the start line never reached";
            step(CTRL_UP);
        }
        ASSERT_EQ(ride.state, STATE_RACE);
    }

    // Out of a wait (finished or crashed) with A, once the countdown is over.
    void go_on() {
        step(NONE, 11);
        step(CTRL_ACTION);
        ASSERT_EQ(ride.state, STATE_RUNUP);
    }
};

TEST_F(RaceClock, RunsFromTheStartLineHoldsWhilePausedStopsAtTheFinishAndClears) {
    EXPECT_EQ(ms(), 0) << "cleared";
    step(CTRL_ACTION);
    EXPECT_EQ(ms(), 0) << "the run-up is not timed";
    cross_start_line();
    EXPECT_EQ(ms(), 0) << "the start line starts it at 0";
    // Ten periods, the last of them the pass that pauses.
    for (int i = 0; i < 9; ++i) step(NONE);
    step(CTRL_PAUSE);
    ASSERT_EQ(ride.state, STATE_PAUSED);
    EXPECT_EQ(ms(), 270);

    for (int i = 0; i < 5; ++i) step(NONE);
    for (int i = 0; i < 5; ++i) step(CTRL_UP | CTRL_ACTION, 3);
    EXPECT_EQ(ms(), 270) << "stands still while paused";
    step(CTRL_PAUSE);
    ASSERT_EQ(ride.state, STATE_RACE);
    EXPECT_EQ(ms(), 270) << "goes on from the paused value";
    // The craft reaches the end of the tube: the finishing pass still counts.
    ride.depth = RINGS << TUNNEL_RING_SHIFT;
    step(NONE);
    ASSERT_EQ(ride.state, STATE_NAME_ENTRY);
    EXPECT_EQ(ms(), 297);

    // Stopped through the name entry, whose record it is, and after it.
    for (int i = 0; i < RIDE_INITIALS; ++i) step(CTRL_ACTION);
    ASSERT_EQ(ride.state, STATE_FINISHED);
    EXPECT_EQ(ride.best_time, 29);
    step(NONE, 11);
    EXPECT_EQ(ms(), 297) << "a stop holds it";

    step(CTRL_ACTION);
    ASSERT_EQ(ride.level, 1);
    EXPECT_EQ(ms(), 0) << "a level's start clears it";
    cross_start_line();
    step(NONE);
    EXPECT_EQ(ms(), 27) << "a fresh start runs from 0 again";

    ride.depth = GAP_RING << TUNNEL_RING_SHIFT;
    step(NONE);
    ASSERT_EQ(ride.state, STATE_CRASHED);
    EXPECT_EQ(ms(), 0) << "a crash clears it";
    step(NONE);
    EXPECT_EQ(ms(), 0);
    go_on();
    EXPECT_EQ(ms(), 0);
}

TEST_F(RaceClock, CountsEveryPeriodThePacerReports) {
    timer_set_clock(fake_ticks, fake_delay);
    now = 5000;
    step(CTRL_ACTION);
    cross_start_line();
    timer_init(37);

    // The first pass late by a long stall moves by the 5 whole periods reported.
    now += 100;
    const int frames = timer_tick();
    ASSERT_EQ(frames, 5);
    step(NONE, frames);
    EXPECT_EQ(ms(), 5 * 27);

    // 37 passes on time are 999 ms.
    const std::int64_t before = ms();
    for (int i = 0; i < 37; ++i) step(NONE, timer_tick());
    EXPECT_EQ(ms() - before, 999);
    timer_set_clock(nullptr, nullptr);
}

}  // namespace
