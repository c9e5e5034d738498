#include "main.h"

#include "audio.h"
#include "console.h"
#include "game.h"
#include "options.h"
#include "session.h"
#include "timer.h"
#include "video.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <error.h>

void* main_regs;
SDL_Joystick* main_joystick;
int main_volume_step;
int main_volume_bar;
bool main_focus_lost;

namespace {

constexpr int FRAMES_PER_SECOND = 37;
constexpr const char* DEFAULT_LEVEL_SET = "levels/default.txt";
constexpr const char* TITLE_BANNER = "Gyrotube - a race through the tube";

constexpr int VOLUME_STEP = 5;          // per pass while a volume button is held
constexpr int VOLUME_MAX = 256;         // 8.8 unity gain
constexpr int VOLUME_BAR_PERIODS = 10;  // the bar stays up this long after a change

// The bar: a one-pixel black border around a strip as long as the volume.
constexpr SDL_Rect VOLUME_BORDER = {31, 219, 258, 12};
constexpr Sint16 VOLUME_BAR_X = 32;
constexpr Sint16 VOLUME_BAR_Y = 220;
constexpr Uint16 VOLUME_BAR_HEIGHT = 10;

constexpr ControlFlags PER_PASS_FLAGS = CTRL_ACTION | CTRL_PAUSE | 0x40 | CTRL_VOLUME;

// Loading screen: the title banner over "Please wait...".
constexpr int LOADING_BANNER_Y = 56;
constexpr int LOADING_TEXT_Y = 130;
constexpr int SPLASH_W = 320, SPLASH_H = 64;
constexpr int FONT_W = 8, FONT_H = 8, FONT_FIRST = 32;

// Headless playback's clock: time stands still and sleeps return at once, so
// the pacer never waits and every update takes the replay's frame count.
std::uint32_t frozen_ticks() { return 0; }
void no_delay(std::uint32_t) {}

// Plays the replay loaded by session_play: in the window at the pacer's
// speed, with quit, pause (holding the playback) and volume live; headless,
// as fast as it goes. Returns false on a quit.
bool play_replay(SDL_Surface* surface, bool headless) {
    ControlFlags live = 0;
    bool held = false;
    for (;;) {
        if (!headless) {
            live &= static_cast<ControlFlags>(~PER_PASS_FLAGS);
            if (!main_poll_events(&live)) return false;
            main_apply_volume(&live);
            if (live & CTRL_PAUSE) held = !held;
        }
        ControlFlags flags = 0;
        int frames = 1;
        if (held) {
            SDL_Delay(static_cast<Uint32>(timer_period));
        } else {
            if (!session_next(&flags, &frames)) break;
            timer_advance(frames);
            session_update(&flags, frames);
        }
        if (headless) continue;
        surface = video_surface();  // F11 may have set a new display mode
        game_draw(surface);
        main_draw_volume_bar(surface, live, frames);
        video_present();
    }
    session_end();
    return true;
}

}  // namespace

void main_show_loading_screen(SDL_Surface* surface) {
    Sprites* splash = video_load_sprites("data/splash.png", SPLASH_W, SPLASH_H, 0);
    Sprites* font = video_load_sprites("data/font.png", FONT_W, FONT_H, FONT_FIRST);
    SDL_FillRect(surface, nullptr, 0);
    video_draw_sprite(splash, 0, VIDEO_CENTRE, LOADING_BANNER_Y, surface);
    video_draw_text(font, "Please wait...", VIDEO_CENTRE, LOADING_TEXT_Y, surface);
    // On a display of another depth the drawing surface is the shadow, which
    // only video_present puts on the screen.
    if (surface == video_screen) {
        SDL_Flip(surface);
    } else {
        video_present();
    }
}

void main_return_to_menu() {
    // Last of the exit chain: the library is shut down before the menu
    // program takes over, so a full-screen mode it set is undone.
    SDL_Quit();
    if (main_regs) console_unmap_registers(main_regs);
    main_regs = nullptr;
    console_exec_menu();
}

void main_close_joystick() {
    if (main_joystick) SDL_JoystickClose(main_joystick);
    main_joystick = nullptr;
}

bool main_button(ControlFlags* flags, int button, bool down) {
    auto held = [&](ControlFlags bit) { *flags = down ? (*flags | bit) : (*flags & ~bit); };
    switch (button) {
    case CONSOLE_UP: held(CTRL_UP); break;
    case CONSOLE_LEFT: held(CTRL_LEFT); break;
    case CONSOLE_DOWN: held(CTRL_DOWN); break;
    case CONSOLE_RIGHT: held(CTRL_RIGHT); break;
    case CONSOLE_START: return !down;
    case CONSOLE_L:
    case CONSOLE_R:
        if (down) *flags |= CTRL_PAUSE;
        break;
    case CONSOLE_A:
    case CONSOLE_B:
        if (down) *flags |= CTRL_ACTION;
        break;
    case CONSOLE_VOLUME_UP: main_volume_step = down ? VOLUME_STEP : 0; break;
    case CONSOLE_VOLUME_DOWN: main_volume_step = down ? -VOLUME_STEP : 0; break;
    default: break;
    }
    return true;
}

