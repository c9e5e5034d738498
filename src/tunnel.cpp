#include "tunnel.h"

#include "cache.h"
#include "fatal.h"
#include "picture.h"

#include <SDL_endian.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <error.h>

namespace {

// ---- Level maps -------------------------------------------------------------

constexpr Uint8 FLOOR_BIT = 0x80;           // any channel this bright is floor
constexpr const char* BAD_WIDTH_TEXT = "The width of an level map image must be exactly 32 pixels.";

Cache* level_maps;  // map name -> LevelMap, created on the first request


void free_level_map(const char* name, void* value) {
    std::printf("\t%s\n", name);
    LevelMap* map = static_cast<LevelMap*>(value);
    std::free(map->rings);
    std::free(map);
}

// ---- Renderer ---------------------------------------------------------------

// Table entry fields.
constexpr int SHADE_SHIFT = 24;
constexpr int DEPTH_SHIFT = 12;
constexpr std::uint32_t DEPTH_MASK = 0xFFF;
constexpr std::uint32_t ANGLE_MASK = 0xFF;

// The generation rule puts every table depth in 0..955 (955 next to the blank
// centre), so a per-frame lookup by table depth needs this many slots.
constexpr int TABLE_DEPTHS = 956;

constexpr int TABLE_CENTRE_X = TUNNEL_TABLE_WIDTH / 2;
constexpr int TABLE_CENTRE_Y = TUNNEL_TABLE_HEIGHT / 2;

// Wall depth p = view depth + table depth - DEPTH_BIAS; ring k = p >> RING_SHIFT.
constexpr std::uint32_t DEPTH_BIAS = 32;
constexpr int RING_SHIFT = TUNNEL_RING_SHIFT;
constexpr int COLUMN_SHIFT = TUNNEL_COLUMN_SHIFT;
constexpr int TILE_COLUMNS = 32;
constexpr int ANGLES = 256;
constexpr std::uint32_t TEXEL_ROW_ORIGIN = 0xFFFFFFFEu;  // texel row = (-2 - p) mod 256
constexpr std::uint32_t TEXEL_ROW_MASK = TEXTURE_SIZE - 1;
constexpr int BAND_STRIPE_COLUMN_BIT = 1;  // angle bit 4 = tile column bit 1

// Rings of the map on screen at once: table depths span fewer than
// TABLE_DEPTHS / 8 + 1 rings, plus one for a ring cut at each end.
constexpr int VISIBLE_RINGS = TABLE_DEPTHS / 8 + 2;

// Shading: shades 1..30 scale each channel by s/32; 31 and up leave the texel.
constexpr int FULL_SHADE = 31;
constexpr int SHADE_FRACTION_BITS = 5;
// RGB565 with green moved 16 bits up: each channel has five or six spare bits
// above it, so one multiply by a shade of 1..30 scales all three at once, bit
// for bit as three separate products would.
constexpr std::uint32_t SPREAD_MASK = 0x07E0F81F;
constexpr std::uint32_t SPREAD_COPY = 0x10001;  // t * SPREAD_COPY == t | t << 16

// The table's shade is SHADE_SCALE * q / SHADE_DIVISOR (q the squared distance
// from the centre), so the shades below 31 are the cells with q <= DIM_Q and
// shade 0 those with q <= BLACK_Q. On a table row each is one centred run.
constexpr int SHADE_SCALE = 64;
constexpr int SHADE_DIVISOR = 10000;
constexpr int DIM_Q = (FULL_SHADE * SHADE_DIVISOR - 1) / SHADE_SCALE;  // 4843
constexpr int BLACK_Q = (SHADE_DIVISOR - 1) / SHADE_SCALE;             // 156

constexpr std::uint16_t BLACK = 0;
constexpr std::uint16_t ALL_BITS = 0xFFFF;

// A level starts with the vanishing point mid-screen, at TUNNEL_START_DEPTH so
// the start band is in view.

// For each row distance |dy| from the centre: the count of column distances
// |dx| with dx^2 + dy^2 <= limit (0 when none).
template <int LIMIT>
constexpr std::array<std::int16_t, TABLE_CENTRE_Y + 1> disc_half_widths() {
    std::array<std::int16_t, TABLE_CENTRE_Y + 1> half{};
    for (int dy = 0; dy <= TABLE_CENTRE_Y; ++dy) {
        int n = 0;
        while (n * n + dy * dy <= LIMIT) ++n;
        half[dy] = static_cast<std::int16_t>(n);
    }
    return half;
}
constexpr auto DIM_HALF = disc_half_widths<DIM_Q>();
constexpr auto BLACK_HALF = disc_half_widths<BLACK_Q>();

// Per tile column, what keeps a texel: -1 (all bits) on a tile, 0 in a gap.
// Bytes, widened by sign extension, so that the rings in view take under 4 KiB
// and stay in the data cache.
using TileBytes = std::array<std::int8_t, TILE_COLUMNS>;
constexpr std::int8_t TILE = -1;  // a gap is 0

// Rings outside the map are solid.
constexpr TileBytes SOLID_RING = [] {
    TileBytes tiles{};
    for (auto& t : tiles) t = TILE;
    return tiles;
}();

// The start and finish bands: white where angle bit 4 is set, untextured.
constexpr std::array<std::uint16_t, ANGLES> BAND_ROW = [] {
    std::array<std::uint16_t, ANGLES> row{};
    for (int a = 0; a < ANGLES; ++a) {
        row[a] = (a >> COLUMN_SHIFT >> BAND_STRIPE_COLUMN_BIT & 1) ? ALL_BITS : BLACK;
    }
    return row;
}();

// Tile bytes of each pattern of four tile columns (a nibble of a ring mask),
// as one 4-byte word, so a ring is expanded four columns at a time.
using NibbleTiles = std::array<std::int8_t, 4>;
constexpr std::array<NibbleTiles, 16> NIBBLE_TILES = [] {
    std::array<NibbleTiles, 16> patterns{};
    for (unsigned n = 0; n < 16; ++n) {
        for (unsigned t = 0; t < 4; ++t) patterns[n][t] = (n >> t & 1u) ? TILE : 0;
    }
    return patterns;
}();

void expand_ring(std::uint32_t mask, std::int8_t* tiles) {
    for (int t = 0; t < TILE_COLUMNS; t += 4) {
        std::memcpy(tiles + t, NIBBLE_TILES[mask >> t & 15u].data(), sizeof(NibbleTiles));
    }
}

// The least table depth of a cell with a shade below 31 (q <= DIM_Q): the
// table's depth is the largest n with n^2 * q <= DEPTH_SCALE^2.
constexpr long long DEPTH_SCALE = 9600;
constexpr int DIM_MIN_DEPTH = [] {
    int n = 0;
    while ((n + 1LL) * (n + 1) * DIM_Q <= DEPTH_SCALE * DEPTH_SCALE) ++n;
    return n;
}();
static_assert(DIM_MIN_DEPTH == 137, "dimmed cells lie at table depths 137 and more");

// What one frame needs per table depth: the texel row to read (a texture row,
// or the band row) and the ring's tile bytes, so that a pixel is
// row[a] & tiles[a / 8] with no test. ring_tiles holds the map rings in view.
struct DepthLookup {
    const std::uint16_t* row[TABLE_DEPTHS];
    const std::int8_t* tiles[TABLE_DEPTHS];
    TileBytes ring_tiles[VISIBLE_RINGS];
};

// Fills the lookup: the texel rows, one texture row further back for each
// depth deeper (round the texture), then the tiles one ring at a time, with
// the bands' rows over the texture's. Returns whether a band falls on a depth
// that is dimmed somewhere, so that only then dimmed pixels look for it.
bool prepare_depths(DepthLookup& lookup, std::uint32_t depth, const std::uint32_t* rings,
                    std::int32_t ring_count, const Texture* texture) {
    std::uint32_t wall = depth - DEPTH_BIAS;  // wall depth at table depth d
    std::uint32_t texel_row = (TEXEL_ROW_ORIGIN - wall) & TEXEL_ROW_MASK;
    for (int d = 0; d < TABLE_DEPTHS; texel_row = TEXEL_ROW_MASK) {
        const int end = std::min(TABLE_DEPTHS, d + static_cast<int>(texel_row) + 1);  // down to row 0
        const std::uint16_t* row = texture->texels + texel_row * TEXTURE_SIZE;
        for (; d < end; ++d, row -= TEXTURE_SIZE) lookup.row[d] = row;
    }

    constexpr std::uint32_t RING_DEPTHS = 1u << RING_SHIFT;
    bool band_dimmed = false;
    int used = 0;
    for (int d = 0; d < TABLE_DEPTHS;) {
        // Signed: ring -1 is the start band, and >> rounds towards -infinity.
        const std::int32_t ring = static_cast<std::int32_t>(wall) >> RING_SHIFT;
        const int left_in_ring = static_cast<int>(RING_DEPTHS - (wall & (RING_DEPTHS - 1)));
        const int end = std::min(TABLE_DEPTHS, d + left_in_ring);
        wall += static_cast<std::uint32_t>(end - d);
        const std::int8_t* tiles = SOLID_RING.data();
        if (ring == -1 || ring == ring_count) {
            band_dimmed = band_dimmed || end > DIM_MIN_DEPTH;
            std::fill(lookup.row + d, lookup.row + end, BAND_ROW.data());
        } else if (ring >= 0 && ring < ring_count) {
            std::int8_t* expanded = lookup.ring_tiles[used++].data();
            expand_ring(rings[ring], expanded);
            tiles = expanded;
        }
        for (; d < end; ++d) lookup.tiles[d] = tiles;
    }
    return band_dimmed;
}

// The lookup as the drawing loops take it: two pointers, which stay in
// registers, where the arrays' places in the frame would not.
struct Lookups {
    const std::uint16_t* const* rows;
    const std::int8_t* const* tiles;
};

// Where a cell's depth meets the wall: its texel row and its ring's tiles.
struct Wall {
    const std::uint16_t* row;
    const std::int8_t* tiles;
};

// The table is mirror-symmetric about its centre column: the cell as far to
// the other side has the same shade and depth, so the same wall, and the
// opposite angle. About its centre row it is symmetric too, but for its
// angles, which were truncated towards zero: the cell as far below the centre
// row has the angle BELOW_SUM - a (mod 256), BELOW_SUM being 127 left of the
// centre column, 128 on it and 129 right of it, except on the two diagonals
// through the centre, whose angles are whole (32, 96, 160, 224) and sum to 128
// on both sides. So a cell above the vanishing point and left of it draws up
// to four pixels that share its depth's lookups (itself, its mirror across
// the centre column, and both their mirrors across the centre row), which
// quarters the table's reads; the pixels below the vanishing point that lie
// on those diagonals or in its column are drawn again afterwards from their
// own cells.
constexpr std::uint32_t BELOW_SUM_LEFT = 127;
constexpr std::uint32_t BELOW_SUM_CENTRE = 128;
constexpr std::uint32_t BELOW_SUM_RIGHT = 129;

#define TUNNEL_INLINE inline __attribute__((always_inline))

#if defined(__arm__)
// ARM addresses with shifts: a table entry shifted left by 8 has its depth in
// bits 20-31 and below it the four bits that are always 0, so shifted right
// again by 20 less log2 of a pointer's size it is the byte offset of the
// depth's pointers. The angle plus the rotation, carried in the top 8 bits of
// a word, wraps for free, gives the texel's byte offset with one shift and the
// tile column with another.
constexpr int KEY_SHIFT = 8;
constexpr int POINTER_OFFSET_SHIFT = DEPTH_SHIFT + KEY_SHIFT - 2;
static_assert(sizeof(const void*) == 4, "32-bit pointers");
constexpr int ANGLE_TOP = 24;
constexpr std::uint32_t ANGLE_UNIT = 1u << ANGLE_TOP;  // one angle unit in a turn
constexpr bool CELLS_IN_REGISTERS_FOR_ONE = true;

template <typename T>
TUNNEL_INLINE T at_depth(const T* pointers, std::uint32_t key) {
    return *reinterpret_cast<const T*>(reinterpret_cast<const char*>(pointers) + (key >> POINTER_OFFSET_SHIFT));
}

TUNNEL_INLINE Wall wall_of(std::uint32_t entry, Lookups lookup) {
    const std::uint32_t key = entry << KEY_SHIFT;
    return {at_depth(lookup.rows, key), at_depth(lookup.tiles, key)};
}

TUNNEL_INLINE std::uint32_t angle_of(std::uint32_t entry, std::uint32_t turn) { return (entry << ANGLE_TOP) + turn; }
TUNNEL_INLINE std::uint32_t mirrored_angle_of(std::uint32_t entry, std::uint32_t turn) {
    return turn - (entry << ANGLE_TOP);
}

// The texel at an angle, or black in a gap.
TUNNEL_INLINE std::uint32_t texel_at(Wall wall, std::uint32_t angle) {
    const std::uint32_t texel =
        *reinterpret_cast<const std::uint16_t*>(reinterpret_cast<const char*>(wall.row) + (angle >> (ANGLE_TOP - 1)));
    return texel & static_cast<std::uint32_t>(std::int32_t{wall.tiles[angle >> (ANGLE_TOP + COLUMN_SHIFT)]});
}
#else
// Elsewhere scaled-index addressing does the shifts.
constexpr std::uint32_t ANGLE_UNIT = 1;
constexpr bool CELLS_IN_REGISTERS_FOR_ONE = false;

TUNNEL_INLINE Wall wall_of(std::uint32_t entry, Lookups lookup) {
    const std::uint32_t d = entry >> DEPTH_SHIFT & DEPTH_MASK;
    return {lookup.rows[d], lookup.tiles[d]};
}

TUNNEL_INLINE std::uint32_t angle_of(std::uint32_t entry, std::uint32_t turn) { return (entry + turn) & ANGLE_MASK; }
TUNNEL_INLINE std::uint32_t mirrored_angle_of(std::uint32_t entry, std::uint32_t turn) {
    return (turn - entry) & ANGLE_MASK;
}

TUNNEL_INLINE std::uint32_t texel_at(Wall wall, std::uint32_t a) {
    return wall.row[a] & static_cast<std::uint32_t>(std::int32_t{wall.tiles[a >> COLUMN_SHIFT]});
}
#endif

// What the cells of a strip add to their table angles: the rotation, for
// themselves and their mirrors (whose angle is the rotation less theirs); and
// for the pixels below the vanishing point, the rotation and the strip's
// BELOW_SUM, the angle of the pixel below being below - a and that of its
// mirror a + below_mirror.
struct Turns {
    std::uint32_t turn;
    std::uint32_t below;
    std::uint32_t below_mirror;
};

Turns turns_of(std::uint32_t rotation, std::uint32_t below_sum) {
    const std::uint32_t turn = rotation * ANGLE_UNIT;
    return {turn, turn + below_sum * ANGLE_UNIT, turn - below_sum * ANGLE_UNIT};
}

// How a span of pixels is lit: shade 31 or more (texel as it is), or shade
// 1..30 (darkened), with or without a band to keep undarkened.
enum class Light { FULL, DIM, DIM_WITH_BAND };

// The pixel for a texel of a cell's wall; the store keeps its low 16 bits.
template <Light LIGHT>
TUNNEL_INLINE std::uint32_t lit(std::uint32_t texel, std::uint32_t entry, Wall wall) {
    if (LIGHT == Light::FULL) return texel;
    if (LIGHT == Light::DIM_WITH_BAND && wall.row == BAND_ROW.data()) return texel;
    const std::uint32_t shade = entry >> SHADE_SHIFT;
    std::uint32_t w = (texel * SPREAD_COPY) & SPREAD_MASK;
    w = ((w * shade) >> SHADE_FRACTION_BITS) & SPREAD_MASK;
    return w | w >> 16;
}

// Where a row's cells go: its pixels, the mirrors' column sum, and with a
// partner row below the vanishing point, how many pixels further on it is.
struct Place {
    std::uint16_t* dst;
    int mirror_sum;
    int below;
};

// Draws a cell's pixel at pixel_at and, with MIRROR, its mirror's at
// mirror_at; with BELOW, the same pixels of the partner row, below pixels
// further on.
template <Light LIGHT, bool MIRROR, bool BELOW>
TUNNEL_INLINE void draw_cell(std::uint32_t entry, std::uint16_t* pixel_at, std::uint16_t* mirror_at, int below,
                             Lookups lookup, Turns turns) {
    const Wall wall = wall_of(entry, lookup);
    const auto pixel = [&](std::uint32_t angle) {
        return static_cast<std::uint16_t>(lit<LIGHT>(texel_at(wall, angle), entry, wall));
    };
    pixel_at[0] = pixel(angle_of(entry, turns.turn));
    if (MIRROR) mirror_at[0] = pixel(mirrored_angle_of(entry, turns.turn));
    if (BELOW) pixel_at[below] = pixel(mirrored_angle_of(entry, turns.below));
    if (MIRROR && BELOW) mirror_at[below] = pixel(angle_of(entry, turns.below_mirror));
}

// Draws screen columns [from, to) of one row, and with MIRROR and BELOW the
// other pixels of their cells. Two cells to a loop turn where the registers
// allow it; on ARM the second cell's values would go to the stack.
template <Light LIGHT, bool MIRROR, bool BELOW>
TUNNEL_INLINE void draw_span(const std::uint32_t* src, Place place, int from, int to, Lookups lookup,
                             Turns turns) {
    const std::uint32_t* cell = src + from;
    const std::uint32_t* const end = src + to;
    std::uint16_t* pixel_at = place.dst + from;
    std::uint16_t* mirror_at = MIRROR ? place.dst + place.mirror_sum - from : nullptr;
    if (!CELLS_IN_REGISTERS_FOR_ONE) {
        for (; end - cell >= 2; cell += 2, pixel_at += 2) {
            draw_cell<LIGHT, MIRROR, BELOW>(cell[0], pixel_at, mirror_at, place.below, lookup, turns);
            draw_cell<LIGHT, MIRROR, BELOW>(cell[1], pixel_at + 1, MIRROR ? mirror_at - 1 : nullptr, place.below,
                                            lookup, turns);
            if (MIRROR) mirror_at -= 2;
        }
    }
    for (; cell < end; ++cell, ++pixel_at) {
        draw_cell<LIGHT, MIRROR, BELOW>(*cell, pixel_at, mirror_at, place.below, lookup, turns);
        if (MIRROR) --mirror_at;
    }
}

template <bool MIRROR, bool BELOW>
TUNNEL_INLINE void draw_black(Place place, int from, int to) {
    if (to <= from) return;
    for (std::uint16_t* row : {place.dst, place.dst + place.below}) {
        std::fill(row + from, row + to, BLACK);
        if (MIRROR) std::fill(row + place.mirror_sum - to + 1, row + place.mirror_sum - from + 1, BLACK);
        if (!BELOW) break;
    }
}

// The screen columns where a row's dimmed cells (shade below 31) and, within
// them, its black cells (shade 0) begin and end: on a table row each is one
// run centred on the vanishing point's column.
struct RowRuns {
    std::int16_t dim_from, black_from, black_to, dim_to;
};

// Draws screen columns [left, right) of a row (with MIRROR their mirrors,
// which the runs of a row, being centred, light alike; with BELOW the partner
// row too, whose runs are the same). A row is up to five spans: full light,
// dimmed, black, dimmed, full light.
template <Light DIM_LIGHT, bool MIRROR, bool BELOW>
TUNNEL_INLINE void draw_row(const std::uint32_t* src, Place place, const RowRuns& run, int left, int right,
                            Lookups lookup, Turns turns) {
    if (run.dim_to <= left || run.dim_from >= right) {  // all of it in full light
        draw_span<Light::FULL, MIRROR, BELOW>(src, place, left, right, lookup, turns);
        return;
    }
    const int dim_from = std::max<int>(run.dim_from, left);
    const int black_from = std::clamp<int>(run.black_from, left, right);
    const int black_to = std::clamp<int>(run.black_to, left, right);
    const int dim_to = std::min<int>(run.dim_to, right);
    draw_span<Light::FULL, MIRROR, BELOW>(src, place, left, dim_from, lookup, turns);
    draw_span<DIM_LIGHT, MIRROR, BELOW>(src, place, dim_from, black_from, lookup, turns);
    draw_black<MIRROR, BELOW>(place, black_from, black_to);
    draw_span<DIM_LIGHT, MIRROR, BELOW>(src, place, black_to, dim_to, lookup, turns);
    draw_span<Light::FULL, MIRROR, BELOW>(src, place, dim_to, right, lookup, turns);
}

#undef TUNNEL_INLINE

int clamp_column(int c) { return c < 0 ? 0 : (c > VIDEO_WIDTH ? VIDEO_WIDTH : c); }

// The screen columns [from, to) of the cells with |dx| < half on a row whose
// vanishing point is at screen column centre; empty (from == to) when none.
struct Run {
    int from;
    int to;
};
Run centred_run(int centre, int half, int empty_at) {
    if (half == 0) return {empty_at, empty_at};
    const int from = clamp_column(centre - half + 1);
    const int to = clamp_column(centre + half);
    return to > from ? Run{from, to} : Run{from, from};
}

void find_runs(std::int32_t x, std::int32_t y, RowRuns* runs) {
    const int centre = TABLE_CENTRE_X - x;  // screen column of the vanishing point
    for (int r = 0; r < VIDEO_HEIGHT; ++r) {
        const int dy = y + r - TABLE_CENTRE_Y;
        const int row_distance = dy < 0 ? -dy : dy;
        const Run dim = centred_run(centre, DIM_HALF[row_distance], VIDEO_WIDTH);
        const Run black = centred_run(centre, BLACK_HALF[row_distance], dim.from);
        runs[r] = {static_cast<std::int16_t>(dim.from), static_cast<std::int16_t>(black.from),
                   static_cast<std::int16_t>(black.to), static_cast<std::int16_t>(dim.to)};
    }
}

// Screen columns drawn top to bottom before the next: the texels of a strip
// this narrow (and of its mirror and partner rows) stay in the 16 KiB data
// cache from row to row, which halves the texture's misses of a frame drawn
// row by row.
constexpr int STRIP_WIDTH = 24;

// What every strip of a frame shares.
struct Frame {
    const std::uint32_t* table;  // the window's top-left cell
    std::uint16_t* pixels;
    const RowRuns* runs;
    int mirror_sum;  // twice the vanishing point's screen column
    int centre_row;  // the vanishing point's screen row, 60..180
    Lookups lookup;
    std::uint32_t rotation;
};

// The rows above the vanishing point whose partners, as far below it, are on
// the screen; each is drawn with its partner. The rest are drawn alone.
struct RowPairs {
    int from;        // the first row drawn with its partner
    int centre;      // the row of the vanishing point, past the last
    int alone_from;  // the first row below the partners
};

RowPairs row_pairs(const Frame& frame) {
    const int from = std::max(0, 2 * frame.centre_row - (VIDEO_HEIGHT - 1));
    return {from, frame.centre_row, 2 * frame.centre_row - from + 1};
}

// Draws screen columns [left, right) top to bottom (with MIRROR, their
// mirrors too): the rows above the partners, the row pairs, the vanishing
// point's row, the rows below the partners.
template <Light DIM_LIGHT, bool MIRROR>
[[gnu::noinline]] void draw_strip(const Frame& frame, int left, int right, Turns turns) {
    const RowPairs pairs = row_pairs(frame);
    const auto draw_alone = [&](int from, int to) {
        for (int r = from; r < to; ++r) {
            draw_row<DIM_LIGHT, MIRROR, false>(frame.table + r * TUNNEL_TABLE_WIDTH,
                                               {frame.pixels + r * VIDEO_WIDTH, frame.mirror_sum, 0},
                                               frame.runs[r], left, right, frame.lookup, turns);
        }
    };
    draw_alone(0, pairs.from);
    for (int r = pairs.from; r < pairs.centre; ++r) {
        draw_row<DIM_LIGHT, MIRROR, true>(
            frame.table + r * TUNNEL_TABLE_WIDTH,
            {frame.pixels + r * VIDEO_WIDTH, frame.mirror_sum, 2 * (pairs.centre - r) * VIDEO_WIDTH},
            frame.runs[r], left, right, frame.lookup, turns);
    }
    draw_alone(pairs.centre, pairs.centre + 1);
    draw_alone(pairs.alone_from, VIDEO_HEIGHT);
}

// Draws screen columns [from, to) in strips of equal width (to within a
// column), none wider than STRIP_WIDTH.
template <Light DIM_LIGHT, bool MIRROR>
void draw_strips(const Frame& frame, int from, int to, std::uint32_t below_sum) {
    const Turns turns = turns_of(frame.rotation, below_sum);
    const int columns = to - from;
    const int strips = (columns + STRIP_WIDTH - 1) / STRIP_WIDTH;
    for (int i = 0; i < strips; ++i) {
        draw_strip<DIM_LIGHT, MIRROR>(frame, from + columns * i / strips, from + columns * (i + 1) / strips, turns);
    }
}

// Draws again, from their own cells, the pixels of the partner rows whose
// angles the rule for the rows below does not give: those on the diagonals
// through the vanishing point, and those of its column, which is drawn with
// the columns left of it. In the black disc they are black either way.
template <Light DIM_LIGHT>
void mend_below(const Frame& frame) {
    const RowPairs pairs = row_pairs(frame);
    const int centre = frame.mirror_sum / 2;
    const Turns turns = turns_of(frame.rotation, BELOW_SUM_CENTRE);
    for (int r = pairs.from; r < pairs.centre; ++r) {
        const int distance = pairs.centre - r;
        const int below = pairs.centre + distance;
        const RowRuns& run = frame.runs[below];
        const std::uint32_t* src = frame.table + below * TUNNEL_TABLE_WIDTH;
        const Place place = {frame.pixels + below * VIDEO_WIDTH, frame.mirror_sum, 0};
        for (const int c : {centre - distance, centre, centre + distance}) {
            if (c < 0 || c >= VIDEO_WIDTH || (c >= run.black_from && c < run.black_to)) continue;
            if (c >= run.dim_from && c < run.dim_to) {
                draw_cell<DIM_LIGHT, false, false>(src[c], place.dst + c, nullptr, 0, frame.lookup, turns);
            } else {
                draw_cell<Light::FULL, false, false>(src[c], place.dst + c, nullptr, 0, frame.lookup, turns);
            }
        }
    }
}

// The columns left of the vanishing point whose mirrors are on the screen
// are drawn with them, and so is the vanishing point's own column, its own
// mirror; the rest (those whose mirrors fall off the screen) alone.
template <Light DIM_LIGHT>
void draw_frame(const Frame& frame) {
    const int centre = frame.mirror_sum / 2;                     // 80..240 for a window in the table
    const int paired_from = std::max(0, frame.mirror_sum - (VIDEO_WIDTH - 1));
    const int mirrors_to = frame.mirror_sum - paired_from + 1;  // past the last mirror
    draw_strips<DIM_LIGHT, true>(frame, paired_from, centre + 1, BELOW_SUM_LEFT);
    draw_strips<DIM_LIGHT, false>(frame, 0, paired_from, BELOW_SUM_LEFT);
    draw_strips<DIM_LIGHT, false>(frame, mirrors_to, VIDEO_WIDTH, BELOW_SUM_RIGHT);
    mend_below<DIM_LIGHT>(frame);
}

}  // namespace

