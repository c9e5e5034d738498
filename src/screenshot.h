// A testing aid: the frame drawn after given updates, saved as BMP pictures,
// so that a test looks at "the frame after update N", the same on any
// machine, instead of a screenshot taken after a wait.
//
// Updates are counted from the game's start, one for each frame period
// handed to the game's update: a pass that covers several frame periods
// counts them all, and its frame serves every update it passed. A replay's
// updates are the same in every playing, in the window or headless.
#pragma once

#include <SDL.h>

// Asks for the frame after update `update` (1 or more) in the BMP file
// `file` (not copied: it must live as long as the game, as argv does).
void screenshot_at(long update, const char* file);

// Counts the frame periods of a pass; true when the pass reached an update
// asked for, whose frame is then to be drawn and saved.
bool screenshot_count(int frames);

// Saves the frame drawn into surface for every update that came due. A file
// that cannot be written is fatal (status 1, with the file and the reason).
// Each file appears whole: it is written under FILE.part, then renamed.
void screenshot_save(SDL_Surface* surface);
