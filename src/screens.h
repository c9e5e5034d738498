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

// What fits the run-up screen's lines: the longest level name that ends
// before the record's time (its longest, the default 99:59.99) on the line
// "Level N: NAME", and the longest author that ends before the record's
// initials on the line "by AUTHOR". Longer ones run over them.
int screens_longest_name(int level_number);
int screens_longest_author();

// Whether the font draws c (the printable ASCII characters); any other byte
// shows as a gap.
bool screens_font_has(char c);

// Paints the whole frame of ride on set onto surface (the drawing surface:
// 320x240, 16-bit): tube, sparks, HUD and the state's screen. The ride's
// level has its pictures loaded.
void screens_draw(SDL_Surface* surface, const Ride& ride, const LevelSet& set, const SparkPool& sparks);
