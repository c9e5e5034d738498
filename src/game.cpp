/*
 * Turns the player's ride events into sounds, sparks, level pictures and records, and paints the
 * frame from the same global state. game_load_level_set comes first: its first call loads the
 * screens and the sounds that game_carry_out plays. game_start_level and game_update step the ride
 * with ride_start_level or ride_step. Both then hand the events to game_carry_out in the order the
 * ride produced them.
 */
#include "game.h"

#include "screens.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

Ride game_ride;
SparkPool game_sparks;
int game_engine_voice = -1;
Sample* game_engine_sound;
Sample* game_bell_sound;
Sample* game_crash_sound;
Sample* game_sparks_sound;
Sample* game_jump_sound;

namespace {

constexpr std::uint32_t NATURAL_PITCH = 0x10000;
constexpr std::uint8_t LOOP = 1;
constexpr std::uint8_t ONCE = 0;

void load_sounds() {
    game_engine_sound = audio_load_sample("data/engine.wav");
    game_bell_sound = audio_load_sample("data/bell.wav");
    game_crash_sound = audio_load_sample("data/crash.wav");
    game_sparks_sound = audio_load_sample("data/sparks.wav");
    game_jump_sound = audio_load_sample("data/jump.wav");
}

// Any other kind, the jump included, plays the jump sample.
const Sample* sound(std::int64_t which) {
    switch (which) {
    case SOUND_BELL: return game_bell_sound;
    case SOUND_CRASH: return game_crash_sound;
    case SOUND_SPARKS: return game_sparks_sound;
    default: return game_jump_sound;
    }
}

// With no voice recorded (-1) this does nothing, so it can run on each load and on each stop
// event.
void stop_engine() {
    if (game_engine_voice < 0) return;
    audio_stop(game_engine_voice);
    game_engine_voice = -1;
}

// Whether the set in play keeps its records (a played replay's does not).
bool keeping_records;

// In a replay, levels_keep_record's result is ignored. Otherwise, a false result makes the ride
// take back the set's stored time and initials, so the shown record matches the store.
void keep_record(int level) {
    char text[RIDE_TIME_TEXT];
    ride_format_time(text, sizeof text, game_ride.best_time, '.');
    if (!keeping_records) {
        std::printf("Replay: new best time %s by %s (a replay keeps no record)\n", text, game_ride.best_initials);
        levels_keep_record(level, game_ride.best_time, game_ride.best_initials);
        return;
    }
    std::printf("New best time %s by %s\n", text, game_ride.best_initials);
    if (levels_keep_record(level, game_ride.best_time, game_ride.best_initials)) return;
    // Another game on the same set kept a better time meanwhile: it stands.
    const Level& kept = levels_set.levels[level];
    game_ride.best_time = kept.best_time;
    std::memcpy(game_ride.best_initials, kept.best_initials, RIDE_INITIALS);
    ride_format_time(text, sizeof text, kept.best_time, '.');
    std::printf("The record stays %s by %s, set meanwhile by another game\n", text, game_ride.best_initials);
}

}  // namespace

void game_load_level_set(const char* path, bool best_times) {
    // A null level array marks the first call, so the screens, the sounds and the atexit hook are
    // each set up once.
    if (!levels_set.levels) {
        screens_load();
        load_sounds();
        std::atexit(levels_free);
    }
    levels_load(path, best_times);
    keeping_records = best_times;
    // Done before the ride is replaced, since the fresh ride will send no stop event for an engine
    // loop it never started.
    stop_engine();
    game_ride = ride_title(levels_set);
    levels_load_pictures(0);
}

void game_start_level(int level) {
    RideEvents events;
    ride_start_level(&game_ride, levels_set, level, &events);
    game_carry_out(events);
}

const RideEvents& game_update(ControlFlags flags, int frames) {
    // Static, so the reference returned stays valid after the call; the next ride_step overwrites
    // it.
    static RideEvents events;
    ride_step(&game_ride, levels_set, flags, frames, &events);
    game_carry_out(events);
    return events;
}

void game_carry_out(const RideEvents& events) {
    for (int i = 0; i < events.count; ++i) {
        const RideEvent& e = events.list[i];
        switch (e.kind) {
        case RIDE_LEVEL_ENTERED: levels_load_pictures(static_cast<int>(e.value)); break;
        case RIDE_PLAY: audio_play(sound(e.value), e.volume, NATURAL_PITCH, ONCE); break;
        case RIDE_ENGINE_START:
            // The event's value is the pitch. The voice is kept so later pitch and stop events can
            // reach the loop.
            game_engine_voice = audio_play(game_engine_sound, e.volume, static_cast<std::uint32_t>(e.value), LOOP);
            break;
        case RIDE_ENGINE_PITCH:
            if (game_engine_voice >= 0) {
                audio_modify(game_engine_voice, game_engine_sound, e.volume, static_cast<std::uint32_t>(e.value), LOOP);
            }
            break;
        case RIDE_ENGINE_STOP: stop_engine(); break;
        case RIDE_SPARKS: sparks_throw(&game_sparks, static_cast<int>(e.value)); break;
        case RIDE_RECORD: keep_record(static_cast<int>(e.value)); break;
        // These need nothing from the shell; callers see them in game_update's returned events.
        case RIDE_RACE_STARTED:
        case RIDE_RACE_FINISHED:
        case RIDE_RACE_CRASHED: break;
        }
    }
    // Runs after the loop, so sparks thrown in this pass are moved in it too.
    if (events.moved > 0) sparks_update(game_sparks.sparks, SPARKS_POOL, events.moved);
}

void game_draw(SDL_Surface* surface) { screens_draw(surface, game_ride, levels_set, game_sparks); }

void game_draw_held(SDL_Surface* surface) {
    // A copy, so the paused banner never changes the real ride's splash.
    Ride shown = game_ride;
    shown.splash = SPLASH_PAUSED;
    screens_draw(surface, shown, levels_set, game_sparks);
}
