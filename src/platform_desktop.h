// What only the desktop platform has, for its own tests.
#pragma once

#include "platform.h"

// The factor of the window for a desktop of width x height pixels: the largest
// whole factor that leaves a quarter of the desktop free each way, at least 2.
int platform_window_scale(int desktop_width, int desktop_height);

// How a pad's buttons are numbered: the library's standard game-controller
// layout (bottom, right, left, top face buttons, Back, Guide, Start, the stick
// clicks, left and right shoulders, then d-pad up, down, left, right), or the
// pad's own driver numbers.
enum PlatformPadLayout { PLATFORM_PAD_STANDARD, PLATFORM_PAD_RAW };

// The button for a pad button in that layout, or -1 for none.
int platform_pad_button(int button, PlatformPadLayout layout);
