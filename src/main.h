// The shell: start-up, the exit chain ending in the platform's hand-over, the
// main loop and its one pass, the button table and the master volume bar.
#pragma once

#include "game.h"

#include <SDL.h>

extern void* main_regs;              // mapped register window, or null
extern SDL_Joystick* main_joystick;  // joystick 0, or null on a desktop without one
extern int main_volume_step;         // +5 / -5 while a volume button is held, else 0
extern int main_volume_bar;          // frame periods left to show the volume bar
extern bool main_focus_lost;         // the game lost the focus since the last update (desktop)
extern bool main_away;               // the focus is elsewhere: lost, and neither regained nor
                                     // followed by a press since
extern bool main_full_screen;        // the display mode set last is full screen
extern bool main_stalls_pause;       // the platform's stall rule holds (true unless --no-stall-pause,
                                     // the testing aid: then a stall is caught up and pauses nothing)

// Exit handler, the last of the chain: shuts the SDL library down, releases
// the register window and hands over to the handheld's menu program (returns
// only when that cannot be executed).
void main_return_to_menu();

// Exit handler: closes joystick 0.
void main_close_joystick();

// Applies one button change to the flags. Returns false when it quits
// (Start pressed).
bool main_button(ControlFlags* flags, int button, bool down);

// Drains the event queue into the flags, a focus loss into main_focus_lost
// and main_away (a focus regained or a press clears main_away),
// and a request for the other display mode into the display. Returns false
// on a quit (Start or SDL_QUIT); the rest of the queue is left.
bool main_poll_events(ControlFlags* flags);

// Before the update: the platform's rule for focus loss and stalls (see
// platform_pass) applied to the pass's flags and frame count, with the
// periods it does not count taken off the pacer; a race running while the
// player is away counts as a focus lost. Clears main_focus_lost. Without
// main_stalls_pause every pass is caught up whole, as a short one is.
void main_hold_race(ControlFlags* flags, int* frames);

// Applies a held volume button to audio_volume, clamped to 0..256, and marks
// the pass with CTRL_VOLUME.
void main_apply_volume(ControlFlags* flags);

// Keeps the volume bar up for 10 frame periods after a change and draws it
// while it is up.
void main_draw_volume_bar(SDL_Surface* surface, ControlFlags flags, int frames);

// One pass of the main loop once its controls are known: a live pass (the
// player's controls and the pacer's frames) has directions held into the
// letter grid ignored until released (where the platform says so) and goes
// through main_hold_race; the
// update, kept and reported by the session; then, unless surface is null,
// the frame drawn onto it with the volume bar as shown (the live controls;
// a played replay's own never move the bar). The caller presents the frame.
void main_pass(ControlFlags flags, int frames, bool live, ControlFlags shown, SDL_Surface* surface);

// Clears the surface and shows the title banner over "Please wait...",
// loading the splash and font sheets.
void main_show_loading_screen(SDL_Surface* surface);

// The program: the command line (desktop), start-up, then the main loop until
// a quit. Returns 0, or 2 after a usage error.
int main_run(int argc, char** argv);
