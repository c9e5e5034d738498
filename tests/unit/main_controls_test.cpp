#include "audio.h"
#include "levels_in_memory.h"
#include "main.h"
#include "platform.h"
#include "timer.h"
#include "video.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr ControlFlags PER_PASS = CTRL_ACTION | CTRL_PAUSE | 0x40 | CTRL_VOLUME;

struct Press {
    int button;
    bool down;
};

// One pass of the loop's input half: clear the per-pass bits, apply the
// button changes, apply a held volume button.
ControlFlags pass(ControlFlags flags, std::initializer_list<Press> presses, bool* quit = nullptr) {
    flags &= static_cast<ControlFlags>(~PER_PASS);
    for (const Press& p : presses) {
        if (!main_button(&flags, p.button, p.down) && quit) *quit = true;
    }
    main_apply_volume(&flags);
    return flags;
}

TEST(MainLoop, HeldBitsFollowTheirButtonsPerPassBitsLastOnePass) {
    ControlFlags flags = 0;
    flags = pass(flags, {{PLATFORM_UP, true}, {PLATFORM_DOWN, true}, {PLATFORM_A, true}, {PLATFORM_B, true}});
    EXPECT_EQ(flags, CTRL_UP | CTRL_DOWN | CTRL_ACTION);
    flags = pass(flags, {});  // A still held: no repeat
    EXPECT_EQ(flags, CTRL_UP | CTRL_DOWN);
    flags = pass(flags, {{PLATFORM_UP, false}});
    EXPECT_EQ(flags, CTRL_DOWN) << "releasing Up leaves Down";
    flags = pass(flags, {{PLATFORM_L, true}, {PLATFORM_L, false}, {PLATFORM_A, false}});
    EXPECT_EQ(flags, CTRL_DOWN | CTRL_PAUSE) << "press and release in one pass still counts";
    flags = pass(flags, {{PLATFORM_R, true}, {PLATFORM_LEFT, true}, {PLATFORM_RIGHT, true}});
    EXPECT_EQ(flags, CTRL_DOWN | CTRL_PAUSE | CTRL_LEFT | CTRL_RIGHT);
    flags = pass(flags, {{PLATFORM_DOWN, false}, {PLATFORM_LEFT, false}, {PLATFORM_RIGHT, false}});
    EXPECT_EQ(flags, 0);
}

TEST(MainLoop, OtherButtonsChangeNothing) {
    for (int button : {1, 3, 5, 7, 9, 14, 15, 18, 19, 31}) {
        bool quit = false;
        ControlFlags flags = pass(CTRL_LEFT, {{button, true}}, &quit);
        flags = pass(flags, {{button, false}}, &quit);
        EXPECT_EQ(flags, CTRL_LEFT) << button;
        EXPECT_FALSE(quit) << button;
        EXPECT_EQ(main_volume_step, 0) << button;
    }
}

TEST(MainLoop, StartQuitsOnThePress) {
    bool quit = false;
    pass(0, {{PLATFORM_START, false}}, &quit);
    EXPECT_FALSE(quit) << "a release does nothing";
    pass(0, {{PLATFORM_START, true}}, &quit);
    EXPECT_TRUE(quit);
}

// Passes until the volume reaches target while the button stays held.
int passes_to(int button, int target) {
    ControlFlags flags = pass(0, {{button, true}});
    int passes = 1;
    while (audio_volume.load() != target && passes < 1000) {
        flags = pass(flags, {});
        EXPECT_TRUE(flags & CTRL_VOLUME);
        ++passes;
    }
    return passes;
}

TEST(MainLoop, VolumeStepsAndClamps) {
    ASSERT_EQ(audio_volume.load(), 128);
    EXPECT_EQ(passes_to(PLATFORM_VOLUME_UP, 256), 26);
    // Held at the limit, every pass still counts as a change.
    EXPECT_TRUE(pass(0, {}) & CTRL_VOLUME);
    EXPECT_EQ(audio_volume.load(), 256);

    pass(0, {{PLATFORM_VOLUME_UP, false}});
    bool saw_one = false;
    ControlFlags flags = pass(0, {{PLATFORM_VOLUME_DOWN, true}});
    int passes = 1;
    while (audio_volume.load() != 0) {
        saw_one |= audio_volume.load() == 1;
        flags = pass(flags, {});
        ++passes;
    }
    EXPECT_EQ(passes, 52);
    EXPECT_TRUE(saw_one);

    // Volume - pressed while Volume + is held wins; releasing either stops.
    pass(0, {{PLATFORM_VOLUME_UP, true}});
    EXPECT_EQ(audio_volume.load(), 5);
    pass(0, {{PLATFORM_VOLUME_DOWN, true}});
    EXPECT_EQ(audio_volume.load(), 0);
    flags = pass(0, {{PLATFORM_VOLUME_UP, false}});
    EXPECT_EQ(audio_volume.load(), 0);
    EXPECT_FALSE(flags & CTRL_VOLUME);
}

