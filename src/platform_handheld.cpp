// The GP2X handheld: its own joystick driver, register window and menu program.
#include "platform.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

const bool platform_joystick_required = true;  // the pad is joystick 0
const bool platform_takes_options = false;     // the menu program passes the level set alone
const bool platform_grid_waits_for_release = false;  // the grid takes directions as they come
const bool platform_checks_sets_first = false;  // a fault is found where the game meets it
const bool platform_sound_required = true;
const bool platform_offers_ghosts = false;  // the designed screens alone
const bool platform_offers_level_choice = false;

namespace {

constexpr off_t REGISTERS_ADDRESS = 0xC0000000;  // physical address of the hardware registers
constexpr const char* MENU_DIR = "/usr/gp2x";
constexpr const char* MENU_PROGRAM = "/usr/gp2x/gp2xmenu";

}  // namespace

int platform_translate(const SDL_Event& event, PlatformButton out[PLATFORM_MAX_BUTTONS]) {
    // The console's own driver already numbers its buttons as the game expects.
    if (event.type == SDL_JOYBUTTONDOWN || event.type == SDL_JOYBUTTONUP) {
        out[0] = {event.jbutton.button, event.type == SDL_JOYBUTTONDOWN};
        return 1;
    }
    return 0;
}

void* platform_map_registers() {
    const int fd = open("/dev/mem", O_RDWR);
    if (fd < 0) {
        perror("Open /dev/mem: ");
        exit(1);
    }
    void* window = mmap(nullptr, PLATFORM_REGISTERS_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, fd,
                        REGISTERS_ADDRESS);
    close(fd);
    return window == MAP_FAILED ? nullptr : window;
}

void platform_unmap_registers(void* registers) {
    if (registers) munmap(registers, PLATFORM_REGISTERS_SIZE);
}

void platform_prepare() {}

void platform_settle_window() {}

bool platform_starts_full_screen() { return true; }

void platform_remember_full_screen(bool) {}

void platform_dress_window() {}

bool platform_focus_lost(const SDL_Event&) { return false; }

bool platform_focus_gained(const SDL_Event&) { return false; }

PlatformPass platform_pass(int frames, int, bool, bool) { return {frames, false}; }

void platform_exec_menu() {
    if (chdir(MENU_DIR) != 0) {
        // Ignored: the menu program is started by its full path either way.
    }
    execl(MENU_PROGRAM, MENU_PROGRAM, static_cast<char*>(nullptr));
}

char* platform_player_file(const char*, bool) { return nullptr; }

const char* platform_player_folder_missing() { return nullptr; }

char* platform_replay_chosen() { return nullptr; }