void tunnel_render(const TunnelView& view, std::uint16_t* screen) {
    DepthLookup lookup;
    const bool band_dimmed = prepare_depths(lookup, view.depth, view.map->rings, view.map->count, view.texture);
    RowRuns runs[VIDEO_HEIGHT];
    find_runs(view.x, view.y, runs);

    const Frame frame = {tunnel_table + view.y * TUNNEL_TABLE_WIDTH + view.x,
                         screen,
                         runs,
                         2 * (TABLE_CENTRE_X - view.x),
                         TABLE_CENTRE_Y - view.y,
                         {lookup.row, lookup.tiles},
                         view.rotation};
    if (band_dimmed) {
        draw_frame<Light::DIM_WITH_BAND>(frame);
    } else {
        draw_frame<Light::DIM>(frame);
    }
}

LevelMap* tunnel_load_level_map(const char* map_name) {
    if (!level_maps) {
        level_maps = cache_create();
        std::atexit(tunnel_free_level_maps);
    } else if (auto* cached = static_cast<LevelMap*>(cache_lookup(level_maps, map_name))) {
        return cached;
    }
    std::printf("Loading level map: %s\n", map_name);

    // The header tells the width: a picture of another is refused undecoded.
    PictureResult loaded;
    SDL_Surface* picture = picture_load(data_path(map_name), PICTURE_MAP, &loaded);
    if (loaded.fault == PICTURE_NOT_A_MAP) fatal(FATAL_TUNNEL_NOT_A_MAP, 0, BAD_WIDTH_TEXT);
    if (!picture) fatal(FATAL_TUNNEL_NO_PICTURE, loaded.error_number, loaded.reason.c_str());
    TunnelMapFault fault = TUNNEL_MAP_OK;
    LevelMap* map = tunnel_make_level_map(picture, &fault);
    switch (fault) {
    case TUNNEL_MAP_OK: break;
    case TUNNEL_MAP_WIDTH: fatal(FATAL_TUNNEL_NOT_A_MAP, 0, BAD_WIDTH_TEXT);
    case TUNNEL_MAP_NO_RINGS: fatal(FATAL_TUNNEL_NOT_A_MAP, 0, "A level map image must have at least one pixel row.");
    case TUNNEL_MAP_NO_RECORD_MEMORY: fatal_out_of_memory(FATAL_TUNNEL_MAP_MEMORY);
    case TUNNEL_MAP_NO_RINGS_MEMORY: fatal_out_of_memory(FATAL_TUNNEL_RINGS_MEMORY);
    }
    SDL_FreeSurface(picture);

    cache_insert(level_maps, map_name, map);
    return map;
}

