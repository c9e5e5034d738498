/*
 * Tests the desktop build's console layer, and compiles only when GYROTUBE_CONSOLE is undefined.
 * console_translate turns SDL key, hat, axis and joystick button events into ordered lists of
 * console button presses and releases. Hat and axis events are fed in sequence because the
 * translator reports only what changed since the last event. console_map_registers and
 * console_exec_menu do nothing here. console_player_file builds a per-player data path from
 * XDG_DATA_HOME or HOME, which each case sets through fixture::ScopedEnv.
 */
#include "console.h"
#include "fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

#ifndef GYROTUBE_CONSOLE

// One press or release; operator== lets EXPECT_EQ compare whole vectors of changes.
struct Change {
    int button;
    bool down;
    bool operator==(const Change& o) const { return button == o.button && down == o.down; }
};

// Copies only the first n entries console_translate reports, keeping the order it emitted them in.
std::vector<Change> translate(const SDL_Event& event) {
    ConsoleButton out[CONSOLE_MAX_BUTTONS];
    const int n = console_translate(event, out);
    std::vector<Change> changes;
    for (int i = 0; i < n; ++i) changes.push_back({out[i].button, out[i].down});
    return changes;
}

// The event starts zeroed, so only the type and key symbol are set; modifiers stay zero.
SDL_Event key(SDLKey sym, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.keysym.sym = sym;
    return event;
}

TEST(DesktopControls, KeysBecomeConsoleButtons) {
    const struct {
        SDLKey key;
        int button;
    } cases[] = {
        {SDLK_UP, CONSOLE_UP},       {SDLK_DOWN, CONSOLE_DOWN},
        {SDLK_LEFT, CONSOLE_LEFT},   {SDLK_RIGHT, CONSOLE_RIGHT},
        {SDLK_SPACE, CONSOLE_A},     {SDLK_RETURN, CONSOLE_A},
        {SDLK_z, CONSOLE_A},         {SDLK_x, CONSOLE_B},
        {SDLK_LCTRL, CONSOLE_B},     {SDLK_p, CONSOLE_L},
        {SDLK_ESCAPE, CONSOLE_START}, {SDLK_PLUS, CONSOLE_VOLUME_UP},
        {SDLK_EQUALS, CONSOLE_VOLUME_UP}, {SDLK_KP_PLUS, CONSOLE_VOLUME_UP},
        {SDLK_MINUS, CONSOLE_VOLUME_DOWN}, {SDLK_KP_MINUS, CONSOLE_VOLUME_DOWN},
    };
    for (const auto& c : cases) {
        // A key maps to the same button on release as on press.
        EXPECT_EQ(translate(key(c.key, true)), (std::vector<Change>{{c.button, true}})) << c.key;
        EXPECT_EQ(translate(key(c.key, false)), (std::vector<Change>{{c.button, false}})) << c.key;
    }
    // Unmapped keys and non-input events such as mouse motion yield no change at all.
    EXPECT_TRUE(translate(key(SDLK_q, true)).empty());
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    EXPECT_TRUE(translate(motion).empty());
}

TEST(DesktopControls, GamepadHatReleasesTheOldDirectionAndPressesTheNew) {
    SDL_Event hat{};
    hat.type = SDL_JOYHATMOTION;
    hat.jhat.value = SDL_HAT_UP;
    EXPECT_EQ(translate(hat), (std::vector<Change>{{CONSOLE_UP, true}}));
    hat.jhat.value = SDL_HAT_RIGHTUP;
    // Up is still held from the previous hat value, so only right is reported as new.
    EXPECT_EQ(translate(hat), (std::vector<Change>{{CONSOLE_RIGHT, true}}));
    hat.jhat.value = SDL_HAT_LEFTDOWN;
    // Both axes flip here: each old direction is released just before its opposite is pressed,
    // horizontal first.
    EXPECT_EQ(translate(hat), (std::vector<Change>{{CONSOLE_RIGHT, false}, {CONSOLE_LEFT, true},
                                                    {CONSOLE_UP, false}, {CONSOLE_DOWN, true}}));
    hat.jhat.value = SDL_HAT_CENTERED;
    EXPECT_EQ(translate(hat), (std::vector<Change>{{CONSOLE_LEFT, false}, {CONSOLE_DOWN, false}}));
}