// A millisecond clock that moves only when the pacer sleeps or a test says so.
std::uint32_t now_ms;
std::uint32_t fake_ticks() { return now_ms; }
void fake_delay(std::uint32_t ms) { now_ms += ms; }

// One pass of the loop's timing half: tick, then the hold on the race.
int tick_and_hold(ControlFlags* flags) {
    int frames = timer_tick();
    main_hold_race(flags, &frames);
    return frames;
}

#ifndef GYROTUBE_CONSOLE

// A stall of two seconds in a race: the update moves by one period and gets
// the pause press, the race clock counts one period of it before the pause
// holds it, and the pacer keeps time from there on.
TEST(MainLoop, AStallPausesTheRaceAndIsNotCounted) {
    fixture::LevelsInMemory levels{{std::vector<std::uint32_t>(8, 0xFFFFFFFFu)}};
    levels_set = levels.set();
    game_ride = ride_title(levels_set);
    game_ride.state = STATE_RACE;  // at speed 0 on ring 0, the start line crossed
    game_ride.depth = 0;
    game_ride.clock = CLOCK_RUNNING;
    timer_set_clock(fake_ticks, fake_delay);
    timer_init(37);
    ControlFlags flags = 0;
    for (int i = 0; i < 3; ++i) {
        const int frames = tick_and_hold(&flags);
        EXPECT_EQ(frames, 1);
        game_update(flags, frames);
    }
    EXPECT_EQ(flags, 0);
    const std::int64_t before = ride_race_ms(game_ride);
    now_ms += 2000;
    EXPECT_EQ(tick_and_hold(&flags), 1);
    EXPECT_EQ(flags, CTRL_PAUSE);
    game_update(flags, 1);
    ASSERT_EQ(game_ride.state, STATE_PAUSED);
    EXPECT_EQ(ride_race_ms(game_ride), before + timer_period);

    flags = 0;
    const std::uint32_t start = now_ms;
    EXPECT_EQ(tick_and_hold(&flags), 1) << "the stall is not caught up later";
    EXPECT_LE(now_ms - start, static_cast<std::uint32_t>(2 * timer_period)) << "as after any late pass";
    const std::uint32_t later = now_ms;
    EXPECT_EQ(tick_and_hold(&flags), 1);
    EXPECT_EQ(now_ms - later, static_cast<std::uint32_t>(timer_period)) << "then on the beat";
    now_ms += 2000;  // another stall, while paused: no press, which would resume
    EXPECT_EQ(tick_and_hold(&flags), 1);
    EXPECT_EQ(flags, 0);
    timer_set_clock(nullptr, nullptr);
    levels_set = {};
}

// --no-stall-pause, the testing aid: a long pass in a race is caught up
// whole and presses no pause; a lost focus still pauses the race.
TEST(MainLoop, WithoutTheStallRuleAStallIsCaughtUpAndOnlyTheFocusPauses) {
    timer_set_clock(fake_ticks, fake_delay);
    timer_init(37);
    main_stalls_pause = false;
    const struct {
        std::uint32_t late_ms;  // how long the pass took past its beat
        bool focus_lost;
        ControlFlags flags;
    } cases[] = {
        {0, false, CTRL_UP},
        {2000, false, CTRL_UP},
        {0, true, CTRL_UP | CTRL_PAUSE},
        {2000, true, CTRL_UP | CTRL_PAUSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.late_ms) + " ms late, focus lost " + std::to_string(c.focus_lost));
        ControlFlags flags = CTRL_UP;
        tick_and_hold(&flags);  // on the beat
        game_ride.state = STATE_RACE;
        main_focus_lost = c.focus_lost;
        now_ms += c.late_ms;
        flags = CTRL_UP;
        const int frames = tick_and_hold(&flags);
        // Every period of the pass, give or take the one it was due in.
        const int periods = static_cast<int>(c.late_ms) / timer_period;
        EXPECT_GE(frames, periods > 0 ? periods : 1);
        EXPECT_LE(frames, periods + 1);
        EXPECT_EQ(flags, c.flags);
    }
    main_stalls_pause = true;
    timer_set_clock(nullptr, nullptr);
}

