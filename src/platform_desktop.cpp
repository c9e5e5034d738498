// The desktop: keys and pads as the handheld's buttons, a window that fits
// the desktop, focus and stalls, per-player files.
#include "platform_desktop.h"

#include "cache.h"
#include "video.h"

#include <SDL_image.h>

#include <cstdio>
#include <dlfcn.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

const bool platform_joystick_required = false;  // a gamepad is optional
const bool platform_takes_options = true;       // --help, --version, ... (options.h)
const bool platform_grid_waits_for_release = true;  // directions held into the letter grid wait for a release
const bool platform_checks_sets_first = true;  // the whole level set is checked before the title
const bool platform_sound_required = false;     // without a device the game plays silent
const bool platform_offers_ghosts = true;       // races the player's best runs
const bool platform_offers_level_choice = true;  // any level reached, from the title

namespace {

constexpr const char* PLAYER_FOLDER = "gyrotube";  // beneath the player's data home
constexpr mode_t PLAYER_FOLDER_MODE = 0700;          // the player's own records

// The player's data home: $XDG_DATA_HOME, ignored unless absolute, else
// ~/.local/share; empty when there is no home folder either.
std::string player_data_home() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/share";
    return "";
}

// A gamepad on the desktop: sticks beyond this count as a direction.
constexpr Sint16 AXIS_DEAD_ZONE = 16384;

constexpr int NO_BUTTON = -1;

// The standard layout: any face button starts and jumps, Start and the
// shoulders pause, Back quits; Guide belongs to the system. The triggers and
// the right stick are axes 2 to 5, which steer nothing.
constexpr int STANDARD_PAD_BUTTONS[] = {
    PLATFORM_A,     PLATFORM_B,  PLATFORM_A,  PLATFORM_B,                  // bottom, right, left, top
    PLATFORM_START, NO_BUTTON,  PLATFORM_L,                              // Back, Guide, Start
    NO_BUTTON,     NO_BUTTON,                                          // stick clicks
    PLATFORM_L,     PLATFORM_R,                                          // shoulders
    PLATFORM_UP,    PLATFORM_DOWN, PLATFORM_LEFT, PLATFORM_RIGHT,          // d-pad
};

// A pad's own numbers (the classic library, or the layout turned off): face
// buttons first on most pads, then shoulders, then select/start.
constexpr int RAW_PAD_BUTTONS[] = {PLATFORM_A, PLATFORM_B, PLATFORM_A,     PLATFORM_B,
                                   PLATFORM_L, PLATFORM_R, PLATFORM_START, PLATFORM_START};

constexpr const char* WINDOW_TITLE = "Gyrotube";
constexpr const char* ICON = "data/icon.png";

// The library's environment settings.
constexpr const char* WINDOW_POS = "SDL_VIDEO_WINDOW_POS";
constexpr const char* WINDOW_CENTRED = "SDL_VIDEO_CENTERED";
constexpr const char* SCALE_METHOD = "SDL12COMPAT_SCALE_METHOD";
constexpr const char* USE_GAME_CONTROLLERS = "SDL12COMPAT_USE_GAME_CONTROLLERS";
constexpr const char* WINDOW_SCALING = "SDL12COMPAT_WINDOW_SCALING";
constexpr const char* VIDEO_DRIVER = "SDL_VIDEODRIVER";
// The drivers that show the game somewhere. Left to itself the library falls
// back to an off-screen driver when no display answers, and the game would
// race on unseen with its sound playing; without one of these the start fails
// with the library's reason instead.
constexpr const char* VISIBLE_VIDEO_DRIVERS = "x11,wayland,kmsdrm";
// The SDL 1.2-over-SDL2 library numbers its releases from 1.2.50 on.
constexpr Uint8 COMPAT_FIRST_PATCH = 50;

// The window leaves at least a quarter of the desktop free each way, for the
// panels and the window's frame; below 2x it would be a postage stamp.
constexpr int WINDOW_SHARE_NUM = 3, WINDOW_SHARE_DEN = 4;
constexpr int MIN_WINDOW_SCALE = 2;

PlatformPadLayout pad_layout = PLATFORM_PAD_RAW;

// Sets an environment setting only where the player has not set it.
void set_default(const char* name, const char* value) { setenv(name, value, 0); }

// Sets the scale of the window that F11 gives and its place in the middle of
// a desktop of width x height, unless the player has set them.
void settle_window(int width, int height) {
    char text[32];
    std::snprintf(text, sizeof text, "%d", platform_window_scale(width, height));
    set_default(WINDOW_SCALING, text);
    // The library places a window by its unscaled size, which leaves a scaled
    // one hanging off the desktop: the window asks for the middle by its own.
    const double factor = std::atof(std::getenv(WINDOW_SCALING));
    if (std::getenv(WINDOW_POS) || std::getenv(WINDOW_CENTRED) || factor <= 0) return;
    const int x = static_cast<int>((width - VIDEO_WIDTH * factor) / 2);
    const int y = static_cast<int>((height - VIDEO_HEIGHT * factor) / 2);
    std::snprintf(text, sizeof text, "%d,%d", x > 0 ? x : 0, y > 0 ? y : 0);
    set_default(WINDOW_POS, text);
}

