#include "platform_desktop.h"
#include "fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

#ifndef GYROTUBE_CONSOLE

struct Change {
    int button;
    bool down;
    bool operator==(const Change& o) const { return button == o.button && down == o.down; }
};

std::vector<Change> translate(const SDL_Event& event) {
    PlatformButton out[PLATFORM_MAX_BUTTONS];
    const int n = platform_translate(event, out);
    std::vector<Change> changes;
    for (int i = 0; i < n; ++i) changes.push_back({out[i].button, out[i].down});
    return changes;
}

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
        {SDLK_UP, PLATFORM_UP},       {SDLK_DOWN, PLATFORM_DOWN},
        {SDLK_LEFT, PLATFORM_LEFT},   {SDLK_RIGHT, PLATFORM_RIGHT},
        {SDLK_SPACE, PLATFORM_A},     {SDLK_RETURN, PLATFORM_A},
        {SDLK_z, PLATFORM_A},         {SDLK_x, PLATFORM_B},
        {SDLK_a, PLATFORM_A},         {SDLK_b, PLATFORM_B},
        {SDLK_LCTRL, PLATFORM_B},     {SDLK_p, PLATFORM_L},
        {SDLK_ESCAPE, PLATFORM_START}, {SDLK_PLUS, PLATFORM_VOLUME_UP},
        {SDLK_EQUALS, PLATFORM_VOLUME_UP}, {SDLK_KP_PLUS, PLATFORM_VOLUME_UP},
        {SDLK_MINUS, PLATFORM_VOLUME_DOWN}, {SDLK_KP_MINUS, PLATFORM_VOLUME_DOWN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(translate(key(c.key, true)), (std::vector<Change>{{c.button, true}})) << c.key;
        EXPECT_EQ(translate(key(c.key, false)), (std::vector<Change>{{c.button, false}})) << c.key;
    }
    EXPECT_TRUE(translate(key(SDLK_q, true)).empty());
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    EXPECT_TRUE(translate(motion).empty());
}

TEST(DesktopControls, GamepadHatReleasesTheOldDirectionAndPressesTheNew) {
    SDL_Event hat{};
    hat.type = SDL_JOYHATMOTION;
    hat.jhat.value = SDL_HAT_UP;
    EXPECT_EQ(translate(hat), (std::vector<Change>{{PLATFORM_UP, true}}));
    hat.jhat.value = SDL_HAT_RIGHTUP;
    EXPECT_EQ(translate(hat), (std::vector<Change>{{PLATFORM_RIGHT, true}}));
    hat.jhat.value = SDL_HAT_LEFTDOWN;
    EXPECT_EQ(translate(hat), (std::vector<Change>{{PLATFORM_RIGHT, false}, {PLATFORM_LEFT, true},
                                                    {PLATFORM_UP, false}, {PLATFORM_DOWN, true}}));
    hat.jhat.value = SDL_HAT_CENTERED;
    EXPECT_EQ(translate(hat), (std::vector<Change>{{PLATFORM_LEFT, false}, {PLATFORM_DOWN, false}}));
}

TEST(DesktopControls, GamepadStickAndButtons) {
    SDL_Event axis{};
    axis.type = SDL_JOYAXISMOTION;
    axis.jaxis.axis = 0;
    axis.jaxis.value = -30000;
    EXPECT_EQ(translate(axis), (std::vector<Change>{{PLATFORM_LEFT, true}}));
    axis.jaxis.value = -20000;  // still left: nothing new
    EXPECT_TRUE(translate(axis).empty());
    axis.jaxis.value = 100;
    EXPECT_EQ(translate(axis), (std::vector<Change>{{PLATFORM_LEFT, false}}));
    axis.jaxis.axis = 1;
    axis.jaxis.value = 32767;
    EXPECT_EQ(translate(axis), (std::vector<Change>{{PLATFORM_DOWN, true}}));
    axis.jaxis.axis = 2;  // triggers and second sticks are not directions
    EXPECT_TRUE(translate(axis).empty());

}

