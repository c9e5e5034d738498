#include "main.h"

#include "audio.h"
#include "game.h"
#include "options.h"
#include "platform.h"
#include "screenshot.h"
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
bool main_full_screen;

namespace {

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

// What the player does while a replay plays, and the presses made while a
// pass waited, which count in the next pass.
ControlFlags playback_live;
ControlFlags waited_presses;

// Between the slices of a long playback wait: the player's controls still
// count. False on a quit.
bool poll_playback() {
    const bool going_on = main_poll_events(&playback_live);
    waited_presses |= playback_live & PER_PASS_FLAGS;
    return going_on;
}

// Plays the replay loaded by session_play: in the window at the pacer's
// speed, with quit, pause (holding the playback) and volume live; headless,
// as fast as it goes. Returns false on a quit.
bool play_replay(bool headless) {
    ControlFlags& live = playback_live;
    live = 0;
    waited_presses = 0;
    bool held = false;
    for (;;) {
        if (!headless) {
            live = static_cast<ControlFlags>((live & ~PER_PASS_FLAGS) | waited_presses);
            waited_presses = 0;
            if (!main_poll_events(&live)) return false;
            main_apply_volume(&live);
            if (live & CTRL_PAUSE) held = !held;
        }
        SDL_Surface* surface = headless ? nullptr : video_surface();
        if (held) {
            SDL_Delay(static_cast<Uint32>(timer_period));
            game_draw(surface);
            main_draw_volume_bar(surface, live, 1);
        } else {
            ControlFlags flags = 0;
            int frames = 1;
            if (!session_next(&flags, &frames)) break;
            if (!timer_advance(frames, headless ? nullptr : poll_playback)) return false;
            main_pass(flags, frames, false, live, surface);
        }
        if (!headless) video_present();
    }
    session_end();
    return true;
}

// The other display mode: a window (the one the library scales) or full
// screen, set again rather than toggled.
void switch_display_mode() {
    main_full_screen = !main_full_screen;
    video_init(main_full_screen ? 1 : 0);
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
    if (main_regs) platform_unmap_registers(main_regs);
    main_regs = nullptr;
    platform_exec_menu();
}

void main_close_joystick() {
    if (main_joystick) SDL_JoystickClose(main_joystick);
    main_joystick = nullptr;
}

bool main_button(ControlFlags* flags, int button, bool down) {
    auto held = [&](ControlFlags bit) { *flags = down ? (*flags | bit) : (*flags & ~bit); };
    switch (button) {
    case PLATFORM_UP: held(CTRL_UP); break;
    case PLATFORM_LEFT: held(CTRL_LEFT); break;
    case PLATFORM_DOWN: held(CTRL_DOWN); break;
    case PLATFORM_RIGHT: held(CTRL_RIGHT); break;
    case PLATFORM_START: return !down;
    case PLATFORM_L:
    case PLATFORM_R:
        if (down) *flags |= CTRL_PAUSE;
        break;
    case PLATFORM_A:
    case PLATFORM_B:
        if (down) *flags |= CTRL_ACTION;
        break;
    case PLATFORM_VOLUME_UP: main_volume_step = down ? VOLUME_STEP : 0; break;
    case PLATFORM_VOLUME_DOWN: main_volume_step = down ? -VOLUME_STEP : 0; break;
    default: break;
    }
    return true;
}

bool main_poll_events(ControlFlags* flags) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) return false;
        if (platform_focus_lost(event)) main_focus_lost = true;
        PlatformButton changes[PLATFORM_MAX_BUTTONS];
        const int n = platform_translate(event, changes);
        for (int i = 0; i < n; ++i) {
            if (changes[i].button == PLATFORM_DISPLAY_MODE) {
                if (changes[i].down) switch_display_mode();
            } else if (!main_button(flags, changes[i].button, changes[i].down)) {
                return false;
            }
        }
    }
    return true;
}

void main_hold_race(ControlFlags* flags, int* frames) {
    const PlatformPass pass = platform_pass(*frames, timer_period, game_ride.state == STATE_RACE, main_focus_lost);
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

void main_pass(ControlFlags flags, int frames, bool live, ControlFlags shown, SDL_Surface* surface) {
    if (live) {
        main_hold_race(&flags, &frames);
        shown = flags;
    }
    session_update(flags, frames);
    // Headless, a frame is drawn only when a test asks to see it.
    const bool shot = screenshot_count(frames);
    if (!surface && !shot) return;
    if (!surface) surface = video_surface();
    game_draw(surface);
    main_draw_volume_bar(surface, shown, frames);
    if (shot) screenshot_save(surface);
}

int main_run(int argc, char** argv) {
    // The command line is read before anything is shown or opened: help, the
    // version and a usage error leave no window, no sound and no log behind.
    Options options{};
    if (platform_takes_options) {
        switch (options_parse(argc, argv, &options, stdout, stderr)) {
        case OPTIONS_RUN: break;
        case OPTIONS_EXIT: return 0;
        case OPTIONS_USAGE: return OPTIONS_USAGE_STATUS;
        }
    } else if (argc > 1) {
        options.level_set = argv[1];  // further words are ignored
    }

    for (const OptionsScreenshot& shot : options.screenshots) screenshot_at(shot.update, shot.file);
    if (options.headless) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    const char* level_set = options.level_set ? options.level_set : DEFAULT_LEVEL_SET;

    // Progress lines go out as they happen, even into a pipe or a log file.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    puts(TITLE_BANNER);
    if (std::atexit(main_return_to_menu) != 0) platform_exec_menu();
    main_regs = platform_map_registers();
    platform_prepare();

    if (SDL_Init(SDL_INIT_JOYSTICK) != 0) error_at_line(1, errno, "src/main", 218, "%s", SDL_GetError());
    if (platform_joystick_required || SDL_NumJoysticks() > 0) {
        main_joystick = SDL_JoystickOpen(0);
        if (!main_joystick) error_at_line(1, errno, "src/main", 220, "%s", SDL_GetError());
    }
    std::atexit(main_close_joystick);

    video_open();
    platform_settle_window();
    main_full_screen = !options.headless;
    SDL_Surface* surface = video_init(main_full_screen ? 1 : 0);
    if (!options.headless) platform_dress_window();
    SDL_ShowCursor(0);
    if (!options.headless) main_show_loading_screen(surface);
    audio_init(platform_sound_required);
    if (!options.play.empty()) {
        session_report(stdout);
        if (options.headless) timer_set_clock(frozen_ticks, no_delay);
        timer_init(RIDE_RATE);
        for (const char* replay : options.play) {
            session_play(replay);
            if (!play_replay(options.headless)) break;
        }
        return 0;
    }

    game_load_level_set(level_set);
    if (options.level > levels_set.count) {
        error(1, 0, "level %d is past the level set's %d levels", options.level, levels_set.count);
    }
    if (options.level > 0) game_start_level(options.level - 1);
    if (options.record) session_record(options.record, level_set);
    // The desktop keeps the ride of each new best time.
    if (platform_takes_options) session_keep_best_runs(level_set);
    timer_init(RIDE_RATE);

    ControlFlags flags = 0;
    for (;;) {
        flags &= static_cast<ControlFlags>(~PER_PASS_FLAGS);
        if (!main_poll_events(&flags)) return 0;
        main_apply_volume(&flags);
        // The display mode may have been set again, with a new surface.
        main_pass(flags, timer_tick(), true, flags, video_surface());
        video_present();
    }
}