// A lost focus presses pause once, in a race running unpaused only.
TEST(MainLoop, ALostFocusPausesOnlyARunningRace) {
    timer_set_clock(fake_ticks, fake_delay);
    timer_init(37);
    const struct {
        GameState state;
        ControlFlags flags;
    } cases[] = {
        {STATE_TITLE, 0}, {STATE_RUNUP, 0}, {STATE_RACE, CTRL_PAUSE}, {STATE_PAUSED, 0},
        {STATE_FINISHED, 0}, {STATE_NAME_ENTRY, 0}, {STATE_CRASHED, 0}, {STATE_GAME_OVER, 0},
    };
    for (const auto& c : cases) {
        game_ride.state = c.state;
        main_focus_lost = true;
        ControlFlags flags = CTRL_UP;
        EXPECT_EQ(tick_and_hold(&flags), 1);
        EXPECT_EQ(flags, CTRL_UP | c.flags) << "state " << c.state;
        EXPECT_FALSE(main_focus_lost);
        flags = CTRL_UP;
        tick_and_hold(&flags);
        EXPECT_EQ(flags, CTRL_UP) << "state " << c.state << ": one press only";
    }
    timer_set_clock(nullptr, nullptr);
}

// The focus lost in the run-up: the run-up goes on, the race waits from its
// first pass, and once the player is back (the focus regained, or a key
// pressed) a race runs as ever.
TEST(MainLoop, ARaceStartedWhileThePlayerIsAwayWaits) {
    ASSERT_NE(video_init(0), nullptr);  // the event queue
    timer_set_clock(fake_ticks, fake_delay);
    timer_init(37);
    const auto send = [](const SDL_Event& event) {
        SDL_Event copy = event;
        ASSERT_EQ(SDL_PushEvent(&copy), 0);
        ControlFlags ignored = 0;
        ASSERT_TRUE(main_poll_events(&ignored));
    };
    SDL_Event lost{};
    lost.type = SDL_ACTIVEEVENT;
    lost.active.gain = 0;
    lost.active.state = SDL_APPINPUTFOCUS;
    SDL_Event gained = lost;
    gained.active.gain = 1;
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_UP;
    const struct {
        const char* back;  // how the player comes back: null, not at all
        const SDL_Event* event;
    } cases[] = {{nullptr, nullptr}, {"focus regained", &gained}, {"a key pressed", &key}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.back ? c.back : "still away");
        main_away = false;
        game_ride.state = STATE_RUNUP;
        send(lost);
        ControlFlags flags = CTRL_UP;
        tick_and_hold(&flags);
        EXPECT_EQ(flags, CTRL_UP) << "the run-up has nothing to pause";
        game_ride.state = STATE_RUNUP;
        flags = CTRL_UP;
        tick_and_hold(&flags);
        EXPECT_EQ(flags, CTRL_UP);
        if (c.event) send(*c.event);
        game_ride.state = STATE_RACE;  // the start line crossed
        flags = CTRL_UP;
        tick_and_hold(&flags);
        EXPECT_EQ(flags, c.event ? CTRL_UP : CTRL_UP | CTRL_PAUSE);
    }
    SDL_Event drain;
    while (SDL_PollEvent(&drain)) {
    }
    main_away = false;
    timer_set_clock(nullptr, nullptr);
}

// A direction held across the finish line does not move the letter grid's
// cursor: the grid takes it only once it has been released.
TEST(MainLoop, DirectionsHeldIntoTheGridWaitForARelease) {
    fixture::LevelsInMemory levels{{std::vector<std::uint32_t>(8, 0xFFFFFFFFu)}};
    levels_set = levels.set();
    game_ride = ride_title(levels_set);
    game_ride.state = STATE_NAME_ENTRY;
    game_ride.countdown = -1;
    std::memcpy(game_ride.name, "___", 4);
    timer_set_clock(fake_ticks, fake_delay);
    timer_init(37);
    const struct {
        ControlFlags held;
        int cursor;  // after the pass
    } passes[] = {
        {CTRL_DOWN, 0},              // held when the grid appeared
        {CTRL_DOWN, 0},
        {CTRL_DOWN | CTRL_RIGHT, 1}, // a new direction counts at once
        {0, 1}, {0, 1}, {0, 1}, {0, 1},
        {CTRL_DOWN, 1},              // pressed again: taken once the grid looks
        {CTRL_DOWN, 9},
    };
    for (const auto& p : passes) {
        main_pass(p.held, 1, true, p.held, nullptr);
        EXPECT_EQ(game_ride.cursor, p.cursor) << "held " << int{p.held};
    }
    timer_set_clock(nullptr, nullptr);
    levels_set = {};
}

