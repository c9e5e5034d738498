// Wall textures, 256x256, one look per level or per set of levels.
//
// The renderer gives texture columns 8t..8t+7 to tile column t and, for
// ring k, texture rows (254 - 8k) mod 256 down to (247 - 8k) mod 256: tile
// rows start at rows 8m - 1. Every style therefore draws in tile
// coordinates, so its seams, bevels and grooves fall on the tiles' edges.
#include "content.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace content {

namespace {

constexpr int SIZE = 256, TILE = 8;

// Where a texel lies: its tile column and tile row (0..31) and its place in
// the tile (0..7; y 0 is the tile row's first texture row).
struct Tile {
    int col, row, x, y;
};

Tile tile_of(int u, int v) {
    const int w = (v + 1) & (SIZE - 1);
    return Tile{u / TILE, w / TILE, u % TILE, w % TILE};
}

std::uint8_t clamp8(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

Rgb shade(Rgb c, double f) { return Rgb{clamp8(c.r * f), clamp8(c.g * f), clamp8(c.b * f)}; }

Rgb mix(Rgb a, Rgb b, double t) {
    return Rgb{clamp8(a.r + (b.r - a.r) * t), clamp8(a.g + (b.g - a.g) * t), clamp8(a.b + (b.b - a.b) * t)};
}

// Value noise that wraps at the texture's edges, so the tube has no seam.
double noise(int u, int v, int cell, std::uint32_t seed) {
    const int n = SIZE / cell;
    const int cx = u / cell, cy = v / cell;
    const double fx = double(u % cell) / cell, fy = double(v % cell) / cell;
    auto lattice = [&](int x, int y) { return (hash3((x % n + n) % n, (y % n + n) % n, seed) >> 8) / 16777216.0; };
    auto smooth = [](double t) { return t * t * (3 - 2 * t); };
    const double a = lattice(cx, cy), b = lattice(cx + 1, cy), c = lattice(cx, cy + 1), d = lattice(cx + 1, cy + 1);
    const double sx = smooth(fx), sy = smooth(fy);
    return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy;
}

double fbm(int u, int v, std::uint32_t seed) {
    return 0.5 * noise(u, v, 32, seed) + 0.3 * noise(u, v, 16, seed + 1) + 0.2 * noise(u, v, 4, seed + 2);
}

// Per-tile random number in 0..1.
double tile_rand(const Tile& t, std::uint32_t seed) { return (hash3(t.col, t.row, seed) >> 8) / 16777216.0; }

// Raised panel: lit on the tile's first row and column, dark on its last.
double bevel(const Tile& t) {
    if (t.x == TILE - 1 || t.y == TILE - 1) return 0.55;
    if (t.x == 0 || t.y == 0) return 1.3;
    return 1.0;
}

Rgb panels(int u, int v) {
    const Tile t = tile_of(u, v);
    const double tone = 0.85 + 0.25 * tile_rand(t, 11);
    const double brushed = 0.92 + 0.1 * noise(u, v / 8 * 8, 2, 12);  // streaks along each ring
    Rgb c = shade(Rgb{150, 158, 170}, tone * brushed * bevel(t));
    // A few tiles carry vents; every fourth ring a yellow marker row shows the speed.
    if (tile_rand(t, 13) < 0.15 && t.x >= 2 && t.x <= 5 && (t.y == 2 || t.y == 4)) c = Rgb{40, 44, 52};
    if (t.row % 4 == 0 && t.x > 0 && t.x < 7 && t.y > 0 && t.y < 7 && tile_rand(t, 14) < 0.5)
        c = mix(c, Rgb{240, 200, 40}, 0.6);
    if ((t.x == 1 || t.x == 6) && (t.y == 1 || t.y == 6)) c = Rgb{220, 224, 230};  // rivets
    return c;
}

Rgb circuit(int u, int v) {
    const Tile t = tile_of(u, v);
    const double r = tile_rand(t, 21);
    Rgb c = shade(Rgb{26, 120, 58}, 0.85 + 0.25 * tile_rand(t, 22));
    const Rgb copper{214, 176, 70};
    // Traces run to the tiles' edges, so neighbouring tiles link up.
    if (r < 0.35 && t.y == 3) c = copper;
    else if (r >= 0.35 && r < 0.7 && t.x == 4) c = copper;
    else if (r >= 0.7 && t.x >= 2 && t.x <= 5 && t.y >= 2 && t.y <= 5)
        c = (t.x == 2 || t.x == 5) && (t.y == 2 || t.y == 5) ? copper : Rgb{34, 34, 40};  // a chip
    if (t.x == TILE - 1 || t.y == TILE - 1) c = Rgb{10, 52, 24};
    else if (t.x == 0 || t.y == 0) c = shade(c, 1.25);
    return c;
}

Rgb rock(int u, int v) {
    const Tile t = tile_of(u, v);
    const double n = fbm(u, v, 31);
    Rgb c = mix(Rgb{92, 74, 58}, Rgb{182, 160, 128}, n);
    c = shade(c, 0.8 + 0.35 * tile_rand(t, 32));
    if ((hash3(u, v, 33) & 15) == 0) c = shade(c, 1.25);  // grit
    // Cracks between the blocks, darkest in the corners.
    if (t.x == TILE - 1 || t.y == TILE - 1) c = shade(c, 0.35);
    else if (t.x == 0 || t.y == 0) c = shade(c, 1.15);
    return c;
}

Rgb neon(int u, int v) {
    const Tile t = tile_of(u, v);
    // Glowing seams, cyan and pink on alternate rings, over deep violet.
    const Rgb glow = t.row % 2 == 0 ? Rgb{40, 255, 255} : Rgb{255, 80, 200};
    Rgb c = mix(Rgb{64, 34, 120}, Rgb{96, 56, 160}, t.y / 7.0);
    if (t.x == TILE - 1 || t.y == TILE - 1) c = glow;
    else if (t.x == 0 || t.y == 0 || t.x == TILE - 2 || t.y == TILE - 2) c = mix(c, glow, 0.3);
    else if (t.x == t.y) c = mix(c, glow, 0.2);
    return c;
}

Rgb magma(int u, int v) {
    const Tile t = tile_of(u, v);
    const double n = fbm(u, v, 51);
    Rgb c = mix(Rgb{70, 54, 50}, Rgb{132, 104, 92}, n);
    c = shade(c, 0.85 + 0.3 * tile_rand(t, 52));
    // Molten seams: a white-hot crack on the tile's last row and column,
    // glowing orange on the rock beside it.
    const double heat = 0.6 + 0.4 * noise(u, v, 8, 53);
    if (t.x == TILE - 1 || t.y == TILE - 1) c = mix(Rgb{255, 110, 10}, Rgb{255, 236, 130}, heat);
    else if (t.x == 0 || t.y == 0 || t.x == TILE - 2 || t.y == TILE - 2) c = mix(c, Rgb{220, 70, 10}, 0.45 * heat);
    return c;
}

Rgb ice(int u, int v) {
    const Tile t = tile_of(u, v);
    Rgb c = shade(Rgb{176, 214, 244}, 0.9 + 0.15 * tile_rand(t, 61));
    // A diagonal sheen across each block and the odd hairline crack.
    if ((t.x + t.y) % 8 == 5 || (t.x + t.y) % 8 == 6) c = mix(c, Rgb{255, 255, 255}, 0.6);
    if (tile_rand(t, 62) < 0.25 && t.x == 7 - t.y) c = Rgb{120, 160, 210};
    if (t.x == TILE - 1 || t.y == TILE - 1) c = Rgb{60, 110, 180};
    else if (t.x == 0 || t.y == 0) c = Rgb{236, 248, 255};
    return c;
}

Rgb ceramic(int u, int v) {
    const Tile t = tile_of(u, v);
    const bool dark = (t.col + t.row) % 2 == 1;
    Rgb c = dark ? Rgb{30, 150, 150} : Rgb{236, 224, 190};
    c = shade(c, 0.92 + 0.1 * tile_rand(t, 71));
    if (t.y == 1 && t.x >= 1 && t.x <= 3) c = mix(c, Rgb{255, 255, 255}, 0.7);  // glaze highlight
    if (t.x == TILE - 1 || t.y == TILE - 1) c = Rgb{84, 80, 76};                // grout
    return c;
}

Rgb reactor(int u, int v) {
    const Tile t = tile_of(u, v);
    Rgb c = shade(Rgb{104, 108, 120}, (0.85 + 0.25 * tile_rand(t, 81)) * bevel(t));
    // Hazard stripes every eighth ring, red warning lights between.
    if (t.row % 8 == 0 && t.x < TILE - 1 && t.y < TILE - 1)
        c = ((u + v) / 3) % 2 ? Rgb{250, 200, 20} : Rgb{24, 24, 24};
    else if (t.y >= 3 && t.y <= 4 && t.x >= 2 && t.x <= 5)
        c = t.col % 2 ? Rgb{255, 60, 40} : Rgb{255, 150, 60};
    return c;
}

// The expert set's looks.

Rgb obsidian(int u, int v) {
    const Tile t = tile_of(u, v);
    // Black glass with violet depths and a sharp white glint on some tiles.
    const double n = fbm(u, v, 91);
    Rgb c = mix(Rgb{10, 8, 18}, Rgb{70, 40, 110}, n * n);
    c = shade(c, 0.8 + 0.4 * tile_rand(t, 92));
    if (tile_rand(t, 93) < 0.3 && t.x + t.y == 4) c = Rgb{230, 220, 255};
    if (t.x == TILE - 1 || t.y == TILE - 1) c = Rgb{150, 60, 220};
    else if (t.x == 0 || t.y == 0) c = shade(c, 1.6);
    return c;
}

Rgb brass(int u, int v) {
    const Tile t = tile_of(u, v);
    // Polished plates, hammered, with a dark screw head on every other tile.
    const double hammered = 0.9 + 0.15 * noise(u, v, 4, 101);
    Rgb c = shade(Rgb{196, 150, 64}, hammered * (0.85 + 0.25 * tile_rand(t, 102)) * bevel(t));
    if ((t.col + t.row) % 2 == 0 && t.x >= 3 && t.x <= 4 && t.y >= 3 && t.y <= 4) c = Rgb{70, 50, 20};
    return c;
}

Rgb plasma(int u, int v) {
    const Tile t = tile_of(u, v);
    // A dark blue grid whose seams burn white-blue, brighter on every fourth ring.
    const double flow = 0.5 + 0.5 * noise(u, v, 16, 111);
    Rgb c = mix(Rgb{8, 16, 48}, Rgb{20, 50, 120}, flow);
    const Rgb seam = t.row % 4 == 0 ? Rgb{220, 240, 255} : Rgb{80, 170, 255};
    if (t.x == TILE - 1 || t.y == TILE - 1) c = seam;
    else if (t.x == TILE - 2 || t.y == TILE - 2) c = mix(c, seam, 0.35);
    return c;
}

Rgb tide(int u, int v) {
    const Tile t = tile_of(u, v);
    // Sea-green tiles under moving water: a net of pale ripples where two
    // noise fields cross, dark grout between the tiles.
    const double depth = fbm(u, v, 121);
    Rgb c = mix(Rgb{8, 52, 64}, Rgb{24, 112, 118}, depth);
    c = shade(c, (0.85 + 0.25 * tile_rand(t, 122)) * bevel(t));
    const double ripple = 1.0 - std::min(1.0, 10.0 * std::fabs(noise(u, v, 16, 123) - noise(u, v, 16, 124)));
    c = mix(c, Rgb{170, 240, 225}, 0.55 * ripple * ripple);
    if (t.x == TILE - 1 || t.y == TILE - 1) c = Rgb{4, 22, 30};
    return c;
}

struct Style {
    const char* name;
    Rgb (*texel)(int u, int v);
};

const Style STYLES[] = {{"panels", panels}, {"circuit", circuit}, {"rock", rock},       {"neon", neon},
                        {"magma", magma},   {"ice", ice},         {"ceramic", ceramic}, {"reactor", reactor},
                        {"obsidian", obsidian}, {"brass", brass}, {"plasma", plasma}, {"tide", tide}};

}  // namespace

Image make_texture(const std::string& style) {
    for (const Style& s : STYLES) {
        if (style != s.name) continue;
        Image img(SIZE, SIZE, Rgb{0, 0, 0});
        for (int v = 0; v < SIZE; ++v)
            for (int u = 0; u < SIZE; ++u) img.at(u, v) = s.texel(u, v);
        return img;
    }
    throw std::runtime_error("unknown texture style '" + style + "'");
}

}  // namespace content
