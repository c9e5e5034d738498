// The title's choice of level (the desktop's and the browser's): Left and
// Right on the title choose any level up to the furthest the player has
// reached, shown with its name and best time, and A or B starts it as the
// title starts level 1.
//
// The furthest level reached is kept per level set and per player in a small
// file beside the best-times file ("NAME.reached" for "NAME.hi": the level's
// number and a newline), written whole through a temporary file. A level
// counts as reached when the rules enter it from the finish of the one
// before, and it is offered at once. With level 1 alone reached there is
// nothing to choose and the title is drawn as designed.
//
// The choice is made from the passes' controls alone, before the rules step
// the ride. It is offered only once choice_load or choice_set turned it on
// (never on the handheld). A recording keeps whether it was on, and the
// furthest level reached when it began (Replay::reached), so its playback
// makes the same choices: a replay without them (the handheld's, or made
// before there was a choice) offers none. The rules never learn of it: A on
// the title starts the ride's level, which is the chosen one.
#pragma once

#include "ride.h"

#include <SDL.h>

#include <string>

extern int choice_reached;  // the furthest level reached (1-based); 0: no choice at all (off)
extern int choice_level;    // the level chosen on the title (0-based), 0..choice_reached-1

// The file that keeps the furthest level reached of a level set
// (levels_best_times_file with ".reached" in place of ".hi"; folders made).
std::string choice_reached_path(const char* level_set);

// Turns the choice on with the furthest level reached from level_set's file
// (level 1 when there is no file, or it holds no level number: a warning on
// standard error for the latter), and keeps it there from now on as it
// grows. Level 1 is chosen.
void choice_load(const char* level_set);

// Sets the furthest level reached without a file (a played replay's: 0 turns
// the choice off), level 1 chosen, no direction held before.
void choice_set(int reached);

// Before the rules step ride with the pass's flags: on the title, Left or
// Right pressed (held now, not in the pass before) moves the choice, within
// the levels reached and the set's count; A or B then sets the ride's level
// to the chosen one, which the rules start.
void choice_before(Ride* ride, const LevelSet& set, ControlFlags flags);

// After the rules stepped ride: with the choice on, a level entered from the
// finish of the one before raises the furthest reached (kept in the file when
// one was loaded; a failure to write it is warned of once on standard error).
void choice_after(const Ride& ride);

// Draws the choice over the title (level number, name and best time, with an
// arrow on each side that has more): nothing unless the ride is at the title
// with more than one level reached.
void choice_draw(SDL_Surface* surface, const Ride& ride, const LevelSet& set);
