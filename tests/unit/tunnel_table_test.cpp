// The compiled-in tube table against its generation rule, worked out here
// again the plain way: depth by an exact integer search, shade from q, angle
// from atan2.
#include "tunnel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

struct Fields {
    unsigned shade;
    unsigned depth;
    unsigned angle;
};

bool operator==(const Fields& a, const Fields& b) {
    return a.shade == b.shade && a.depth == b.depth && a.angle == b.angle;
}

std::ostream& operator<<(std::ostream& out, const Fields& f) {
    return out << "(shade " << f.shade << ", depth " << f.depth << ", angle " << f.angle << ")";
}

std::uint32_t at(int x, int y) { return tunnel_table[y * TUNNEL_TABLE_WIDTH + x]; }

Fields fields_of(std::uint32_t entry) {
    return {entry >> 24, (entry >> 12) & 0xFFFu, entry & 0xFFu};
}

// The largest n with n * n * q <= 9600^2, found by bisection in exact
// integers: the depth of the true distance, free of rounding.
unsigned exact_depth(std::int64_t q) {
    std::int64_t low = 0;       // always fits
    std::int64_t high = 10000;  // never fits for q >= 1
    while (high - low > 1) {
        const std::int64_t mid = (low + high) / 2;
        if (mid * mid * q <= 9600LL * 9600LL) {
            low = mid;
        } else {
            high = mid;
        }
    }
    return static_cast<unsigned>(low);
}

Fields expected_fields(int x, int y) {
    const int dx = x - 240;
    const int dy = y - 180;
    const std::int64_t q = std::int64_t{dx} * dx + std::int64_t{dy} * dy;
    if (q <= 100) return {0, 0, 0};
    const std::int64_t shade = 64 * q / 10000;
    const double turn = std::trunc(std::atan2(static_cast<double>(-dx), static_cast<double>(-dy)) *
                                   128.0 / 3.14159265358979323846);
    const long angle = (static_cast<long>(turn) % 256 + 256) % 256;
    return {static_cast<unsigned>(shade < 255 ? shade : 255), exact_depth(q),
            static_cast<unsigned>(angle)};
}

TEST(TunnelTable, EveryEntryFollowsTheRule) {
    int blank = 0;
    int unlit = 0;  // shade 0 but not blank
    for (int y = 0; y < TUNNEL_TABLE_HEIGHT; ++y) {
        for (int x = 0; x < TUNNEL_TABLE_WIDTH; ++x) {
            const std::uint32_t entry = at(x, y);
            ASSERT_EQ(fields_of(entry), expected_fields(x, y)) << "cell (" << x << ", " << y << ")";
            ASSERT_EQ(entry & 0xF00u, 0u) << "bits 8-11 of cell (" << x << ", " << y << ")";
            if (entry == 0) {
                ++blank;
            } else if (entry >> 24 == 0) {
                ++unlit;
            }
        }
    }
    EXPECT_EQ(blank, 317);
    EXPECT_EQ(unlit, 172);
}

TEST(TunnelTable, MirrorsAboutTheCentreColumn) {
    for (int y = 0; y < TUNNEL_TABLE_HEIGHT; ++y) {
        for (int k = 1; k < 240; ++k) {
            const Fields right = fields_of(at(240 + k, y));
            const Fields left = fields_of(at(240 - k, y));
            ASSERT_EQ(right.shade, left.shade) << "row " << y << " k " << k;
            ASSERT_EQ(right.depth, left.depth) << "row " << y << " k " << k;
            ASSERT_EQ((right.angle + left.angle) % 256, 0u) << "row " << y << " k " << k;
        }
    }
}

// The renderer draws each cell's partner as far below the centre row from
// the cell above: same shade and depth, and an angle that sums with the one
// above to 127 left of the centre column, 128 on it and on the diagonals,
// 129 right of it (the truncation of a non-whole angle goes the other way).
TEST(TunnelTable, MirrorsAboutTheCentreRowAsTheRendererAssumes) {
    for (int k = 1; k < 180; ++k) {
        for (int x = 0; x < TUNNEL_TABLE_WIDTH; ++x) {
            const Fields above = fields_of(at(x, 180 - k));
            const Fields below = fields_of(at(x, 180 + k));
            ASSERT_EQ(above.shade, below.shade) << "column " << x << " k " << k;
            ASSERT_EQ(above.depth, below.depth) << "column " << x << " k " << k;
            if (at(x, 180 - k) == 0) continue;  // the blank centre
            const int dx = x - 240;
            const unsigned sum = dx == 0 || dx == k || dx == -k ? 128 : dx < 0 ? 127 : 129;
            ASSERT_EQ((above.angle + below.angle) % 256, sum) << "column " << x << " k " << k;
        }
    }
}

TEST(TunnelTable, LandmarkCells) {
    const struct {
        int x, y;
        Fields fields;
    } cases[] = {
        // The blank centre, out to q = 100.
        {240, 180, {0, 0, 0}}, {240, 170, {0, 0, 0}}, {230, 180, {0, 0, 0}}, {250, 180, {0, 0, 0}},
        // Just outside it; a hair left of straight up wraps to 253, not 252.
        {240, 169, {0, 872, 0}}, {241, 169, {0, 869, 253}},
        // Exact diagonals.
        {232, 172, {0, 848, 32}}, {232, 188, {0, 848, 96}},
        {248, 188, {0, 848, 160}}, {248, 172, {0, 848, 224}},
        // The first full brightness straight below the centre, and the last dimmed.
        {240, 250, {31, 137, 128}}, {240, 249, {30, 139, 128}},
        // The default window's corners.
        {80, 60, {255, 48, 37}}, {160, 120, {64, 96, 37}},
        // Edges and corners of the table.
        {240, 0, {207, 53, 0}}, {240, 359, {205, 53, 128}},
        {0, 180, {255, 40, 64}}, {479, 180, {255, 40, 192}},
        {0, 0, {255, 32, 37}}, {479, 359, {255, 32, 166}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fields_of(at(c.x, c.y)), c.fields) << "cell (" << c.x << ", " << c.y << ")";
    }
}

// Truncation towards zero before wrapping: (1, -40) is -1.02 units, stored as
// 255; (-1, -40) is +1.02, stored as 1.
TEST(TunnelTable, AnglesTruncateTowardsZeroBeforeWrapping) {
    EXPECT_EQ(at(241, 140) & 0xFFu, 255u);
    EXPECT_EQ(at(239, 140) & 0xFFu, 1u);
}

}  // namespace
