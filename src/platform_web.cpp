// The browser: a page built with Emscripten on SDL2. Keys as on the desktop,
// pads in the browser's standard layout, the main loop driven by the
// browser's display frames, the player's files in the browser's storage (the
// page mounts it at $XDG_DATA_HOME and writes it back after the game writes),
// a replay file chosen on the page watched in the game. The page's side is
// dist/web/shell.html.
#include "platform.h"

#include "timer.h"

#include <emscripten.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

const bool platform_joystick_required = false;  // a pad is optional
const bool platform_takes_options = true;       // the page passes options and a level set
const bool platform_sound_required = false;     // without sound the game plays silent
const bool platform_grid_waits_for_release = true;  // as on the desktop: held keys wait for a release
const bool platform_checks_sets_first = true;       // as on the desktop: a set is checked before the title
const bool platform_offers_ghosts = true;        // as on the desktop: the kept best runs race
const bool platform_offers_level_choice = true;  // as on the desktop: the title offers the levels reached
const Uint32 platform_surface_flags = SDL_SWSURFACE;

namespace {

constexpr const char* WINDOW_TITLE = "Gyrotube";
constexpr const char* PLAYER_FOLDER = "gyrotube";  // beneath $XDG_DATA_HOME, set by the page
constexpr mode_t PLAYER_FOLDER_MODE = 0700;

// The game's "full screen" on the page: the picture as large as the page
// lets it be; else twice its size.
constexpr Uint32 FIT_PAGE = 1;

// Sticks beyond this count as a direction, as on the desktop.
constexpr Sint16 AXIS_DEAD_ZONE = 16384;
constexpr int NO_BUTTON = -1;

// SDL's game-controller buttons, in its order: any face button starts and
// jumps, Start and the shoulders pause, Back quits; Guide belongs to the
// browser.
constexpr int PAD_BUTTONS[SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1] = {
    PLATFORM_A,     PLATFORM_B,    PLATFORM_A,    PLATFORM_B,      // A, B, X, Y
    PLATFORM_START, NO_BUTTON,     PLATFORM_L,                     // Back, Guide, Start
    NO_BUTTON,      NO_BUTTON,                                     // stick clicks
    PLATFORM_L,     PLATFORM_R,                                    // shoulders
    PLATFORM_UP,    PLATFORM_DOWN, PLATFORM_LEFT, PLATFORM_RIGHT,  // d-pad
};

SDL_Window* window;   // the page's canvas
SDL_Surface* screen;  // owned: the game's RGB565 display, copied to the canvas each frame

bool (*loop_pass)(bool wait);
// The page's figures (Module.gyrotubeFigures): passes run and the time spent
// in them, milliseconds.
double busy_ms;
long passes;

int stick_x, stick_y;  // -1, 0 or 1: the left stick's held directions

int key_button(SDL_Keycode key) {
    switch (key) {
    case SDLK_UP: return PLATFORM_UP;
    case SDLK_DOWN: return PLATFORM_DOWN;
    case SDLK_LEFT: return PLATFORM_LEFT;
    case SDLK_RIGHT: return PLATFORM_RIGHT;
    case SDLK_SPACE:
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
    case SDLK_z:
    case SDLK_a: return PLATFORM_A;
    case SDLK_x:
    case SDLK_LCTRL:
    case SDLK_b: return PLATFORM_B;
    case SDLK_p: return PLATFORM_L;
    case SDLK_ESCAPE: return PLATFORM_START;
    case SDLK_PLUS:
    case SDLK_EQUALS:
    case SDLK_KP_PLUS: return PLATFORM_VOLUME_UP;
    case SDLK_MINUS:
    case SDLK_KP_MINUS: return PLATFORM_VOLUME_DOWN;
    case SDLK_F11: return PLATFORM_DISPLAY_MODE;
    default: return NO_BUTTON;
    }
}

int axis_direction(Sint16 value) {
    if (value <= -AXIS_DEAD_ZONE) return -1;
    if (value >= AXIS_DEAD_ZONE) return 1;
    return 0;
}

// Presses and releases for a stick direction that changed.
int direction_changes(int before, int after, int negative, int positive, PlatformButton* out) {
    int n = 0;
    if (before == after) return 0;
    if (before < 0) out[n++] = {negative, false};
    if (before > 0) out[n++] = {positive, false};
    if (after < 0) out[n++] = {negative, true};
    if (after > 0) out[n++] = {positive, true};
    return n;
}

// clang-format off
EM_JS(void, page_fit, (int fit), { if (Module.gyrotubeFit) Module.gyrotubeFit(fit !== 0); });
EM_JS(void, page_ended, (), { if (Module.gyrotubeEnded) Module.gyrotubeEnded(); });
EM_JS(void, page_figures, (double passes, double busy_ms, double periods, double at_ms), {
    Module.gyrotubeFigures = { passes: passes, busyMs: busy_ms, periods: periods, atMs: at_ms };
});
// The path of a replay file the page has put in the file system to be
// watched, as a new malloc block; null when none is waiting.
EM_JS(char*, page_take_replay, (), {
    const path = Module.gyrotubeReplay;
    if (!path) return 0;
    Module.gyrotubeReplay = null;
    const size = lengthBytesUTF8(path) + 1;
    const text = _malloc(size);
    stringToUTF8(path, text, size);
    return text;
});
// clang-format on

// One display frame: the game's pass, and the figures the page shows.
void frame() {
    const double started = emscripten_get_now();
    const bool going_on = loop_pass(false);
    const double ended = emscripten_get_now();
    busy_ms += ended - started;
    ++passes;
    // The pacer's deadline count: the frame periods the updates have covered.
    page_figures(static_cast<double>(passes), busy_ms, timer_frame, ended);
    if (!going_on) {
        emscripten_cancel_main_loop();
        page_ended();
    }
}

// The pacer's sleep: the browser's main thread must never wait.
void never_sleep(std::uint32_t) {}

}  // namespace