// Pads in the library's standard layout: faces are A and B, Start and the
// shoulders pause, Back quits, the d-pad steers and throttles. Guide, the
// stick clicks and whatever the library adds past the d-pad do nothing.
// Without the layout a pad's own numbers keep the old table.
TEST(DesktopControls, PadButtonsInEachLayout) {
    constexpr int NONE = -1;
    const int standard[] = {
        PLATFORM_A,  PLATFORM_B,    PLATFORM_A,    PLATFORM_B,      // bottom, right, left, top
        PLATFORM_START, NONE,      PLATFORM_L,                    // Back, Guide, Start
        NONE,       NONE,                                        // stick clicks
        PLATFORM_L,  PLATFORM_R,                                   // shoulders
        PLATFORM_UP, PLATFORM_DOWN, PLATFORM_LEFT, PLATFORM_RIGHT,   // d-pad
        NONE,       NONE,         NONE,         NONE,  NONE, NONE, NONE,  // misc, paddles, touchpad, beyond
    };
    const int raw[] = {PLATFORM_A, PLATFORM_B, PLATFORM_A,     PLATFORM_B,     PLATFORM_L,
                       PLATFORM_R, PLATFORM_START, PLATFORM_START, NONE,       NONE};
    for (int b = 0; b < static_cast<int>(std::size(standard)); ++b) {
        EXPECT_EQ(platform_pad_button(b, PLATFORM_PAD_STANDARD), standard[b]) << "standard button " << b;
    }
    for (int b = 0; b < static_cast<int>(std::size(raw)); ++b) {
        EXPECT_EQ(platform_pad_button(b, PLATFORM_PAD_RAW), raw[b]) << "raw button " << b;
    }
    EXPECT_EQ(platform_pad_button(-1, PLATFORM_PAD_STANDARD), NONE);
    EXPECT_EQ(platform_pad_button(255, PLATFORM_PAD_RAW), NONE);
}

// The compat library (this build's default) puts pads in the standard layout
// unless the player turned it off; button events follow the table in force.
TEST(DesktopControls, PadEventsFollowTheLayoutInForce) {
    const bool compat = SDL_Linked_Version()->patch >= 50;
    const struct {
        const char* setting;  // SDL12COMPAT_USE_GAME_CONTROLLERS as the player left it; null: unset
        PlatformPadLayout layout;
    } cases[] = {
        {nullptr, compat ? PLATFORM_PAD_STANDARD : PLATFORM_PAD_RAW},
        {"1", compat ? PLATFORM_PAD_STANDARD : PLATFORM_PAD_RAW},
        {"0", PLATFORM_PAD_RAW},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "unset");
        if (c.setting) {
            setenv("SDL12COMPAT_USE_GAME_CONTROLLERS", c.setting, 1);
        } else {
            unsetenv("SDL12COMPAT_USE_GAME_CONTROLLERS");
        }
        platform_prepare();
        EXPECT_STREQ(getenv("SDL12COMPAT_USE_GAME_CONTROLLERS"), c.setting ? c.setting : "1");
        EXPECT_STREQ(getenv("SDL12COMPAT_SCALE_METHOD"), "nearest");
        SDL_Event event{};
        for (int b : {4, 6, 11}) {  // Back / shoulder, Start / select, d-pad up / nothing
            event.type = SDL_JOYBUTTONDOWN;
            event.jbutton.button = static_cast<Uint8>(b);
            const int button = platform_pad_button(b, c.layout);
            const std::vector<Change> none, press{{button, true}}, release{{button, false}};
            EXPECT_EQ(translate(event), button < 0 ? none : press) << b;
            event.type = SDL_JOYBUTTONUP;
            EXPECT_EQ(translate(event), button < 0 ? none : release) << b;
        }
    }
}

