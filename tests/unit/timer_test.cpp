#include "timer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A millisecond clock that moves only when the pacer sleeps or a test says so.
std::uint32_t now;
std::vector<std::uint32_t> sleeps;

std::uint32_t fake_ticks() { return now; }
void fake_delay(std::uint32_t ms) {
    sleeps.push_back(ms);
    now += ms;
}

class Pacer : public ::testing::Test {
protected:
    void SetUp() override {
        now = 5000;
        sleeps.clear();
        timer_set_clock(fake_ticks, fake_delay);
    }
    void TearDown() override { timer_set_clock(nullptr, nullptr); }
};

TEST_F(Pacer, PeriodFollowsTheRateWithItsLimits) {
    const struct {
        int rate, period;
    } cases[] = {{0, 1000}, {-5, 1000}, {1, 1000}, {37, 27}, {60, 16}, {100, 16}};
    for (const auto& c : cases) {
        sleeps.clear();
        timer_init(c.rate);
        EXPECT_EQ(timer_period, c.period) << c.rate;
        EXPECT_EQ(sleeps, std::vector<std::uint32_t>{static_cast<std::uint32_t>(c.period)});
        EXPECT_EQ(timer_frame, 1);
    }
}

TEST_F(Pacer, OnTimeTicksSleepToTheDeadline) {
    timer_init(37);  // sleeps to start + 27, the first deadline
    EXPECT_EQ(timer_tick(), 1) << "exactly on the first deadline";
    now += 10;  // the frame took 10 ms of work
    sleeps.clear();
    EXPECT_EQ(timer_tick(), 1);
    EXPECT_EQ(sleeps, std::vector<std::uint32_t>{17}) << "27 - 10 ms to the second deadline";
    EXPECT_EQ(timer_frame, 3);
    // 37 frames at full speed advance the pacer clock by 999 ms (the race
    // clock's count of them: ride_clock_test).
    const int started = timer_frame;
    const std::uint32_t start_ms = now;
    for (int i = 0; i < 37; ++i) timer_tick();
    EXPECT_EQ(timer_frame - started, 37);
    EXPECT_EQ(now - start_ms, 999u);
}

TEST_F(Pacer, LateTicksReportThePeriodsThatPassed) {
    const struct {
        int late_ms, frames;
    } cases[] = {{0, 1}, {1, 2}, {27, 2}, {28, 3}, {54, 3}, {55, 4}};
    for (const auto& c : cases) {
        timer_init(37);
        const std::uint32_t deadline = timer_start_ticks + timer_frame * timer_period;
        now = deadline + c.late_ms;
        sleeps.clear();
        EXPECT_EQ(timer_tick(), c.frames) << c.late_ms << " ms late";
        EXPECT_TRUE(sleeps.empty()) << "a late tick never sleeps";
        // The next deadline lies ahead of the present time again.
        EXPECT_GE(static_cast<int>(timer_start_ticks + timer_frame * timer_period - now), 0);
    }
}

// The browser's pass cannot sleep and comes once per display frame, often
// several times a period: it gets an update only when a deadline has passed,
// one period per deadline, and never the sleeping tick's extra period for
// the one under way (at 60 display frames a second every update would then
// cover two periods).
TEST_F(Pacer, DueTicksNeverSleepAndCountOnlyPassedDeadlines) {
    const struct {
        int after_deadline_ms, frames;
    } cases[] = {{-1, 0}, {-26, 0}, {0, 1}, {1, 1}, {26, 1}, {27, 2}, {53, 2}, {54, 3}};
    for (const auto& c : cases) {
        timer_init(37);
        const int frame = timer_frame;
        now = timer_start_ticks + timer_frame * timer_period + c.after_deadline_ms;
        sleeps.clear();
        EXPECT_EQ(timer_due(), c.frames) << c.after_deadline_ms << " ms after the deadline";
        EXPECT_TRUE(sleeps.empty());
        EXPECT_EQ(timer_frame, frame + c.frames) << "the pacer clock moves by what it reports";
    }
}

// At 60 display frames a second the passes hold 37 updates a second, one
// period each.
TEST_F(Pacer, DueTicksAtTheDisplayRateHoldTheRate) {
    timer_init(37);
    const std::uint32_t start = now;
    int updates = 0;
    for (int display_frame = 1; display_frame <= 600; ++display_frame) {
        now = start + static_cast<std::uint32_t>(display_frame * 1000 / 60);
        const int frames = timer_due();
        EXPECT_LE(frames, 1) << "display frame " << display_frame;
        updates += frames;
    }
    EXPECT_NEAR(updates, 10 * 1000 / 27, 1) << "ten seconds of display frames";
}

// A long stall is reported as every period it spans at once (the race
// clock counts them all: ride_clock_test).
TEST_F(Pacer, LateFramesAreReportedAsWholePeriods) {
    timer_init(37);
    now += 100;  // a long stall: 4 periods reported at once
    EXPECT_EQ(timer_tick(), 5);
}

}  // namespace
