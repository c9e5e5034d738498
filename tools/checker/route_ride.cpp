#include "route_ride.h"

#include "timer.h"
#include "video.h"

#include <climits>
#include <cstdlib>

namespace {

// Silent stand-ins for the game's sounds: the mixer never plays a sample of
// no frames, and no sound device is opened.
constexpr std::uint16_t NATURAL_STEP = 256;  // 8.8: played at the device's rate
std::int16_t silence[1];
Sample silent_sample = {silence, 0, NATURAL_STEP};

// The pacer clock stands still at its start and the sleep returns at once, so
// every timer_tick is on time and advances the pacer by exactly one period,
// as a game keeping up with its frame rate does.
std::uint32_t frozen_ticks() { return 0; }
void no_delay(std::uint32_t) {}

char no_name[] = "";
Level level;  // the one-level set being ridden

}  // namespace

// Sparks only show and sounds only sound, yet they took most of a search's
// time: two draws of the C library's rand (which takes a lock) per spark, a
// hundred sparks a crash; a pass over the whole spark pool every update; and
// an error message made by the sound library for every sound played with no
// sound device. The checker puts out every spark the moment it is thrown and
// plays nothing, so it is linked with the game's calls to these wrapped (see
// cmake/checker.cmake) into stand-ins that do what the real ones would do
// here, without the cost: a draw of nothing, no pass over a pool that holds no
// live spark, no voice for a sound.
extern "C" {
int __wrap_rand() { return 0; }
void __wrap__Z13sparks_updateP5Sparkii(Spark*, int, int) {}
int __wrap__Z10audio_playPK6Sampletjh(const Sample*, std::uint16_t, std::uint32_t, std::uint8_t) { return -1; }
}

void ride_init() {
    // Headless: the textures are converted for a display, so a dummy one.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    video_init(0);
    timer_set_clock(frozen_ticks, no_delay);
    timer_init(RIDE_FRAME_RATE);
    game_engine_sound = &silent_sample;
    game_bell_sound = &silent_sample;
    game_crash_sound = &silent_sample;
    game_sparks_sound = &silent_sample;
    game_jump_sound = &silent_sample;
}

RideState ride_start(const char* map_path, const char* texture_path) {
    // A one-level set of this level, with no best time to beat.
    level = {no_name, no_name, const_cast<char*>(map_path), const_cast<char*>(texture_path), INT_MAX, "zil"};
    game_levels = &level;
    game_level_count = 1;
    game_level = 0;
    game_state = STATE_TITLE;
    game_countdown = -1;
    ride_step(CTRL_ACTION);
    return ride_take();
}

void ride_end() {
    game_levels = nullptr;
    game_level_count = 0;
}

RideState ride_take() {
    return {game_state,  game_countdown, game_retries, game_splash_frame, game_speed,
            game_steer,  game_height,    game_vspeed,  game_view.x,       game_view.y,
            game_view.depth, game_view.rotation & RIDE_ROTATION_MASK, timer_frame, timer_base,
            timer_stop_mark, timer_pause_mark};
}

void ride_put(const RideState& s) {
    game_state = s.state;
    game_countdown = s.countdown;
    game_retries = s.retries;
    game_splash_frame = s.splash_frame;
    game_speed = s.speed;
    game_steer = s.steer;
    game_height = s.height;
    game_vspeed = s.vspeed;
    game_view.x = s.x;
    game_view.y = s.y;
    game_view.depth = s.depth;
    game_view.rotation = s.rotation;
    timer_frame = s.timer_frame;
    timer_base = s.timer_base;
    timer_stop_mark = s.timer_stop_mark;
    timer_pause_mark = s.timer_pause_mark;
}

RideEvent ride_step(ControlFlags flags) {
    const int frames = timer_tick();
    const std::int32_t thrown = game_spark_next;
    const GameState before = game_state;
    game_update(&flags, frames);
    if (game_spark_next == thrown) return RIDE_QUIET;
    for (Spark& spark : game_sparks) spark.life = 0;
    return before == STATE_RACE && game_state != STATE_RACE && !ride_finished(game_state) ? RIDE_CRASH
                                                                                         : RIDE_SPARKS;
}

const std::uint32_t* ride_rings() { return game_view.map->rings; }
int ride_ring_count() { return game_view.map->count; }

std::vector<RidePoint> ride_replay(const RideState& start, const std::vector<ControlFlags>& controls) {
    std::vector<RidePoint> points;
    points.reserve(controls.size());
    ride_put(start);
    for (const ControlFlags control : controls) {
        const RideEvent event = ride_step(control);
        points.push_back({ride_take(), control, event});
        if (!ride_racing(game_state)) break;
    }
    return points;
}