// The held directions of the hat and of the stick, as last reported.
Uint8 hat_state;
int axis_x_state;  // -1 left, 0 centre, 1 right
int axis_y_state;  // -1 up, 0 centre, 1 down

int key_button(SDLKey key) {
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

// Emits presses and releases for the directions that changed between two
// states of a stick axis or hat.
int direction_changes(int before, int after, int negative, int positive, PlatformButton* out) {
    int n = 0;
    if (before == after) return 0;
    if (before < 0) out[n++] = {negative, false};
    if (before > 0) out[n++] = {positive, false};
    if (after < 0) out[n++] = {negative, true};
    if (after > 0) out[n++] = {positive, true};
    return n;
}

int axis_direction(Sint16 value) {
    if (value <= -AXIS_DEAD_ZONE) return -1;
    if (value >= AXIS_DEAD_ZONE) return 1;
    return 0;
}

int hat_direction(Uint8 hat, Uint8 negative, Uint8 positive) {
    if (hat & negative) return -1;
    if (hat & positive) return 1;
    return 0;
}
}  // namespace

int platform_translate(const SDL_Event& event, PlatformButton out[PLATFORM_MAX_BUTTONS]) {
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const bool down = event.type == SDL_KEYDOWN;
        const int button = key_button(event.key.keysym.sym);
        if (button < 0) return 0;
        out[0] = {button, down};
        return 1;
    }
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: {
        const int button = platform_pad_button(event.jbutton.button, pad_layout);
        if (button == NO_BUTTON) return 0;
        out[0] = {button, event.type == SDL_JOYBUTTONDOWN};
        return 1;
    }
    case SDL_JOYHATMOTION: {
        const Uint8 hat = event.jhat.value;
        int n = direction_changes(hat_direction(hat_state, SDL_HAT_LEFT, SDL_HAT_RIGHT),
                                  hat_direction(hat, SDL_HAT_LEFT, SDL_HAT_RIGHT), PLATFORM_LEFT,
                                  PLATFORM_RIGHT, out);
        n += direction_changes(hat_direction(hat_state, SDL_HAT_UP, SDL_HAT_DOWN),
                               hat_direction(hat, SDL_HAT_UP, SDL_HAT_DOWN), PLATFORM_UP,
                               PLATFORM_DOWN, out + n);
        hat_state = hat;
        return n;
    }
    case SDL_JOYAXISMOTION: {
        const int direction = axis_direction(event.jaxis.value);
        int* state = event.jaxis.axis == 0 ? &axis_x_state : event.jaxis.axis == 1 ? &axis_y_state : nullptr;
        if (!state) return 0;
        const int n = state == &axis_x_state
                          ? direction_changes(*state, direction, PLATFORM_LEFT, PLATFORM_RIGHT, out)
                          : direction_changes(*state, direction, PLATFORM_UP, PLATFORM_DOWN, out);
        *state = direction;
        return n;
    }
    default:
        return 0;
    }
}

void* platform_map_registers() { return nullptr; }

void platform_unmap_registers(void*) {}

void platform_exec_menu() {}

char* platform_player_file(const char* name, bool make_folders) {
    const std::string home = player_data_home();
    if (home.empty()) return nullptr;
    const std::string path = home + "/" + PLAYER_FOLDER + "/" + name;
    if (make_folders) {
        // Every folder on the way, from the top; those that exist stay as they are.
        for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
            mkdir(path.substr(0, slash).c_str(), PLAYER_FOLDER_MODE);
        }
    }
    return strdup(path.c_str());
}

const char* platform_player_folder_missing() {
    if (!player_data_home().empty()) return nullptr;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if ((!xdg || !xdg[0]) && (!home || !home[0])) return "HOME and XDG_DATA_HOME are unset";
    return "neither HOME nor XDG_DATA_HOME is an absolute path";
}

int platform_pad_button(int button, PlatformPadLayout layout) {
    const int* table = layout == PLATFORM_PAD_STANDARD ? STANDARD_PAD_BUTTONS : RAW_PAD_BUTTONS;
    const int size = layout == PLATFORM_PAD_STANDARD ? int{sizeof STANDARD_PAD_BUTTONS / sizeof(int)}
                                                    : int{sizeof RAW_PAD_BUTTONS / sizeof(int)};
    return button >= 0 && button < size ? table[button] : NO_BUTTON;
}

