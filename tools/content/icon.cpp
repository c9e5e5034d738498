// The game's icon: the tube seen from inside, looking down it. Tiles of two
// colours run round the wall in rings that close in on a light at the far
// end; one tile is missing from the nearest rings, a gap to jump. Drawn with
// 4x4 samples a pixel so the round edge and the tiles stay smooth at 32x32.
#include "content.h"

#include <algorithm>
#include <cmath>

namespace content {

namespace {

constexpr int SIZE = 32;              // pixels on a side
constexpr int SAMPLES = 4;            // samples a pixel on a side
constexpr double RADIUS = 15.5;       // the tube's mouth, pixels from the centre
constexpr double FAR_RADIUS = 2.5;    // the light at the far end
constexpr int TILES_AROUND = 12;      // tiles round the wall (fewer than the game's 32, to read at this size)
constexpr double RING_DEPTH = 3.2;    // rings between the mouth and a wall this far in (depth = RADIUS / r)
constexpr double PI = 3.14159265358979323846;

constexpr Rgb TILE_LIGHT{72, 196, 214};
constexpr Rgb TILE_DARK{28, 92, 148};
constexpr Rgb GROUT{10, 24, 40};
constexpr Rgb GLOW{255, 236, 170};
constexpr Rgb RIM{8, 14, 24};

struct Sample {
    double r, g, b, a;
};

// One sample at (x, y) from the centre, in pixels.
Sample sample(double x, double y) {
    const double r = std::hypot(x, y);
    if (r > RADIUS) return {0, 0, 0, 0};
    if (r > RADIUS - 1.0) return {double(RIM.r), double(RIM.g), double(RIM.b), 1};
    if (r < FAR_RADIUS) {
        return {double(GLOW.r), double(GLOW.g), double(GLOW.b), 1};
    }
    // Perspective: a wall ring at depth d appears at radius RADIUS / d.
    const double depth = RADIUS / r;
    const double ring = (depth - 1.0) * RING_DEPTH;
    const double angle = std::atan2(y, x) + PI;  // 0..2 pi, zero on the left
    const double around = angle / (2 * PI) * TILES_AROUND + 0.5;  // a tile centred at the bottom
    const int tile = static_cast<int>(around) % TILES_AROUND;
    const int row = static_cast<int>(ring);
    const double fx = around - std::floor(around), fy = ring - row;
    // The gap: the tile at the bottom of the two nearest rings.
    const bool gap = row < 2 && tile == TILES_AROUND / 4 * 3;
    Rgb c = (tile + row) % 2 ? TILE_LIGHT : TILE_DARK;
    const double grout_w = 0.12;
    if (gap) {
        c = RIM;
    } else if (fx < grout_w || fy < grout_w) {
        c = GROUT;
    }
    // Light falls off down the tube and rises again near the glow.
    const double lit = std::clamp(1.15 / std::sqrt(depth), 0.0, 1.0);
    const double glow = std::clamp(1.0 - (r - FAR_RADIUS) / 4.0, 0.0, 1.0);
    return {c.r * lit + (GLOW.r - c.r * lit) * glow * 0.7, c.g * lit + (GLOW.g - c.g * lit) * glow * 0.7,
            c.b * lit + (GLOW.b - c.b * lit) * glow * 0.7, 1};
}

std::uint8_t to8(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

}  // namespace

Image make_icon(std::vector<std::uint8_t>* alpha) {
    Image image(SIZE, SIZE, Rgb{0, 0, 0});
    alpha->assign(static_cast<std::size_t>(SIZE) * SIZE, 0);
    for (int py = 0; py < SIZE; ++py) {
        for (int px = 0; px < SIZE; ++px) {
            // Colours weighted by coverage, so the edge blends into any background.
            double r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < SAMPLES; ++sy) {
                for (int sx = 0; sx < SAMPLES; ++sx) {
                    const double x = px + (sx + 0.5) / SAMPLES - SIZE / 2.0;
                    const double y = py + (sy + 0.5) / SAMPLES - SIZE / 2.0;
                    const Sample s = sample(x, y);
                    r += s.r * s.a;
                    g += s.g * s.a;
                    b += s.b * s.a;
                    a += s.a;
                }
            }
            if (a > 0) image.at(px, py) = Rgb{to8(r / a), to8(g / a), to8(b / a)};
            (*alpha)[static_cast<std::size_t>(py) * SIZE + px] = to8(a * 255 / (SAMPLES * SAMPLES));
        }
    }
    return image;
}

}  // namespace content
