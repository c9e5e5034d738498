// The game as gyrotube-check rides it: one level at a time, with the game's
// own rules (ride_step) on Ride values, so that a search keeps as many states
// as it likes and branches from any of them. Shared by the route search, the
// difficulty measure and the route picture.
#pragma once

#include "ride.h"

#include <cstdint>
#include <vector>

// Starts riding the level whose map picture is map_path (relative paths are
// found as the game finds them) as the title screen's A button does, with no
// best time to beat, and gives the ride at the start of the run-up. False
// when the picture makes no map (the level check reports why; such a level
// is never ridden).
bool route_ride_start(const char* map_path, Ride* start);

// Ends the level started last and frees its map.
void route_ride_end();

// What one update did besides moving the craft.
enum RouteEvent { ROUTE_QUIET, ROUTE_SPARKS, ROUTE_CRASH };

// One update as the main loop runs it on time: one frame period.
RouteEvent route_ride_step(Ride* ride, ControlFlags flags);

// The rings of the level started last, ring 0 first (bit t: column t is floor).
const LevelMap& route_ride_map();

inline bool route_racing(GameState state) { return state == STATE_RUNUP || state == STATE_RACE; }
inline bool route_finished(GameState state) { return state == STATE_FINISHED || state == STATE_NAME_ENTRY; }
inline bool route_airborne(const Ride& s) { return s.height != 0 || s.vspeed != 0; }
// Signed depth: the run-up's wrapped depth counts as before ring 0.
inline std::int64_t route_depth(std::uint32_t depth) { return static_cast<std::int32_t>(depth); }
constexpr int ROUTE_DEPTH_PER_RING = 1 << TUNNEL_RING_SHIFT;

// One update of a ride replayed: the state after it and what it did.
struct RoutePoint {
    Ride state;
    ControlFlags control;  // held in this update
    RouteEvent event;
};

// Rides controls from start and returns every update, up to the first that
// leaves the race (a crash or the finish) or the end of the controls.
std::vector<RoutePoint> route_ride_replay(const Ride& start, const std::vector<ControlFlags>& controls);
