// The picture gyrotube-check --draw writes of a level: its map unrolled,
// columns across and rings up, with the ride the search found drawn over it.
#pragma once

#include "route_search.h"

#include <string>

// Picture scale: pixels per tile column across, per ring up.
constexpr int DRAW_TILE_PIXELS = 8;
constexpr int DRAW_RING_PIXELS = 2;

// Colours, 0xRRGGBB: floor and gap tiles; the craft on the floor, in the
// air, and where it throws sparks; the ring where the furthest ride ended
// when no ride finishes (a line across the picture).
constexpr unsigned DRAW_FLOOR = 0x8C8C8C;
constexpr unsigned DRAW_GAP = 0x1E1E28;
constexpr unsigned DRAW_GROUND = 0x28DC28;
constexpr unsigned DRAW_AIR = 0x3C8CFF;
constexpr unsigned DRAW_SPARKS = 0xFFA000;
constexpr unsigned DRAW_END = 0xFF0000;

// Writes a PNG to path of the level whose map picture is map_path, 32 * DRAW_TILE_PIXELS wide and DRAW_RING_PIXELS per ring tall,
// ring 0 at the bottom, with route (the best ride, or the furthest when
// unfinished) replayed over it: each update a mark at the craft's ring and
// the tile column under its middle, joined to the one before. Returns an
// empty string, or what went wrong writing the file.
std::string route_draw(const char* map_path, const RouteResult& route, const std::string& path);