// The game's defaults for the library's settings, and the player's own
// choice kept over each. With no display the game must not fall back to an
// off-screen driver and race on unseen.
TEST(DesktopControls, LibrarySettingsDefaultUnlessThePlayerSetThem) {
    const bool compat = SDL_Linked_Version()->patch >= 50;
    const struct {
        const char* name;
        const char* fallback;  // the game's default; null: left unset
        const char* players;
    } cases[] = {
        {"SDL12COMPAT_SCALE_METHOD", "nearest", "linear"},
        {"SDL_VIDEODRIVER", compat ? "x11,wayland,kmsdrm" : nullptr, "offscreen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            fixture::ScopedEnv unset(c.name, nullptr);
            platform_prepare();
            const char* value = getenv(c.name);
            EXPECT_EQ(value ? std::string(value) : "(unset)", c.fallback ? c.fallback : "(unset)");
        }
        fixture::ScopedEnv players(c.name, c.players);
        platform_prepare();
        EXPECT_STREQ(getenv(c.name), c.players);
    }
}

TEST(DesktopWindow, ScaleIsTheLargestWholeFactorThatLeavesAQuarterFree) {
    const struct {
        int width, height, scale;
    } cases[] = {
        {1920, 1080, 3},  // 1280x960 would fill nine tenths of the height
        {1920, 1200, 3},
        {2560, 1440, 4},
        {3840, 2160, 6},
        {2560, 1080, 3},  // wide: the height decides
        {1280, 4000, 3},  // tall: the width decides
        {1366, 768, 2},
        {1280, 720, 2},
        {800, 600, 2},    // never below 2
        {320, 240, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform_window_scale(c.width, c.height), c.scale) << c.width << "x" << c.height;
    }
}

TEST(DesktopWindow, FocusIsLostToAnotherWindowOrByMinimising) {
    const struct {
        Uint8 type, gain, state;
        bool lost;
    } cases[] = {
        {SDL_ACTIVEEVENT, 0, SDL_APPINPUTFOCUS, true},
        {SDL_ACTIVEEVENT, 0, SDL_APPACTIVE, true},
        {SDL_ACTIVEEVENT, 0, SDL_APPMOUSEFOCUS | SDL_APPINPUTFOCUS, true},
        {SDL_ACTIVEEVENT, 0, SDL_APPMOUSEFOCUS, false},  // the pointer left the window
        {SDL_ACTIVEEVENT, 1, SDL_APPINPUTFOCUS, false},
        {SDL_ACTIVEEVENT, 1, SDL_APPACTIVE, false},
        {SDL_KEYUP, 0, 0, false},
    };
    for (const auto& c : cases) {
        SDL_Event event{};
        event.type = c.type;
        if (c.type == SDL_ACTIVEEVENT) {
            event.active.gain = c.gain;
            event.active.state = c.state;
        }
        EXPECT_EQ(platform_focus_lost(event), c.lost) << int{c.type} << " gain " << int{c.gain} << " state "
                                                     << int{c.state};
        const bool gained = c.type == SDL_ACTIVEEVENT && c.gain == 1 && (c.state & SDL_APPINPUTFOCUS);
        EXPECT_EQ(platform_focus_gained(event), gained) << int{c.type} << " gain " << int{c.gain} << " state "
                                                        << int{c.state};
    }
}

