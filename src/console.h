// The console layer: what the GP2X handheld provides, or the desktop stands in
// for. With GYROTUBE_CONSOLE the real register window, joystick 0 and the menu
// program are used; the desktop build never opens /dev/mem, never execs, and
// turns keys (and a gamepad, if any) into the console's button numbers.
#pragma once

#include <SDL.h>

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
#else
constexpr bool CONSOLE_JOYSTICK_REQUIRED = false;  // a gamepad is optional
constexpr bool CONSOLE_TAKES_OPTIONS = true;       // --help, --version, ... (options.h)
#endif

struct ConsoleButton {
    int button;  // console button number
    bool down;   // pressed (true) or released
};
constexpr int CONSOLE_MAX_BUTTONS = 4;  // most button changes from one event

// Turns one SDL event into console button changes, written to out. Returns
// how many (0 for events that are not controls). On the desktop, F11 toggles
// full screen here and yields no button.
int console_translate(const SDL_Event& event, ConsoleButton out[CONSOLE_MAX_BUTTONS]);

// Maps the 64 KiB hardware register window. Console: a failed open of
// /dev/mem prints the perror line and exits with status 1; a failed mapping
// gives null. Desktop: always null, /dev/mem is never opened.
void* console_map_registers();

// Unmaps a window from console_map_registers (null: nothing).
void console_unmap_registers(void* registers);

// Console: changes to /usr/gp2x and replaces the process with the menu
// program; returns only if that fails. Desktop: does nothing.
void console_exec_menu();