int platform_translate(const SDL_Event& event, PlatformButton out[PLATFORM_MAX_BUTTONS]) {
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        if (event.key.repeat) return 0;
        const int button = key_button(event.key.keysym.sym);
        if (button == NO_BUTTON) return 0;
        out[0] = {button, event.type == SDL_KEYDOWN};
        return 1;
    }
    case SDL_CONTROLLERDEVICEADDED:
        // The browser names a pad only once a button of it is pressed.
        SDL_GameControllerOpen(event.cdevice.which);
        return 0;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        const int button = event.cbutton.button <= SDL_CONTROLLER_BUTTON_DPAD_RIGHT
                               ? PAD_BUTTONS[event.cbutton.button]
                               : NO_BUTTON;
        if (button == NO_BUTTON) return 0;
        out[0] = {button, event.type == SDL_CONTROLLERBUTTONDOWN};
        return 1;
    }
    case SDL_CONTROLLERAXISMOTION: {
        const int direction = axis_direction(event.caxis.value);
        if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
            const int n = direction_changes(stick_x, direction, PLATFORM_LEFT, PLATFORM_RIGHT, out);
            stick_x = direction;
            return n;
        }
        if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
            const int n = direction_changes(stick_y, direction, PLATFORM_UP, PLATFORM_DOWN, out);
            stick_y = direction;
            return n;
        }
        return 0;
    }
    default:
        return 0;
    }
}

void platform_prepare() {
    timer_set_clock(nullptr, never_sleep);
    // Pads in the standard layout come as SDL's game controllers, whose
    // events need their subsystem (main starts the joysticks only).
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void platform_settle_window() {}

void platform_dress_window() { SDL_SetWindowTitle(window, WINDOW_TITLE); }

bool platform_focus_lost(const SDL_Event& event) {
    if (event.type != SDL_WINDOWEVENT) return false;
    const Uint8 what = event.window.event;
    return what == SDL_WINDOWEVENT_FOCUS_LOST || what == SDL_WINDOWEVENT_HIDDEN ||
           what == SDL_WINDOWEVENT_MINIMIZED;
}

bool platform_focus_gained(const SDL_Event& event) {
    if (event.type != SDL_WINDOWEVENT) return false;
    return event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || event.window.event == SDL_WINDOWEVENT_SHOWN;
}

// The page starts with the picture as large as it fits; F11's choice holds
// for the visit (a reload starts afresh, as a new window would).
bool platform_starts_full_screen() { return true; }

void platform_remember_full_screen(bool) {}

PlatformPass platform_pass(int frames, int period_ms, bool racing, bool focus_lost) {
    // A hidden page gets no display frames: its first one back is a stall.
    const bool stalled = frames * period_ms > PLATFORM_STALL_MS;
    return {stalled ? 1 : frames, racing && (stalled || focus_lost)};
}

void* platform_map_registers() { return nullptr; }

void platform_unmap_registers(void*) {}

void platform_exec_menu() {}

char* platform_player_file(const char* name, bool make_folders) {
    const char* home = std::getenv("XDG_DATA_HOME");
    if (!home || home[0] != '/') return nullptr;
    const std::string path = std::string(home) + "/" + PLAYER_FOLDER + "/" + name;
    if (make_folders) {
        for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
            mkdir(path.substr(0, slash).c_str(), PLAYER_FOLDER_MODE);
        }
    }
    return strdup(path.c_str());
}

const char* platform_player_folder_missing() { return nullptr; }

Uint32 platform_display_flags(bool full_screen) { return full_screen ? FIT_PAGE : 0; }

SDL_Surface* platform_set_video_mode(int width, int height, int bits_per_pixel, Uint32 flags) {
    if (!window) {
        window = SDL_CreateWindow(WINDOW_TITLE, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, 0);
        if (!window) return nullptr;
    }
    if (!screen) {
        // The game draws RGB565 whatever the canvas holds.
        screen = SDL_CreateRGBSurfaceWithFormat(0, width, height, bits_per_pixel, SDL_PIXELFORMAT_RGB565);
        if (!screen) return nullptr;
    }
    page_fit(static_cast<int>(flags & FIT_PAGE));
    return screen;
}

void platform_flip(SDL_Surface* drawn) {
    SDL_BlitSurface(drawn, nullptr, SDL_GetWindowSurface(window), nullptr);
    SDL_UpdateWindowSurface(window);
}

int platform_set_colour_key(SDL_Surface* surface, Uint32 key) {
    if (SDL_SetColorKey(surface, SDL_TRUE, key) != 0) return -1;
    return SDL_SetSurfaceRLE(surface, 1);
}

void platform_set_colours(SDL_Surface* surface, const SDL_Color* colours, int count) {
    // SDL2 reads the fourth byte as opacity; the game's pictures are opaque.
    SDL_Color opaque[256];
    const int n = count < 256 ? count : 256;
    for (int i = 0; i < n; ++i) opaque[i] = {colours[i].r, colours[i].g, colours[i].b, SDL_ALPHA_OPAQUE};
    SDL_SetPaletteColors(surface->format->palette, opaque, 0, n);
}

void platform_run_loop(bool (*pass)(bool wait)) {
    loop_pass = pass;
    // One pass per display frame; this call does not return.
    emscripten_set_main_loop(frame, 0, 1);
}

char* platform_replay_chosen() { return page_take_replay(); }
