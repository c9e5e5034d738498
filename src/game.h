// The player's game: one ride over the level set in play, and the shell's
// side of the rules: it carries each pass's events out (sounds through the
// mixer, sparks into the pool, a level's pictures, records into the store)
// and paints the frame.
#pragma once

#include "audio.h"
#include "levels.h"
#include "ride.h"
#include "sparks.h"
#include "video.h"

extern Ride game_ride;           // the player's ride
extern SparkPool game_sparks;    // the sparks it threw
extern int game_engine_voice;    // mixer voice of the engine, -1 for none
extern Sample* game_engine_sound;
extern Sample* game_bell_sound;
extern Sample* game_crash_sound;
extern Sample* game_sparks_sound;
extern Sample* game_jump_sound;

// Loads a level set (levels_load) and, on the first call, the screens' sheets
// and the sounds; sets the ride at the title with level 1's tube, as a fresh
// start does (an engine still running from a ride before is stopped).
// Without best_times (a played replay) a new record says so and is kept in
// memory only. Failures are fatal.
void game_load_level_set(const char* path, bool best_times = true);

// Starts level (an index into the set) at its run-up with every attempt
// left, as A on the title starts the first.
void game_start_level(int level);

// One update of the player's ride by frames periods (1 or more) with the
// pass's controls, its events carried out. Returns them (valid until the next
// call).
const RideEvents& game_update(ControlFlags flags, int frames);

// Carries events of the player's ride out, in order, then moves the sparks.
void game_carry_out(const RideEvents& events);

// Paints the whole frame of the player's ride.
void game_draw(SDL_Surface* surface);

// Paints it with the paused banner over it (a replay held by the watcher).
void game_draw_held(SDL_Surface* surface);