// A pass that spans more than a quarter of a second is a stall: it moves by
// one period, and a race running unpaused is paused; a lost focus pauses such
// a race too. Shorter late passes catch up as ever.
TEST(DesktopPasses, StallsAndFocusLossHoldTheRace) {
    const struct {
        int frames, period;
        bool racing, focus_lost;
        int frames_out;
        bool pause;
    } cases[] = {
        {1, 27, true, false, 1, false},
        {9, 27, true, false, 9, false},   // 243 ms: caught up
        {10, 27, true, false, 1, true},   // 270 ms: a stall
        {74, 27, true, false, 1, true},   // two seconds
        {5, 50, true, false, 5, false},   // exactly 250 ms
        {6, 50, true, false, 1, true},
        {10, 27, false, false, 1, false}, // no race: no pause, no leap either
        {1, 27, true, true, 1, true},
        {3, 27, true, true, 3, true},     // the update pauses before it moves
        {1, 27, false, true, 1, false},   // no race: a lost focus changes nothing
        {10, 27, false, true, 1, false},
        {74, 27, true, true, 1, true},
    };
    for (const auto& c : cases) {
        const PlatformPass pass = platform_pass(c.frames, c.period, c.racing, c.focus_lost);
        EXPECT_EQ(pass.frames, c.frames_out) << c.frames << "x" << c.period << " ms, racing " << c.racing
                                             << ", focus lost " << c.focus_lost;
        EXPECT_EQ(pass.pause, c.pause) << c.frames << "x" << c.period << " ms, racing " << c.racing
                                       << ", focus lost " << c.focus_lost;
    }
}

TEST(DesktopControls, NoRegisterWindowAndNoMenuProgram) {
    EXPECT_EQ(platform_map_registers(), nullptr);
    platform_unmap_registers(nullptr);
    platform_exec_menu();  // returns: the desktop has no menu program to hand over to
    SUCCEED();
}

// The file's path, or "(none)" for null; frees it.
std::string player_file(const char* name, bool make_folders) {
    char* path = platform_player_file(name, make_folders);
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
    auto mode = [](const std::string& path) {
        struct stat st;
        return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
    };
    const std::string file = dir.file("share/gyrotube/packs/easy.hi");
    EXPECT_EQ(player_file("packs/easy.hi", false), file);
    EXPECT_EQ(mode(dir.file("share")), -1) << "looking the path up makes nothing";

    ASSERT_EQ(mkdir(dir.file("share").c_str(), 0755), 0);
    EXPECT_EQ(player_file("packs/easy.hi", true), file);
    EXPECT_EQ(mode(dir.file("share")), 0755) << "a folder that exists is left as it is";
    EXPECT_EQ(mode(dir.file("share/gyrotube")), 0700);
    EXPECT_EQ(mode(dir.file("share/gyrotube/packs")), 0700);
    EXPECT_EQ(mode(file), -1) << "the file itself is the caller's to make";
}

// F11's choice is kept for the next session in the player's configuration
// folder; a game with nothing kept, or something else kept, starts full screen.
TEST(DesktopWindow, TheDisplayModeChosenIsRememberedBetweenSessions) {
    fixture::TempDir dir;
    fixture::ScopedEnv config("XDG_CONFIG_HOME", dir.file("config").c_str());
    EXPECT_TRUE(platform_starts_full_screen()) << "nothing kept yet";
    platform_remember_full_screen(false);
    EXPECT_EQ(fixture::read_file(dir.file("config/gyrotube/display")), "window\n");
    EXPECT_FALSE(platform_starts_full_screen());
    platform_remember_full_screen(true);
    EXPECT_TRUE(platform_starts_full_screen());
    fixture::write_file(dir.file("config/gyrotube/display"), "a window, please\n");
    EXPECT_TRUE(platform_starts_full_screen()) << "what the game did not write counts for nothing";
    {
        fixture::ScopedEnv no_config("XDG_CONFIG_HOME", nullptr);
        fixture::ScopedEnv no_home("HOME", nullptr);
        platform_remember_full_screen(false);  // nowhere to keep it: silent
        EXPECT_TRUE(platform_starts_full_screen());
    }
}

#else

TEST(ConsolePasses, EveryPassCatchesUpAndNothingPauses) {
    for (int frames : {1, 9, 10, 74}) {
        for (bool racing : {false, true}) {
            for (bool focus_lost : {false, true}) {
                const PlatformPass pass = platform_pass(frames, 27, racing, focus_lost);
                EXPECT_EQ(pass.frames, frames);
                EXPECT_FALSE(pass.pause);
            }
        }
    }
}

#endif

}  // namespace