LevelMap* tunnel_make_level_map(SDL_Surface* picture, TunnelMapFault* fault) {
    *fault = picture->w != PICTURE_MAP_WIDTH ? TUNNEL_MAP_WIDTH : picture->h < 1 ? TUNNEL_MAP_NO_RINGS : TUNNEL_MAP_OK;
    if (*fault != TUNNEL_MAP_OK) return nullptr;
    auto* map = static_cast<LevelMap*>(std::malloc(sizeof(LevelMap)));
    if (!map) {
        *fault = TUNNEL_MAP_NO_RECORD_MEMORY;
        return nullptr;
    }
    map->count = picture->h;
    map->rings = static_cast<std::uint32_t*>(std::malloc(sizeof(std::uint32_t) * map->count));
    if (!map->rings) {
        const int error = errno;  // the allocation's, for the fatal message
        std::free(map);
        errno = error;
        *fault = TUNNEL_MAP_NO_RINGS_MEMORY;
        return nullptr;
    }
    // Kept in the format it was stored in: only bit 7 of each channel counts.
    const GetPixelFunc get_pixel = video_get_pixel_func(picture);
    for (std::int32_t i = 0; i < map->count; ++i) {
        const int y = map->count - 1 - i;  // ring 0 is the bottom row
        std::uint32_t mask = 0;
        for (int t = 0; t < PICTURE_MAP_WIDTH; ++t) {
            const SDL_Color colour = get_pixel(picture, t, y);
            if ((colour.r | colour.g | colour.b) & FLOOR_BIT) mask |= 1u << t;
        }
        map->rings[i] = mask;
    }
    return map;
}

void tunnel_free_level_maps() {
    std::puts("Free level maps:");
    if (level_maps) {
        cache_destroy(level_maps, free_level_map);
        level_maps = nullptr;
    }
}
