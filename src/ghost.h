// The ghost: a kept ride of a level raced beside the player's, drawn in the
// tube where it was at the same race time, with split times against it.
//
// The ghost is a second Ride on a LevelSet of its own (the level's map from
// the cache, its record from the ghost replay's level line), stepped from the
// replay's runs. Its events are dropped: it makes no sound, throws no sparks,
// keeps no record and writes no file, so the player's ride steps through the
// same states with a ghost as without one. Its run-up is stepped whole when
// the player's attempt begins, so it waits at its start line; once the
// player's race clock runs, after each pass the ghost is stepped while its
// race clock is behind the player's (never past its last run). Only its first
// race counts: a ghost that crashes or finishes stops there.
//
// Splits: at every tenth of the level's rings and at the finish, the player's
// race time against the ghost's at the same ring (the ghost's times are found
// once, when its ride is loaded), in hundredths; shown on the HUD's right for
// a moment, the finish's until the next attempt.
//
// The desktop's and the browser's: main drives it (platform_offers_ghosts);
// the rules, the renderer, the mixer and the designed screens know nothing
// of it.
#pragma once

#include "ride.h"

#include <SDL.h>

#include <cstdio>

constexpr int GHOST_SPLITS = 10;              // split points: nine tenths of the rings and the finish
constexpr int GHOST_SPLIT_HOLD = 3 * RIDE_RATE;  // frame periods of race time a split stays up

// Races the replay at path as the ghost of its level (from the next pass on,
// as after a fresh start). A file that cannot be
// read or is no replay, and a replay that does not start at a level's run-up,
// end the program with status 1 and "path:line: reason" (path alone when the
// file as a whole is refused).
void ghost_use_file(const char* path);

// Races each level's kept best run (session_best_run_path of level_set), from
// the next pass on. A
// best run that cannot be read or no longer fits its level is left out, with
// one warning a level on standard error.
void ghost_use_best_runs(const char* level_set);

// Holds the ghost file against set, the level set in play, and start, the
// player's ride before its first pass: its level must be one of the set's,
// its map unchanged since the ghost was recorded, and when start is at a
// level's run-up, that level. A misfit ends the program with status 1 and
// "path:line: reason", as a played replay's does.
void ghost_check(const LevelSet& set, const Ride& start);

// Where split lines go (null, the default: nowhere), one a split point:
// "split at ring R: T against G: D", and "split at the finish: ...".
void ghost_report(std::FILE* out);

// After each update of the player's ride over set: a new attempt (re)starts
// the ghost of its level, and a running race steps the ghost up to the
// player's race time and takes the splits.
void ghost_follow(const Ride& player, const LevelSet& set);

// The ghost's ride, or null when none races beside the player now.
const Ride* ghost_ride();

// The split shown now: true with the difference (player less ghost,
// centiseconds) and whether it is the finish's.
bool ghost_split_shown(const Ride& player, int* difference, bool* finish);

// Draws over the player's frame: the ghost in the tube when it is ahead, a
// note when it is behind, and the split shown. Nothing without a ghost. The
// first drawing loads the ghost's sprite sheet, data/ghost.png (failures are
// fatal as video_load_image says).
void ghost_draw(SDL_Surface* surface, const Ride& player);

// Where the ghost is drawn in the player's view: the centre of the craft's
// base on screen, the sprite's side in pixels and its turn (a frame of the
// sheet). False when it is not ahead or too far to be drawn.
struct GhostPlace {
    int x, y;   // screen pixel of the base's centre
    int size;   // side of the square the frame is drawn into, pixels
    int frame;  // 0..GHOST_TURNS-1
};
constexpr int GHOST_TURNS = 16;  // frames of the sheet, the craft turned 1/16 turn further each
bool ghost_place(const Ride& player, const Ride& ghost, GhostPlace* place);
