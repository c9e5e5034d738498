// Two rides, or two passes' events, compared field by field, so that a
// failure names what differs (the value has no equality of its own: the
// rules never need one).
#pragma once

#include "ride.h"

#include <gtest/gtest.h>

#include <cstring>

namespace fixture {

inline void expect_same_ride(const Ride& a, const Ride& b) {
    EXPECT_EQ(a.state, b.state);
    EXPECT_EQ(a.level, b.level);
    EXPECT_EQ(a.retries, b.retries);
    EXPECT_EQ(a.countdown, b.countdown);
    EXPECT_EQ(a.splash, b.splash);
    EXPECT_EQ(a.speed, b.speed);
    EXPECT_EQ(a.steer, b.steer);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.vspeed, b.vspeed);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.depth, b.depth);
    EXPECT_EQ(a.rotation, b.rotation);
    EXPECT_EQ(a.clock, b.clock);
    EXPECT_EQ(a.race_frames, b.race_frames);
    EXPECT_EQ(a.best_time, b.best_time);
    EXPECT_STREQ(a.best_initials, b.best_initials);
    EXPECT_EQ(0, std::memcmp(a.name, b.name, sizeof a.name));
    EXPECT_EQ(a.name_pos, b.name_pos);
    EXPECT_EQ(a.cursor, b.cursor);
    EXPECT_EQ(a.engine, b.engine);
}

inline void expect_same_events(const RideEvents& a, const RideEvents& b) {
    EXPECT_EQ(a.moved, b.moved);
    ASSERT_EQ(a.count, b.count);
    for (int i = 0; i < a.count; ++i) {
        EXPECT_EQ(a.list[i].kind, b.list[i].kind) << "event " << i;
        EXPECT_EQ(a.list[i].volume, b.list[i].volume) << "event " << i;
        EXPECT_EQ(a.list[i].value, b.list[i].value) << "event " << i;
    }
}

}  // namespace fixture
