/*
 * Renders a level to a PNG: each ring becomes a row of floor-coloured tiles on a gap background,
 * with ring 0 at the bottom, and the route's controls are replayed to plot the craft after every
 * update. route_draw starts a ride, replays it, copies the rings and ends the ride before it draws
 * anything. Each plotted point is a Mark. put wraps x across the picture's width, mark draws a
 * block the craft's width and a ring tall, and join fills the rows skipped between consecutive
 * marks.
 */
#include "route_draw.h"

#include "../content/content.h"

#include <cstdlib>
#include <stdexcept>

namespace {

constexpr int TILES = 32;
constexpr std::uint32_t MIDDLE_ANGLE = 124;  // between the craft's edges, at 120 and 128
constexpr int MARK_PIXELS = 3;               // width of a mark across
// With 32 tiles of 8 pixels the picture is 256 wide, so consecutive marks more than 128 pixels
// apart are not joined.
constexpr int WRAP_PIXELS = TILES * DRAW_TILE_PIXELS / 2;  // a longer step went round the back

content::Rgb rgb(unsigned colour) {
    return {static_cast<std::uint8_t>(colour >> 16), static_cast<std::uint8_t>(colour >> 8),
            static_cast<std::uint8_t>(colour)};
}

struct Mark {
    int x, y;  // picture pixel of the craft's middle
    unsigned colour;
};

void put(content::Image& image, int x, int y, unsigned colour) {
    if (y < 0 || y >= image.h) return;
    // x wraps round the tunnel: with w = 256, x = -1 lands on 255. Rows off the picture are
    // dropped.
    image.at(((x % image.w) + image.w) % image.w, y) = rgb(colour);
}

// A mark of MARK_PIXELS across and a ring tall.
void mark(content::Image& image, const Mark& m) {
    for (int dy = 0; dy < DRAW_RING_PIXELS; ++dy) {
        for (int dx = -MARK_PIXELS / 2; dx <= MARK_PIXELS / 2; ++dx) put(image, m.x + dx, m.y - dy, m.colour);
    }
}

// The line from a to b, in b's colour, one pixel a row.
void join(content::Image& image, const Mark& a, const Mark& b) {
    const int rows = a.y - b.y;
    // There is nothing to fill when the marks are on adjacent rows or b is not above a.
    if (rows <= 1 || std::abs(b.x - a.x) > WRAP_PIXELS) return;
    // Integer steps: a at (10, 99) and b at (18, 95) give rows 4 and fill (12, 98), (14, 97) and
    // (16, 96).
    for (int i = 1; i < rows; ++i) put(image, a.x + (b.x - a.x) * i / rows, a.y - i, b.colour);
}

}  // namespace

std::string route_draw(const char* map_path, const RouteResult& route, const std::string& path) {
    Ride start;
    if (!route_ride_start(map_path, &start)) return "the map makes no level";
    const std::vector<RoutePoint> ride = route_ride_replay(start, route.controls);
    const LevelMap& map = route_ride_map();
    // The rings are copied before route_ride_end, which frees the map's rings.
    const std::vector<std::uint32_t> rings(map.rings, map.rings + map.count);
    const int ring_count = map.count;
    route_ride_end();

    content::Image image(TILES * DRAW_TILE_PIXELS, ring_count * DRAW_RING_PIXELS, rgb(DRAW_GAP));
    // This is the lowest pixel row of a ring: with 100 rings, ring 0 ends at row 199 and ring 99
    // at row 1.
    const auto bottom_row = [&](int ring) { return (ring_count - ring) * DRAW_RING_PIXELS - 1; };
    for (int ring = 0; ring < ring_count; ++ring) {
        for (int column = 0; column < TILES; ++column) {
            if (!((rings[ring] >> column) & 1)) continue;
            for (int dy = 0; dy < DRAW_RING_PIXELS; ++dy) {
                for (int dx = 0; dx < DRAW_TILE_PIXELS; ++dx) {
                    image.at(column * DRAW_TILE_PIXELS + dx, bottom_row(ring) - dy) = rgb(DRAW_FLOOR);
                }
            }
        }
    }

    bool have_last = false;
    Mark last = {};
    for (const RoutePoint& point : ride) {
        const std::int64_t depth = route_depth(point.state.depth);
        if (depth < 0) continue;  // the run-up, before the start line
        const int ring = static_cast<int>(depth >> TUNNEL_RING_SHIFT);
        if (ring >= ring_count) break;  // past the finish
        const std::uint32_t angle = (point.state.rotation + MIDDLE_ANGLE) & TUNNEL_ANGLE_MASK;
        const unsigned colour = point.event != ROUTE_QUIET ? DRAW_SPARKS
                                : route_airborne(point.state) ? DRAW_AIR
                                                             : DRAW_GROUND;
        const Mark m = {static_cast<int>(angle) * DRAW_TILE_PIXELS / TUNNEL_TILE_ANGLE, bottom_row(ring), colour};
        if (have_last) join(image, last, m);
        mark(image, m);
        last = m;
        have_last = true;
    }
    if (!route.finished) {
        for (int x = 0; x < image.w; ++x) {
            // An unfinished route gets a full-width band at its furthest ring, drawn over the
            // marks.
            for (int dy = 0; dy < DRAW_RING_PIXELS; ++dy) put(image, x, bottom_row(route.furthest_ring) - dy, DRAW_END);
        }
    }

    try {
        content::write_png(path, image);
    } catch (const std::runtime_error& e) {
        // A write failure comes back as the exception's message, and an empty string means the
        // file was written.
        return e.what();
    }
    return "";
}
