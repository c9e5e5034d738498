#include "main.h"

#include "audio.h"
#include "cache.h"
#include "choice.h"
#include "fatal.h"
#include "game.h"
#include "ghost.h"
#include "options.h"
#include "replay.h"
#include "platform.h"
#include "screenshot.h"
#include "session.h"
#include "setcheck.h"
#include "timer.h"
#include "video.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <error.h>
#include <string>
#include <sys/stat.h>
#include <vector>

void* main_regs;
SDL_Joystick* main_joystick;
int main_volume_step;
int main_volume_bar;
bool main_focus_lost;
bool main_away;
bool main_stalls_pause = true;
volatile std::sig_atomic_t main_signal;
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

constexpr ControlFlags DIRECTIONS = CTRL_UP | CTRL_DOWN | CTRL_LEFT | CTRL_RIGHT;
constexpr int SIGNAL_STATUS_BASE = 128;  // a program ended by signal n exits with 128 + n

// The signals that end the game as a quit does (its ride kept): the
// terminal's interrupt and quit keys, a closed terminal, a polite kill.
constexpr int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void catch_stop(int signal) { main_signal = signal; }

// A signal ignored when the game started (nohup, a background job) stays
// ignored.
void catch_stop_signals() {
    struct sigaction action {};
    action.sa_handler = catch_stop;
    sigemptyset(&action.sa_mask);
    for (const int signal : STOP_SIGNALS) {
        struct sigaction before {};
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
}

// Directions held when the letter grid appears are the race's, not choices:
// ignored until released.
ControlFlags grid_ignores;
bool grid_shown;

void ignore_directions_held_into_the_grid(ControlFlags* flags) {
    const bool grid = game_ride.state == STATE_NAME_ENTRY;
    if (grid && !grid_shown) grid_ignores = *flags & DIRECTIONS;
    grid_shown = grid;
    grid_ignores &= *flags;
    *flags &= static_cast<ControlFlags>(~grid_ignores);
}

bool same_file(const struct stat& a, const char* path) {
    struct stat b;
    return stat(path, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A recording must not overwrite what the game reads: the level set, its
// best-times file, a picture of its levels. The reason, or null.
const char* recording_target_problem(const char* record, const char* level_set) {
    struct stat target;
    if (stat(record, &target) != 0) return nullptr;
    if (same_file(target, data_path(level_set))) return "it is the level set";
    if (char* records = levels_best_times_file(level_set, false)) {
        const bool same = same_file(target, records);
        std::free(records);
        if (same) return "it is the level set's best-times file";
    }
    for (int i = 0; i < levels_set.count; ++i) {
        const Level& level = levels_set.levels[i];
        if (same_file(target, data_path(level.map_path)) || same_file(target, data_path(level.texture_path))) {
            return "it is a picture of the level set";
        }
    }
    return nullptr;
}

// The level set checked whole before the title: every fault that would stop
// the game, in the checker's words with the set's line, on standard error.
// Returns the levels whose pictures are at fault (the faults of the set's
// file and lines stop the game as it loads the set).
std::vector<int> levels_stopping_the_game(const char* level_set) {
    const LevelSetCheck check = setcheck_level_set(level_set);
    std::vector<int> faulty;
    if (setcheck_report_stops(stderr, setcheck_printable(level_set), check) == 0) return faulty;
    for (std::size_t i = 0; i < check.levels.size(); ++i) {
        const LevelEntry& level = check.levels[i];
        if (level.complete && (!level.map_loads || !level.texture_loads)) faulty.push_back(static_cast<int>(i));
    }
    return faulty;
}

// Headless playback's clock: time stands still and sleeps return at once, so
// the pacer never waits and every update takes the replay's frame count.
std::uint32_t frozen_ticks() { return 0; }
void no_delay(std::uint32_t) {}

// What the desktop draws over the designed frame: the title's choice of
// level, the ghost and its splits (each nothing when there is none).
void draw_desktop_overlays(SDL_Surface* surface) {
    choice_draw(surface, game_ride, levels_set);
    ghost_draw(surface, game_ride);
}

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

// The last frame of a replay watched in the window stays up a while, so
// that the screen it ends on ("LEVEL COMPLETE", a crash) is seen. False on
// a quit.
constexpr int LINGER_PERIODS = 3 * RIDE_RATE;

bool linger() {
    for (int i = 0; i < LINGER_PERIODS; ++i) {
        if (!timer_advance(1, poll_playback)) return false;
        SDL_Surface* surface = video_surface();
        game_draw(surface);
        main_draw_volume_bar(surface, playback_live, 1);
        video_present();
    }
    return true;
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
        if (main_signal) return false;
        SDL_Surface* surface = headless ? nullptr : video_surface();
        if (held) {
            SDL_Delay(static_cast<Uint32>(timer_period));
            game_draw_held(surface);
            draw_desktop_overlays(surface);
            main_draw_volume_bar(surface, live, 1);
        } else {
            ControlFlags flags = 0;
            int frames = 1;
            if (!session_next(&flags, &frames)) {
                if (!headless && !linger()) return false;
                break;
            }
            if (!timer_advance(frames, headless ? nullptr : poll_playback)) return false;
            main_pass(flags, frames, false, live, surface);
        }
        if (!headless) video_present();
    }
    session_end();
    return true;
}

// The ghosts raced: none with --no-ghost; the --ghost replay (held against
// the level set in play and the level the ride starts at: a misfit ends the
// program with status 1); else, where the platform offers them and no replay
// plays, the player's best runs.
void choose_ghosts(const Options& options, const char* level_set) {
    if (options.no_ghost) return;
    if (!options.ghost) {
        if (platform_offers_ghosts && options.play.empty()) ghost_use_best_runs(level_set);
        return;
    }
    ghost_use_file(options.ghost);
    ghost_check(levels_set, game_ride);
}

// The player's controls: those held, and the presses since the last update.
ControlFlags live_flags;
const char* live_level_set;  // the level set the player plays

// A replay the player chose while the game runs (platform_replay_chosen),
// watched at the pacer's speed: its next pass, and the frame periods due that
// its passes have not used yet.
bool watching;
ControlFlags watch_flags;
int watch_frames;
int watch_owed;

std::string watched_path;  // the replay being watched (the session keeps a pointer to it)

// Starts watching the replay at path (a malloc block, freed here), each
// level's outcome reported on standard output; a replay refused ends the
// program, as one given on the command line does.
void watch(char* path) {
    watched_path = path;
    std::free(path);
    session_load_replays({watched_path.c_str()});
    session_check_replays();
    session_report(stdout);
    session_play(0);
    watching = session_next(&watch_flags, &watch_frames);
    watch_owed = 0;
}

// The replay's passes that frames more periods make due; at its end, the
// player's own game again, at the title.
void watch_on(int frames) {
    // A page that was hidden skips ahead by one period, as the live game.
    watch_owed += platform_pass(frames, timer_period, false, false).frames;
    while (watching && watch_owed >= watch_frames) {
        watch_owed -= watch_frames;
        main_pass(watch_flags, watch_frames, false, live_flags, video_surface());
        watching = session_next(&watch_flags, &watch_frames);
    }
    if (watching) return;
    session_end();
    session_report(nullptr);
    game_load_level_set(live_level_set);
    if (platform_takes_options) session_keep_best_runs(live_level_set);
}

// One pass of the live game: the events, then, once a frame is due (waiting
// for it when the platform lets the pass wait), the update and the frame.
// Presses wait for the next update. False on a quit, with live_status set.
int live_status;  // the program's exit status once the player quits
bool live_pass(bool wait) {
    if (char* path = platform_replay_chosen()) watch(path);
    if (!main_poll_events(&live_flags)) {
        live_status = session_quit() ? 0 : 1;
        return false;
    }
    const int frames = wait ? timer_tick() : timer_due();
    if (frames == 0) return true;
    main_apply_volume(&live_flags);
    // The display mode may have been set again, with a new surface.
    if (watching) {
        watch_on(frames);
    } else {
        main_pass(live_flags, frames, true, live_flags, video_surface());
    }
    video_present();
    live_flags &= static_cast<ControlFlags>(~PER_PASS_FLAGS);
    return true;
}

// The other display mode: a window (the one the library scales) or full
// screen, set again rather than toggled.
void switch_display_mode() {
    main_full_screen = !main_full_screen;
    video_init(main_full_screen ? 1 : 0);
    platform_remember_full_screen(main_full_screen);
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
        platform_flip(surface);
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
    if (main_signal) return false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) return false;
        if (platform_focus_lost(event)) {
            main_focus_lost = true;
            main_away = true;
        } else if (platform_focus_gained(event)) {
            main_away = false;
        }
        PlatformButton changes[PLATFORM_MAX_BUTTONS];
        const int n = platform_translate(event, changes);
        for (int i = 0; i < n; ++i) {
            // A press is the player's: the game has the focus.
            if (changes[i].down) main_away = false;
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
    // A race that starts while the player is away (the focus went in the
    // run-up) waits as one that was running when the focus went.
    // Judged as taking no time, a pass is never a stall.
    const int judged_period = main_stalls_pause ? timer_period : 0;
    const PlatformPass pass =
        platform_pass(*frames, judged_period, game_ride.state == STATE_RACE, main_focus_lost || main_away);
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
        if (platform_grid_waits_for_release) ignore_directions_held_into_the_grid(&flags);
        main_hold_race(&flags, &frames);
        shown = flags;
    }
    choice_before(&game_ride, levels_set, flags);
    session_update(flags, frames);
    choice_after(game_ride);
    ghost_follow(game_ride, levels_set);
    // Headless, a frame is drawn only when a test asks to see it.
    const bool shot = screenshot_count(frames);
    if (!surface && !shot) return;
    if (!surface) surface = video_surface();
    game_draw(surface);
    draw_desktop_overlays(surface);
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

    // What the game will write and read is checked before anything is ridden.
    if (options.record && !replay_can_save(options.record)) {
        std::fprintf(stderr, "gyrotube: cannot record to %s: %s\n", options.record, std::strerror(errno));
        return OPTIONS_USAGE_STATUS;
    }
    if (!options.play.empty()) session_load_replays(options.play);

    for (const OptionsScreenshot& shot : options.screenshots) screenshot_at(shot.update, shot.file);
    main_stalls_pause = !options.no_stall_pause;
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

    if (SDL_Init(SDL_INIT_JOYSTICK) != 0) fatal(FATAL_MAIN_SDL_INIT, errno, SDL_GetError());
    if (platform_joystick_required || SDL_NumJoysticks() > 0) {
        main_joystick = SDL_JoystickOpen(0);
        if (!main_joystick) fatal(FATAL_MAIN_JOYSTICK, errno, SDL_GetError());
    }
    std::atexit(main_close_joystick);

    video_open();
    platform_settle_window();
    main_full_screen = !options.headless && platform_starts_full_screen();
    SDL_Surface* surface = video_init(main_full_screen ? 1 : 0);
    if (!options.headless) platform_dress_window();
    SDL_ShowCursor(0);
    if (!options.headless) main_show_loading_screen(surface);
    audio_init(platform_sound_required);
    catch_stop_signals();
    if (!options.play.empty()) {
        session_check_replays();
        session_report(stdout);
        if (options.headless) {
            timer_set_clock(frozen_ticks, no_delay);
            ghost_report(stdout);
        }
        timer_init(RIDE_RATE);
        for (std::size_t i = 0; i < session_replays(); ++i) {
            session_play(i);
            choose_ghosts(options, nullptr);
            if (!play_replay(options.headless)) break;
        }
        // Watching ends as a quit; an unattended playback stopped by a
        // signal did not finish its work.
        return options.headless && main_signal ? SIGNAL_STATUS_BASE + main_signal : 0;
    }

    const std::vector<int> faulty = platform_checks_sets_first ? levels_stopping_the_game(level_set) : std::vector<int>{};
    game_load_level_set(level_set);
    // The first level whose pictures failed the check stops the game at its
    // own fatal line now, not when a player reaches it.
    for (const int level : faulty) levels_load_pictures(level);
    if (options.level > levels_set.count) {
        const std::string text = "level " + std::to_string(options.level) + " is past the level set's " +
                                 std::to_string(levels_set.count) + " levels";
        fatal_message(0, text.c_str());
    }
    if (options.level > 0) game_start_level(options.level - 1);
    if (platform_offers_level_choice) choice_load(level_set);
    choose_ghosts(options, level_set);
    if (options.record) {
        if (const char* problem = recording_target_problem(options.record, level_set)) {
            std::fprintf(stderr, "gyrotube: cannot record to %s: %s\n", options.record, problem);
            return OPTIONS_USAGE_STATUS;
        }
        session_record(options.record, level_set);
    }
    // The desktop keeps the ride of each new best time.
    if (platform_takes_options) session_keep_best_runs(level_set);
    timer_init(RIDE_RATE);

    live_level_set = level_set;
    platform_run_loop(live_pass);
    return live_status;
}
