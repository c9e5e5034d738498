#include "console.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

#ifdef GYROTUBE_CONSOLE
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#endif

namespace {

#ifdef GYROTUBE_CONSOLE
constexpr off_t REGISTERS_ADDRESS = 0xC0000000;  // physical address of the hardware registers
constexpr const char* MENU_DIR = "/usr/gp2x";
constexpr const char* MENU_PROGRAM = "/usr/gp2x/gp2xmenu";
#else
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

// Gamepad buttons 0..7 as the console's: A, B, A, B, L, R, Start, Start
// (face buttons first on most pads, then shoulders, then select/start).
constexpr int PAD_BUTTONS[] = {CONSOLE_A, CONSOLE_B, CONSOLE_A,     CONSOLE_B,
                               CONSOLE_L, CONSOLE_R, CONSOLE_START, CONSOLE_START};

// The held directions of the hat and of the stick, as last reported.
Uint8 hat_state;
int axis_x_state;  // -1 left, 0 centre, 1 right
int axis_y_state;  // -1 up, 0 centre, 1 down

int key_button(SDLKey key) {
    switch (key) {
    case SDLK_UP: return CONSOLE_UP;
    case SDLK_DOWN: return CONSOLE_DOWN;
    case SDLK_LEFT: return CONSOLE_LEFT;
    case SDLK_RIGHT: return CONSOLE_RIGHT;
    case SDLK_SPACE:
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
    case SDLK_z: return CONSOLE_A;
    case SDLK_x:
    case SDLK_LCTRL: return CONSOLE_B;
    case SDLK_p: return CONSOLE_L;
    case SDLK_ESCAPE: return CONSOLE_START;
    case SDLK_PLUS:
    case SDLK_EQUALS:
    case SDLK_KP_PLUS: return CONSOLE_VOLUME_UP;
    case SDLK_MINUS:
    case SDLK_KP_MINUS: return CONSOLE_VOLUME_DOWN;
    default: return -1;
    }
}

// Emits presses and releases for the directions that changed between two
// states of a stick axis or hat.
int direction_changes(int before, int after, int negative, int positive, ConsoleButton* out) {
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
#endif

}  // namespace

#ifdef GYROTUBE_CONSOLE

int console_translate(const SDL_Event& event, ConsoleButton out[CONSOLE_MAX_BUTTONS]) {
    // The console's own driver already numbers its buttons as the game expects.
    if (event.type == SDL_JOYBUTTONDOWN || event.type == SDL_JOYBUTTONUP) {
        out[0] = {event.jbutton.button, event.type == SDL_JOYBUTTONDOWN};
        return 1;
    }
    return 0;
}

void* console_map_registers() {
    const int fd = open("/dev/mem", O_RDWR);
    if (fd < 0) {
        perror("Open /dev/mem: ");
        exit(1);
    }
    void* window = mmap(nullptr, CONSOLE_REGISTERS_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, fd,
                        REGISTERS_ADDRESS);
    close(fd);
    return window == MAP_FAILED ? nullptr : window;
}

void console_unmap_registers(void* registers) {
    if (registers) munmap(registers, CONSOLE_REGISTERS_SIZE);
}

void console_exec_menu() {
    if (chdir(MENU_DIR) != 0) {
        // Ignored: the menu program is started by its full path either way.
    }
    execl(MENU_PROGRAM, MENU_PROGRAM, static_cast<char*>(nullptr));
}

char* console_player_file(const char*, bool) { return nullptr; }

#else

int console_translate(const SDL_Event& event, ConsoleButton out[CONSOLE_MAX_BUTTONS]) {
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const bool down = event.type == SDL_KEYDOWN;
        if (event.key.keysym.sym == SDLK_F11) {
            if (down) SDL_WM_ToggleFullScreen(SDL_GetVideoSurface());
            return 0;
        }
        const int button = key_button(event.key.keysym.sym);
        if (button < 0) return 0;
        out[0] = {button, down};
        return 1;
    }
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: {
        if (event.jbutton.button >= sizeof PAD_BUTTONS / sizeof PAD_BUTTONS[0]) return 0;
        out[0] = {PAD_BUTTONS[event.jbutton.button], event.type == SDL_JOYBUTTONDOWN};
        return 1;
    }
    case SDL_JOYHATMOTION: {
        const Uint8 hat = event.jhat.value;
        int n = direction_changes(hat_direction(hat_state, SDL_HAT_LEFT, SDL_HAT_RIGHT),
                                  hat_direction(hat, SDL_HAT_LEFT, SDL_HAT_RIGHT), CONSOLE_LEFT,
                                  CONSOLE_RIGHT, out);
        n += direction_changes(hat_direction(hat_state, SDL_HAT_UP, SDL_HAT_DOWN),
                               hat_direction(hat, SDL_HAT_UP, SDL_HAT_DOWN), CONSOLE_UP,
                               CONSOLE_DOWN, out + n);
        hat_state = hat;
        return n;
    }
    case SDL_JOYAXISMOTION: {
        const int direction = axis_direction(event.jaxis.value);
        int* state = event.jaxis.axis == 0 ? &axis_x_state : event.jaxis.axis == 1 ? &axis_y_state : nullptr;
        if (!state) return 0;
        const int n = state == &axis_x_state
                          ? direction_changes(*state, direction, CONSOLE_LEFT, CONSOLE_RIGHT, out)
                          : direction_changes(*state, direction, CONSOLE_UP, CONSOLE_DOWN, out);
        *state = direction;
        return n;
    }
    default:
        return 0;
    }
}

void* console_map_registers() { return nullptr; }

void console_unmap_registers(void*) {}

void console_exec_menu() {}

char* console_player_file(const char* name, bool make_folders) {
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

#endif