namespace {

constexpr const char* ALSA_LIBRARY = "libasound.so.2";

void say_nothing(const char*, int, const char*, int, const char*, ...) {}

// The ALSA library prints its own lines on standard error while the sound
// library tries a card that is not there, ahead of the game's one warning
// that names the cause. ALSA offers a handler for them: one that says
// nothing. The library stays loaded, so the sound library's load of it
// shares the handler.
void quiet_alsa() {
    void* alsa = dlopen(ALSA_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!alsa) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (void* set = dlsym(alsa, "snd_lib_error_set_handler")) reinterpret_cast<SetHandler>(set)(say_nothing);
}

}  // namespace

void platform_prepare() {
    quiet_alsa();
    set_default(SCALE_METHOD, "nearest");
    set_default(USE_GAME_CONTROLLERS, "1");
    // The classic library knows no such settings and numbers pads as their
    // drivers do; the compat one reads the setting as a number.
    const SDL_version* linked = SDL_Linked_Version();
    const bool compat = linked->major == 1 && linked->minor == 2 && linked->patch >= COMPAT_FIRST_PATCH;
    if (compat) set_default(VIDEO_DRIVER, VISIBLE_VIDEO_DRIVERS);
    pad_layout = compat && std::atoi(std::getenv(USE_GAME_CONTROLLERS)) != 0 ? PLATFORM_PAD_STANDARD
                                                                             : PLATFORM_PAD_RAW;
}

// The window's scale and place follow the desktop's size, which the library
// tells only once the display is open, and both must be settled before the
// first mode makes the window.
void platform_settle_window() {
    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    if (info && info->current_w > 0 && info->current_h > 0) settle_window(info->current_w, info->current_h);
}

int platform_window_scale(int desktop_width, int desktop_height) {
    const int across = desktop_width * WINDOW_SHARE_NUM / WINDOW_SHARE_DEN / VIDEO_WIDTH;
    const int down = desktop_height * WINDOW_SHARE_NUM / WINDOW_SHARE_DEN / VIDEO_HEIGHT;
    const int scale = across < down ? across : down;
    return scale > MIN_WINDOW_SCALE ? scale : MIN_WINDOW_SCALE;
}

namespace {

constexpr const char* DISPLAY_FILE = "display";  // beneath the player's configuration folder
constexpr const char* WINDOWED = "window\n";
constexpr const char* FULL_SCREEN = "full screen\n";
constexpr mode_t CONFIG_FOLDER_MODE = 0700;

// The player's configuration folder for the game: $XDG_CONFIG_HOME/gyrotube
// (when that holds an absolute path) or ~/.config/gyrotube; empty when
// there is no home either.
std::string config_folder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/" + PLAYER_FOLDER;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.config/" + PLAYER_FOLDER;
    return "";
}

}  // namespace

bool platform_starts_full_screen() {
    const std::string folder = config_folder();
    if (folder.empty()) return true;
    std::FILE* file = std::fopen((folder + "/" + DISPLAY_FILE).c_str(), "r");
    if (!file) return true;
    char text[16] = {};
    const bool read = std::fgets(text, sizeof text, file) != nullptr;
    std::fclose(file);
    return !(read && std::strcmp(text, WINDOWED) == 0);
}

void platform_remember_full_screen(bool full_screen) {
    const std::string folder = config_folder();
    if (folder.empty()) return;
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1)) {
        mkdir(folder.substr(0, slash).c_str(), CONFIG_FOLDER_MODE);
    }
    mkdir(folder.c_str(), CONFIG_FOLDER_MODE);
    // Written whole, then renamed: a crash leaves the old choice or the new.
    const std::string path = folder + "/" + DISPLAY_FILE;
    const std::string temporary = path + ".new";
    std::FILE* file = std::fopen(temporary.c_str(), "w");
    if (!file) return;
    const bool written = std::fputs(full_screen ? FULL_SCREEN : WINDOWED, file) >= 0;
    if (std::fclose(file) == 0 && written) std::rename(temporary.c_str(), path.c_str());
}

void platform_dress_window() {
    SDL_WM_SetCaption(WINDOW_TITLE, WINDOW_TITLE);
    // The library keeps its own copy of the icon.
    if (SDL_Surface* icon = IMG_Load(data_path(ICON))) {
        SDL_WM_SetIcon(icon, nullptr);
        SDL_FreeSurface(icon);
    }
}

bool platform_focus_lost(const SDL_Event& event) {
    return event.type == SDL_ACTIVEEVENT && event.active.gain == 0 &&
           (event.active.state & (SDL_APPINPUTFOCUS | SDL_APPACTIVE)) != 0;
}

bool platform_focus_gained(const SDL_Event& event) {
    return event.type == SDL_ACTIVEEVENT && event.active.gain != 0 && (event.active.state & SDL_APPINPUTFOCUS) != 0;
}

PlatformPass platform_pass(int frames, int period_ms, bool racing, bool focus_lost) {
    const bool stalled = frames * period_ms > PLATFORM_STALL_MS;
    return {stalled ? 1 : frames, racing && (stalled || focus_lost)};
}


char* platform_replay_chosen() { return nullptr; }