bool main_poll_events(ControlFlags* flags) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) return false;
        if (console_focus_lost(event)) main_focus_lost = true;
        ConsoleButton changes[CONSOLE_MAX_BUTTONS];
        const int n = console_translate(event, changes);
        for (int i = 0; i < n; ++i) {
            if (!main_button(flags, changes[i].button, changes[i].down)) return false;
        }
    }
    return true;
}

void main_hold_race(ControlFlags* flags, int* frames) {
    const ConsolePass pass = console_pass(*frames, timer_period, game_state == STATE_RACE, main_focus_lost);
    main_focus_lost = false;
    timer_drop(*frames - pass.frames);
    *frames = pass.frames;
    if (pass.pause) *flags |= CTRL_PAUSE;
}

void main_apply_volume(ControlFlags* flags) {
    if (main_volume_step == 0) return;
    int volume = audio_volume.load(std::memory_order_relaxed) + main_volume_step;
    if (volume < 0) volume = 0;
    if (volume > VOLUME_MAX) volume = VOLUME_MAX;
    audio_volume.store(static_cast<std::uint16_t>(volume), std::memory_order_relaxed);
    *flags |= CTRL_VOLUME;
}

void main_draw_volume_bar(SDL_Surface* surface, ControlFlags flags, int frames) {
    if (flags & CTRL_VOLUME) main_volume_bar = VOLUME_BAR_PERIODS;
    if (!(flags & CTRL_VOLUME) && main_volume_bar <= 0) return;
    main_volume_bar -= frames;

    SDL_Rect border = VOLUME_BORDER;
    SDL_FillRect(surface, &border, 0);
    const int volume = audio_volume.load(std::memory_order_relaxed);
    const int red = (volume * 255) >> 8;
    const int green = (256 - red) % 256;
    SDL_Rect bar = {VOLUME_BAR_X, VOLUME_BAR_Y, static_cast<Uint16>(volume), VOLUME_BAR_HEIGHT};
    SDL_FillRect(surface, &bar,
                 SDL_MapRGB(surface->format, static_cast<Uint8>(red), static_cast<Uint8>(green), 0));
}

int main_run(int argc, char** argv) {
    // The command line is read before anything is shown or opened: help, the
    // version and a usage error leave no window, no sound and no log behind.
    Options options{};
    if (CONSOLE_TAKES_OPTIONS) {
        switch (options_parse(argc, argv, &options, stdout, stderr)) {
        case OPTIONS_RUN: break;
        case OPTIONS_EXIT: return 0;
        case OPTIONS_USAGE: return OPTIONS_USAGE_STATUS;
        }
    } else if (argc > 1) {
        options.level_set = argv[1];  // further words are ignored
    }

    if (options.headless) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    const char* level_set = options.level_set ? options.level_set : DEFAULT_LEVEL_SET;

    // Progress lines go out as they happen, even into a pipe or a log file.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    puts(TITLE_BANNER);
    if (std::atexit(main_return_to_menu) != 0) console_exec_menu();
    main_regs = console_map_registers();
    console_prepare();

    if (SDL_Init(SDL_INIT_JOYSTICK) != 0) error_at_line(1, errno, "src/main", 218, "%s", SDL_GetError());
    if (CONSOLE_JOYSTICK_REQUIRED || SDL_NumJoysticks() > 0) {
        main_joystick = SDL_JoystickOpen(0);
        if (!main_joystick) error_at_line(1, errno, "src/main", 220, "%s", SDL_GetError());
    }
    std::atexit(main_close_joystick);

    SDL_Surface* surface = video_init(options.headless ? 0 : 1);
    if (!options.headless) console_dress_window();
    SDL_ShowCursor(0);
    if (!options.headless) main_show_loading_screen(surface);
    audio_init();
    if (!options.play.empty()) {
        session_report(stdout);
        if (options.headless) timer_set_clock(frozen_ticks, no_delay);
        timer_init(FRAMES_PER_SECOND);
        for (const char* replay : options.play) {
            session_play(replay);
            if (!play_replay(surface, options.headless)) break;
        }
        return 0;
    }

    game_load_level_set(level_set);
    if (options.level > game_level_count) {
        error(1, 0, "level %d is past the level set's %d levels", options.level, game_level_count);
    }
    if (options.level > 0) game_start_level(options.level - 1);
    if (options.record) session_record(options.record, level_set);
    // The desktop keeps the ride of each new best time.
    if (CONSOLE_TAKES_OPTIONS) session_keep_best_runs(level_set);
    timer_init(FRAMES_PER_SECOND);

    ControlFlags flags = 0;
    for (;;) {
        flags &= static_cast<ControlFlags>(~PER_PASS_FLAGS);
        if (!main_poll_events(&flags)) return 0;
        main_apply_volume(&flags);
        int frames = timer_tick();
        main_hold_race(&flags, &frames);
        session_update(&flags, frames);
        // F11 sets the display mode again, which may give a new surface.
        surface = video_surface();
        game_draw(surface);
        main_draw_volume_bar(surface, flags, frames);
        video_present();
    }
}
