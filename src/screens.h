// What the player sees of a ride: the tube, the sparks, the HUD (race time,
// record, level lines, throttle gauge, attempts), the splash banners and the
// best-time name entry. Drawn from a ride it never changes.
#pragma once

#include "ride.h"
#include "sparks.h"
#include "video.h"

extern Sprites* screens_splash;     // 320x64 banners
extern Sprites* screens_throttler;  // throttle gauge, empty above, full below
extern Sprites* screens_font;       // 8x8 glyphs from code 32
extern Sprites* screens_numbers;    // 18x20 digits from code 48, then ':' and ';'

// Loads the sheets above (cached by name; failures are fatal as
// video_load_sprites says).
void screens_load();

// Paints the whole frame of ride on set onto surface (the drawing surface:
// 320x240, 16-bit): tube, sparks, HUD and the state's screen. The ride's
// level has its pictures loaded.
void screens_draw(SDL_Surface* surface, const Ride& ride, const LevelSet& set, const SparkPool& sparks);
