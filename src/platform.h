// The platform: what the machine the game runs on provides, behind one
// interface. The build picks one file: platform_handheld.cpp for the GP2X
// (its register window, joystick 0 with the driver's button numbers, the menu
// program at exit, no sound device a fatal error), platform_desktop.cpp
// (keys and pads turned into the same button numbers, a window, focus and
// stalls, per-player files, a silent fallback for sound) or platform_web.cpp
// (a browser page on SDL2: the same, with the browser driving the main loop
// and the player's files kept in the browser's storage). The handheld and the
// desktop share the SDL 1.2 calls of platform_sdl1.cpp. Nothing else in the
// game asks which it is.
#pragma once

#include <SDL.h>

// Button numbers of the handheld's joystick driver: the game's controls.
constexpr int PLATFORM_UP = 0;
constexpr int PLATFORM_LEFT = 2;
constexpr int PLATFORM_DOWN = 4;
constexpr int PLATFORM_RIGHT = 6;
constexpr int PLATFORM_START = 8;
constexpr int PLATFORM_L = 10;
constexpr int PLATFORM_R = 11;
constexpr int PLATFORM_A = 12;
constexpr int PLATFORM_B = 13;
constexpr int PLATFORM_VOLUME_UP = 16;
constexpr int PLATFORM_VOLUME_DOWN = 17;
// Not a driver button: the player asks for the other display mode (a window
// or full screen).
constexpr int PLATFORM_DISPLAY_MODE = 32;

constexpr int PLATFORM_REGISTERS_SIZE = 0x10000;  // bytes of the register window

// What the platform asks of the game.
extern const bool platform_joystick_required;  // joystick 0 must open (the handheld's pad)
extern const bool platform_takes_options;      // a command line of options; else the level set alone
extern const bool platform_sound_required;     // no sound device is fatal; else play silent
extern const bool platform_checks_sets_first;  // a level set is checked whole before the title
extern const bool platform_offers_ghosts;      // the kept best runs race as ghosts (ghost.h)
extern const bool platform_offers_level_choice;  // the title offers the levels reached (choice.h)
extern const bool platform_grid_waits_for_release;  // directions held when the letter grid
                                                    // appears count only once released

struct PlatformButton {
    int button;  // PLATFORM_ button number
    bool down;   // pressed (true) or released
};
constexpr int PLATFORM_MAX_BUTTONS = 4;  // most button changes from one event

// Turns one SDL event into button changes, written to out. Returns how many
// (0 for events that are not controls).
int platform_translate(const SDL_Event& event, PlatformButton out[PLATFORM_MAX_BUTTONS]);

// Before SDL_Init: the settings the platform gives the library (set only
// where the player has not set them).
void platform_prepare();

// After the video subsystem is up, before the first display mode: settles
// the window for the desktop's size.
void platform_settle_window();

// Whether the game starts full screen: on the desktop the mode the player
// chose last (F11) is remembered between sessions; full screen when none is.
bool platform_starts_full_screen();

// Remembers the mode the player chose (desktop: in
// $XDG_CONFIG_HOME/gyrotube/display, or ~/.config/gyrotube/display; a
// failure to write it is silent, the choice then holds for this session).
void platform_remember_full_screen(bool full_screen);

// After the first display mode: titles the window and gives it its icon.
void platform_dress_window();

// True for an event by which the game loses the keyboard focus or its window
// is minimised.
bool platform_focus_lost(const SDL_Event& event);

// True for an event by which the game gets the keyboard focus back.
bool platform_focus_gained(const SDL_Event& event);

// A stall: a pass that spans more than this is not caught up.
constexpr int PLATFORM_STALL_MS = 250;

// What one pass of the main loop hands the game.
struct PlatformPass {
    int frames;  // frame periods the update moves by
    bool pause;  // press the pause button for the player
};

// The rule for a pass that the pacer reported as frames periods of
// period_ms, racing when a race runs unpaused: on the desktop one that spans
// more than PLATFORM_STALL_MS moves by one period only, and a race is paused
// after a stall or a focus_lost. On the handheld: frames, no pause.
PlatformPass platform_pass(int frames, int period_ms, bool racing, bool focus_lost);

// Maps the 64 KiB hardware register window. Handheld: a failed open of
// /dev/mem prints the perror line and exits with status 1; a failed mapping
// gives null. Desktop: always null, /dev/mem is never opened.
void* platform_map_registers();

// Unmaps a window from platform_map_registers (null: nothing).
void platform_unmap_registers(void* registers);

// Handheld: changes to /usr/gp2x and replaces the process with the menu
// program; returns only if that fails. Desktop: does nothing.
void platform_exec_menu();

// Desktop: a per-player file, the relative name beneath the player's own data
// folder, $XDG_DATA_HOME/gyrotube (when that variable holds an absolute path)
// or else ~/.local/share/gyrotube. With make_folders the missing folders on
// the way to it are made (mode 0700; a failure shows when the file is opened).
// A new malloc block the caller frees; null when no such folder can be named
// (no home folder) or memory is short, and always on the handheld, where the
// game keeps its files where it is told.
char* platform_player_file(const char* name, bool make_folders);

// Why the player's own data folder cannot be named where the platform keeps
// one (a static text, for a warning: the game then keeps those files where it
// is told, as the handheld does), or null when it can. Always null on the
// handheld, which keeps no such folder, and in the browser, whose page names
// it.
const char* platform_player_folder_missing();

// Where SDL 1.2 and SDL2 differ: the few library calls the game makes that
// the browser's SDL2 spells otherwise (platform_sdl1.cpp on the handheld and
// the desktop, platform_web.cpp in the browser).

// The flags of a surface the game makes (SDL 1.2: in video memory).
extern const Uint32 platform_surface_flags;

// The flags for platform_set_video_mode: the display as a window, or full
// screen.
Uint32 platform_display_flags(bool full_screen);

// Sets the display mode (SDL_SetVideoMode's contract): the display surface,
// owned by the library or the platform, or null with SDL_GetError set.
SDL_Surface* platform_set_video_mode(int width, int height, int bits_per_pixel, Uint32 flags);

// Shows the display surface drawn last.
void platform_flip(SDL_Surface* screen);

// Makes key the surface's transparent colour, run-length encoded. Returns 0,
// or -1 with SDL_GetError set.
int platform_set_colour_key(SDL_Surface* surface, Uint32 key);

// Sets the first count colours of an 8-bit surface's palette.
void platform_set_colours(SDL_Surface* surface, const SDL_Color* colours, int count);

// Runs the main loop: pass(wait) once per pass until it returns false, then
// returns. wait says whether the pass may sleep until its frame is due (the
// handheld and the desktop); in the browser it may not, the browser calls it
// once per display frame, and the loop never returns to the caller (the
// program ends with the exit handlers after a false).
void platform_run_loop(bool (*pass)(bool wait));

// A replay file the player chose to watch while the game runs (the page's
// file chooser), as a path to a new malloc block the caller frees; null when
// none waits, and always on the handheld and the desktop, which watch
// replays given on the command line.
char* platform_replay_chosen();