#else

TEST(MainLoop, TheConsoleCatchesUpEveryPass) {
    timer_set_clock(fake_ticks, fake_delay);
    timer_init(37);
    game_ride.state = STATE_RACE;
    main_focus_lost = true;
    now_ms += 2000;
    ControlFlags flags = 0;
    EXPECT_GT(tick_and_hold(&flags), 70);
    EXPECT_EQ(flags, 0);
    timer_set_clock(nullptr, nullptr);
}

#endif

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

Surface drawing_surface() {
    return Surface(SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 16, 0xf800, 0x07e0, 0x001f, 0));
}

Uint16 pixel(SDL_Surface* s, int x, int y) { return static_cast<Uint16*>(s->pixels)[y * s->pitch / 2 + x]; }

constexpr Uint16 BACKGROUND = 0x1234;

TEST(MainLoop, VolumeBarColoursAndLength) {
    const struct {
        int volume;
        Uint16 colour;  // RGB565 of red (v*255)>>8, green (256-red) mod 256
    } cases[] = {
        {0, 0},  // only the border
        {1, 0},  // one pixel of (0, 0, 0)
        {128, static_cast<Uint16>((127 >> 3) << 11 | (129 >> 2) << 5)},
        {256, static_cast<Uint16>((255 >> 3) << 11 | (1 >> 2) << 5)},
    };
    for (const auto& c : cases) {
        Surface s = drawing_surface();
        SDL_FillRect(s.get(), nullptr, BACKGROUND);
        audio_volume.store(static_cast<std::uint16_t>(c.volume));
        main_volume_bar = 0;
        main_draw_volume_bar(s.get(), CTRL_VOLUME, 1);
        // Border: the rectangle x 31..288, y 219..230 is black outside the strip.
        EXPECT_EQ(pixel(s.get(), 31, 219), 0) << c.volume;
        EXPECT_EQ(pixel(s.get(), 288, 230), 0) << c.volume;
        EXPECT_EQ(pixel(s.get(), 30, 225), BACKGROUND) << c.volume;
        EXPECT_EQ(pixel(s.get(), 289, 225), BACKGROUND) << c.volume;
        EXPECT_EQ(pixel(s.get(), 100, 218), BACKGROUND) << c.volume;
        EXPECT_EQ(pixel(s.get(), 100, 231), BACKGROUND) << c.volume;
        if (c.volume > 0) {
            EXPECT_EQ(pixel(s.get(), 32, 220), c.colour) << c.volume;
            EXPECT_EQ(pixel(s.get(), 31 + c.volume, 229), c.colour) << c.volume;
        }
        if (c.volume < 256) {
            EXPECT_EQ(pixel(s.get(), 32 + c.volume, 225), 0) << c.volume;
        }
    }
}

TEST(MainLoop, VolumeBarStaysUpTenPeriodsAfterTheLastChange) {
    const struct {
        int frames_per_pass;
        int passes_drawn;
    } cases[] = {{1, 10}, {2, 5}, {3, 4}, {11, 1}};
    for (const auto& c : cases) {
        Surface s = drawing_surface();
        main_volume_bar = 0;
        int drawn = 0;
        for (int i = 0; i < 20; ++i) {
            SDL_FillRect(s.get(), nullptr, BACKGROUND);
            main_draw_volume_bar(s.get(), i == 0 ? CTRL_VOLUME : 0, c.frames_per_pass);
            drawn += pixel(s.get(), 31, 219) == 0;
        }
        EXPECT_EQ(drawn, c.passes_drawn) << c.frames_per_pass << " frames a pass";
    }
}

}  // namespace

namespace {

void report_subsystems_left() { std::fprintf(stderr, "subsystems left: %u\n", SDL_WasInit(SDL_INIT_EVERYTHING)); }

TEST(ExitChain, TheLastHandlerShutsTheLibraryDown) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atexit(report_subsystems_left);  // runs after the whole chain
            std::atexit(main_return_to_menu);     // the desktop build execs nothing and returns
            if (SDL_Init(SDL_INIT_JOYSTICK | SDL_INIT_AUDIO) != 0 || !video_init(0)) std::exit(2);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "subsystems left: 0\n");
}

}  // namespace
