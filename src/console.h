// The console layer: what the GP2X handheld provides, or the desktop stands in
// for. With GYROTUBE_CONSOLE the real register window, joystick 0 and the menu
// program are used; the desktop build never opens /dev/mem, never execs, and
// turns keys (and a gamepad, if any) into the console's button numbers.
#pragma once

#include <SDL.h>

#ifndef GYROTUBE_CONSOLE
#include "install_paths.h"
#endif

// Button numbers of the console's joystick driver.
constexpr int CONSOLE_UP = 0;
constexpr int CONSOLE_LEFT = 2;
constexpr int CONSOLE_DOWN = 4;
constexpr int CONSOLE_RIGHT = 6;
constexpr int CONSOLE_START = 8;
constexpr int CONSOLE_L = 10;
constexpr int CONSOLE_R = 11;
constexpr int CONSOLE_A = 12;
constexpr int CONSOLE_B = 13;
constexpr int CONSOLE_VOLUME_UP = 16;
constexpr int CONSOLE_VOLUME_DOWN = 17;

constexpr int CONSOLE_REGISTERS_SIZE = 0x10000;  // bytes of the register window

#ifdef GYROTUBE_CONSOLE
constexpr bool CONSOLE_JOYSTICK_REQUIRED = true;  // the pad is joystick 0
constexpr bool CONSOLE_TAKES_OPTIONS = false;     // the menu program passes the level set alone
constexpr bool CONSOLE_SOUND_REQUIRED = true;     // no sound device is fatal
// The game's files live beside the executable, and nowhere else.
constexpr const char* CONSOLE_INSTALLED_DATA = nullptr;
#else
constexpr bool CONSOLE_JOYSTICK_REQUIRED = false;  // a gamepad is optional
constexpr bool CONSOLE_TAKES_OPTIONS = true;       // --help, --version, ... (options.h)
constexpr bool CONSOLE_SOUND_REQUIRED = false;     // without a device the game plays silent
// Where an install puts the game's files, relative to the installed
// executable's folder (so an installed tree can be moved whole); looked at
// when the executable's folder has no data folder of its own.
constexpr const char* CONSOLE_INSTALLED_DATA = GYROTUBE_INSTALLED_DATA;
#endif

struct ConsoleButton {
    int button;  // console button number
    bool down;   // pressed (true) or released
};
constexpr int CONSOLE_MAX_BUTTONS = 4;  // most button changes from one event

// Turns one SDL event into console button changes, written to out. Returns
// how many (0 for events that are not controls). On the desktop, F11 switches
// between full screen and the window here (video_init) and yields no button.
int console_translate(const SDL_Event& event, ConsoleButton out[CONSOLE_MAX_BUTTONS]);

// ---- What the desktop adds: on the console each of these does nothing ----

// Before SDL_Init: crisp (nearest-neighbour) scaling, pads in the library's
// standard game-controller layout, and for the window that F11 gives a scale
// and a place in the middle fit for the desktop's size (looked at through
// video_set_mode just before the first mode), each asked of the SDL
// 1.2-over-SDL2 library through its environment setting only where the
// player has not set it. The pad table follows the layout in force. With
// that library the video drivers are also limited to those that show a
// window or a screen (X11, Wayland, KMS), so that a start with no display
// fails instead of running unseen.
void console_prepare();

// After the first video_init: titles the window "Gyrotube" and gives it the
// icon data/icon.png (none when that cannot be loaded).
void console_dress_window();

// True for an event by which the game loses the keyboard focus or its window
// is minimised.
bool console_focus_lost(const SDL_Event& event);

// A stall: a pass that spans more than this is not caught up.
constexpr int CONSOLE_STALL_MS = 250;

// What one pass of the main loop hands the game.
struct ConsolePass {
    int frames;  // frame periods the update moves by
    bool pause;  // press the pause button for the player
};

// The desktop's rule for a pass that timer_tick reported as frames periods of
// period_ms: one that spans more than CONSOLE_STALL_MS moves by one period
// only, and a race running unpaused (racing) is paused after a stall or a
// focus_lost. Otherwise, and always on the console: frames, no pause.
ConsolePass console_pass(int frames, int period_ms, bool racing, bool focus_lost);

#ifndef GYROTUBE_CONSOLE
// The factor of the window for a desktop of width x height pixels: the largest
// whole factor that leaves a quarter of the desktop free each way, at least 2.
int console_window_scale(int desktop_width, int desktop_height);

// How a pad's buttons are numbered: the library's standard game-controller
// layout (bottom, right, left, top face buttons, Back, Guide, Start, the stick
// clicks, left and right shoulders, then d-pad up, down, left, right), or the
// pad's own driver numbers.
enum ConsolePadLayout { CONSOLE_PAD_STANDARD, CONSOLE_PAD_RAW };

// The console button for a pad button in that layout, or -1 for none.
int console_pad_button(int button, ConsolePadLayout layout);
#endif

// Maps the 64 KiB hardware register window. Console: a failed open of
// /dev/mem prints the perror line and exits with status 1; a failed mapping
// gives null. Desktop: always null, /dev/mem is never opened.
void* console_map_registers();

// Unmaps a window from console_map_registers (null: nothing).
void console_unmap_registers(void* registers);

// Console: changes to /usr/gp2x and replaces the process with the menu
// program; returns only if that fails. Desktop: does nothing.
void console_exec_menu();

// Desktop: a per-player file, the relative name beneath the player's own data
// folder, $XDG_DATA_HOME/gyrotube (when that variable holds an absolute path)
// or else ~/.local/share/gyrotube. With make_folders the missing folders on
// the way to it are made (mode 0700; a failure shows when the file is opened).
// A new malloc block the caller frees; null when no such folder can be named
// (no home folder) or memory is short, and always on the console, where the
// game keeps its files where it is told.
char* console_player_file(const char* name, bool make_folders);
