// The game as gyrotube-check rides it: one level at a time, update by update
// with the game's own game_update, with the whole riding state taken and put
// back so that a search can branch from any point. Shared by the route
// search, the difficulty measure and the route picture.
#pragma once

#include "game.h"

#include <cstdint>
#include <vector>

// Everything game_update reads or writes for a level in play, apart from
// sparks and voices, which only show and sound.
struct RideState {
    GameState state;
    int countdown, retries, splash_frame;
    int speed, steer, height, vspeed;
    std::int32_t x, y;
    std::uint32_t depth, rotation;  // rotation: only the low 8 bits count
    int timer_frame, timer_base, timer_stop_mark, timer_pause_mark;
};

constexpr int RIDE_FRAME_RATE = 37;      // updates a second, the game's pacer rate
constexpr int RIDE_DEPTH_PER_RING = 8;
constexpr int RIDE_DEPTH_SHIFT = 3;      // depth >> 3 is the ring
constexpr int RIDE_MAX_SPEED = 80;
constexpr int RIDE_MAX_STEER = 60;
constexpr int RIDE_TILE_ANGLE = 8;       // rotation units to a tile column
constexpr int RIDE_ROTATION_MASK = 255;  // only the low 8 bits of the rotation count

// Prepares the game for riding: a fake pacer clock that advances one frame
// period per update, silent sounds, and a dummy display for the textures.
// Call once, before the first ride_start.
void ride_init();

// Starts the level whose map and texture the game can load (the game's
// loaders end the program on a bad file) as the title screen's A button
// does, and returns the state at the start of the run-up.
RideState ride_start(const char* map_path, const char* texture_path);

// Ends the level started last (the game holds no pointer to it afterwards).
void ride_end();

RideState ride_take();
void ride_put(const RideState& state);

// What one update did besides moving the craft.
enum RideEvent { RIDE_QUIET, RIDE_SPARKS, RIDE_CRASH };

// One update as the main loop runs it: the pacer's tick, then the game.
// Sparks only show: those thrown are put out at once.
RideEvent ride_step(ControlFlags flags);

// The rings of the level started last, ring 0 first (bit t: column t is floor).
const std::uint32_t* ride_rings();
int ride_ring_count();

inline bool ride_racing(GameState state) { return state == STATE_RUNUP || state == STATE_RACE; }
inline bool ride_finished(GameState state) { return state == STATE_FINISHED || state == STATE_NAME_ENTRY; }
inline bool ride_airborne(const RideState& s) { return s.height != 0 || s.vspeed != 0; }
// Signed depth: the run-up's wrapped depth counts as before ring 0.
inline std::int64_t ride_depth(std::uint32_t depth) { return static_cast<std::int32_t>(depth); }

// One update of a ride replayed: the state after it and what it did.
struct RidePoint {
    RideState state;
    ControlFlags control;  // held in this update
    RideEvent event;
};

// Rides controls from the start of the level (already started by
// ride_start) and returns every update, up to the first that leaves the race
// (a crash or the finish) or the end of the controls.
std::vector<RidePoint> ride_replay(const RideState& start, const std::vector<ControlFlags>& controls);
