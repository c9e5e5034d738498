// The tube: level maps, the constant lookup table and the renderer.
//
// Tube coordinates: 256 angle units to a turn, 8 to a tile column; 8 depth
// units to a ring.
#pragma once

#include "video.h"

#include <cstdint>

// One 32-bit mask per ring, ring 0 from the bottom row of the map picture.
struct LevelMap {
    std::uint32_t* rings;  // bit t set: tile column t of the ring is floor
    std::int32_t count;    // number of rings
};

// The renderer's camera. Owns neither its texture nor its map (both cached).
struct TunnelView {
    std::int32_t x;          // table column of the window's left edge, 0..160
    std::int32_t y;          // table row of the window's top edge, 0..120
    std::uint32_t depth;     // depth units along the tube, wrapping mod 2^32
    std::uint32_t rotation;  // added to every table angle; low 8 bits count
    const Texture* texture;  // the level's texture
    const LevelMap* map;     // the level's ring masks
};

constexpr int TUNNEL_TABLE_WIDTH = 480;
constexpr int TUNNEL_TABLE_HEIGHT = 360;

// Per cell: shade (bits 24-31), depth (12-23), angle (0-7). Generated at build
// time; read-only.
extern const std::uint32_t tunnel_table[TUNNEL_TABLE_WIDTH * TUNNEL_TABLE_HEIGHT];

constexpr int TUNNEL_RING_SHIFT = 3;                // depth >> 3 is the ring
constexpr int TUNNEL_COLUMN_SHIFT = 3;              // angle >> 3 is the tile column
constexpr int TUNNEL_TILE_ANGLE = 1 << TUNNEL_COLUMN_SHIFT;
constexpr std::uint32_t TUNNEL_ANGLE_MASK = 255;    // only the low 8 bits of an angle count

// Draws one frame of the tube through view onto screen: the pixels of a
// 320x240 16-bit picture, rows 640 bytes apart (locked by the caller when its
// surface needs it). The view keeps 0 <= x <= 160 and 0 <= y <= 120.
void tunnel_render(const TunnelView& view, std::uint16_t* screen);

// Where a level starts: the window centred in the table, 100 depth units
// before ring 0 (as an unsigned depth, 2^32 - 100), rotation 0. The run-up is
// the stretch from here to ring 0.
constexpr std::int32_t TUNNEL_START_X = 80;
constexpr std::int32_t TUNNEL_START_Y = 60;
constexpr std::uint32_t TUNNEL_START_DEPTH = 0u - 100u;

// The map for map_name, loaded on the first request and cached by name; owned
// by the cache. Read by picture_load as a PICTURE_MAP: a PNG's width is
// judged from its header before decoding, and only the stored colour makes
// floor (never alpha or a transparent colour). Never null: failures are
// fatal (src/tunnel 106 with picture_load's reason, 108, 114, 117; 108 also
// for a picture with no pixel rows, whose ride could never start).
LevelMap* tunnel_load_level_map(const char* map_name);

// Why a picture makes no level map.
enum TunnelMapFault {
    TUNNEL_MAP_OK = 0,
    TUNNEL_MAP_WIDTH,            // not exactly 32 pixels wide
    TUNNEL_MAP_NO_RINGS,         // no pixel rows
    TUNNEL_MAP_NO_RECORD_MEMORY,
    TUNNEL_MAP_NO_RINGS_MEMORY,
};

// Builds a level map from a decoded picture, which stays the caller's. The
// map and its rings are malloc blocks the caller owns; null with *fault set
// when the picture is no map or memory is short.
LevelMap* tunnel_make_level_map(SDL_Surface* picture, TunnelMapFault* fault);

// Exit handler: prints "Free level maps:" and the names, frees every map.
void tunnel_free_level_maps();