TEST(DesktopControls, GamepadStickAndButtons) {
    SDL_Event axis{};
    axis.type = SDL_JOYAXISMOTION;
    axis.jaxis.axis = 0;
    axis.jaxis.value = -30000;
    // Whatever the threshold is, -20000 must still count as left and 100 as centred.
    EXPECT_EQ(translate(axis), (std::vector<Change>{{CONSOLE_LEFT, true}}));
    axis.jaxis.value = -20000;  // still left: nothing new
    EXPECT_TRUE(translate(axis).empty());
    axis.jaxis.value = 100;
    EXPECT_EQ(translate(axis), (std::vector<Change>{{CONSOLE_LEFT, false}}));
    axis.jaxis.axis = 1;
    axis.jaxis.value = 32767;
    EXPECT_EQ(translate(axis), (std::vector<Change>{{CONSOLE_DOWN, true}}));
    axis.jaxis.axis = 2;  // triggers and second sticks are not directions
    EXPECT_TRUE(translate(axis).empty());

    SDL_Event button{};
    button.type = SDL_JOYBUTTONDOWN;
    // Joystick buttons 0 to 7 map in pairs as listed; button 8 maps to nothing.
    const int expected[] = {CONSOLE_A, CONSOLE_B, CONSOLE_A, CONSOLE_B,
                            CONSOLE_L, CONSOLE_R, CONSOLE_START, CONSOLE_START};
    for (int b = 0; b < 8; ++b) {
        button.jbutton.button = static_cast<Uint8>(b);
        EXPECT_EQ(translate(button), (std::vector<Change>{{expected[b], true}})) << b;
    }
    button.jbutton.button = 8;
    EXPECT_TRUE(translate(button).empty());
}

TEST(DesktopControls, NoRegisterWindowAndNoMenuProgram) {
    EXPECT_EQ(console_map_registers(), nullptr);
    console_unmap_registers(nullptr);
    console_exec_menu();  // returns: the desktop has no menu program to hand over to
    SUCCEED();
}

// The file's path, or "(none)" for null; frees it.
std::string player_file(const char* name, bool make_folders) {
    // The returned string is heap memory the caller frees; null becomes "(none)" so cases compare
    // as plain strings.
    char* path = console_player_file(name, make_folders);
    const std::string text = path ? path : "(none)";
    std::free(path);
    return text;
}

TEST(PlayerFiles, BeneathTheXdgDataHomeOrTheHomesLocalShare) {
    const struct {
        const char* xdg_data_home;  // null: unset
        const char* home;
        const char* path;
    } cases[] = {
        {"/data", "/home/p", "/data/gyrotube/levels/default.hi"},
        {"/data", nullptr, "/data/gyrotube/levels/default.hi"},
        {nullptr, "/home/p", "/home/p/.local/share/gyrotube/levels/default.hi"},
        {"", "/home/p", "/home/p/.local/share/gyrotube/levels/default.hi"},
        {"relative/data", "/home/p", "/home/p/.local/share/gyrotube/levels/default.hi"},  // not absolute: ignored
        {nullptr, nullptr, "(none)"},
        {nullptr, "", "(none)"},
        {"data", "home", "(none)"},
    };
    // XDG_DATA_HOME is used only when it is set, non-empty and absolute; otherwise HOME with
    // .local/share is used, and an empty or relative HOME gives null.
    for (const auto& c : cases) {
        fixture::ScopedEnv xdg("XDG_DATA_HOME", c.xdg_data_home);
        fixture::ScopedEnv home("HOME", c.home);
        EXPECT_EQ(player_file("levels/default.hi", false), c.path)
            << (c.xdg_data_home ? c.xdg_data_home : "(unset)") << ", " << (c.home ? c.home : "(unset)");
    }
}

TEST(PlayerFiles, TheMissingFoldersOnTheWayAreMadePrivateOnlyWhenAsked) {
    fixture::TempDir dir;
    fixture::ScopedEnv xdg("XDG_DATA_HOME", dir.file("share").c_str());
    // Permission bits of the path, or -1 when it does not exist.
    auto mode = [](const std::string& path) {
        struct stat st;
        return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
    };
    const std::string file = dir.file("share/gyrotube/packs/easy.hi");
    EXPECT_EQ(player_file("packs/easy.hi", false), file);
    EXPECT_EQ(mode(dir.file("share")), -1) << "looking the path up makes nothing";

    // share is made first with 0755, so the test can tell that an existing folder keeps its mode
    // while each new folder beneath it gets 0700.
    ASSERT_EQ(mkdir(dir.file("share").c_str(), 0755), 0);
    EXPECT_EQ(player_file("packs/easy.hi", true), file);
    EXPECT_EQ(mode(dir.file("share")), 0755) << "a folder that exists is left as it is";
    EXPECT_EQ(mode(dir.file("share/gyrotube")), 0700);
    EXPECT_EQ(mode(dir.file("share/gyrotube/packs")), 0700);
    EXPECT_EQ(mode(file), -1) << "the file itself is the caller's to make";
}

#endif

}  // namespace
