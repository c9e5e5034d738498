#include "ride.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace {

constexpr int BRAKE_RATE = 2;        // speed lost per frame period with Down held
constexpr int GRAVITY = 2;           // vertical speed lost per frame period
constexpr int JUMP_SPEED = 32;       // vertical speed at take-off
constexpr int CEILING = 59;          // above this height the climb stops
constexpr int CRASHED_WAIT = 10;     // frame periods before a key is taken
constexpr int FINISHED_WAIT = 10;
constexpr int GAME_OVER_WAIT = 60;   // frame periods before the title returns
constexpr int MS_PER_CENTISECOND = 10;

constexpr std::uint32_t RIGHT_EDGE_ANGLE = 128;  // straight down on the screen
constexpr std::uint32_t LEFT_EDGE_ANGLE = 120;   // one tile column further round

constexpr int VIEW_CENTRE_X = 80;  // window column with the steering centred
constexpr int VIEW_FLOOR_Y = 84;   // window row at rest on the wall

constexpr std::uint16_t FULL_VOLUME = 256;
constexpr std::uint16_t HALF_VOLUME = 128;
constexpr std::uint16_t ALMOST_SILENT = 1;           // 0 would leave the volume unchanged
constexpr std::uint32_t ENGINE_IDLE_PITCH = 0xC000;  // 0.75 at rest, up to 1.75 at full speed
constexpr std::uint32_t PITCH_RANGE = 0x10000;       // added at full speed
constexpr std::uint32_t UNCHANGED_PITCH = 0;

constexpr int MOVE_REPEAT = 4;     // frame periods between moves of a held direction
constexpr int IDLE_REPEAT = 2;     // frame periods before a new direction is looked at
constexpr int CHOICE_PAUSE = 10;   // frame periods the cursor rests after A or B
constexpr char UNCHOSEN = '_';

void emit(RideEvents* events, RideEventKind kind, std::int64_t value = 0, std::uint16_t volume = 0) {
    if (events->count < RIDE_MAX_EVENTS) events->list[events->count++] = {kind, volume, value};
}

void play(RideEvents* events, RideSound sound, std::uint16_t volume) { emit(events, RIDE_PLAY, sound, volume); }

// The ride takes the record of the level it is on from the set.
void take_record(Ride* ride, const LevelSet& set) {
    const Level& level = set.levels[ride->level];
    ride->best_time = level.best_time;
    std::memcpy(ride->best_initials, level.best_initials, sizeof ride->best_initials);
}

// The camera at the level's start, and the level's pictures wanted.
void place_at_start(Ride* ride, RideEvents* events) {
    ride->x = TUNNEL_START_X;
    ride->y = TUNNEL_START_Y;
    ride->depth = TUNNEL_START_DEPTH;
    ride->rotation = 0;
    emit(events, RIDE_LEVEL_ENTERED, ride->level);
}

void start_level(Ride* ride, const LevelSet& set, bool fresh_retries, RideEvents* events) {
    if (fresh_retries) ride->retries = RIDE_RETRIES;
    ride->splash = SPLASH_NONE;
    ride->steer = 0;
    ride->height = 0;
    ride->vspeed = 0;
    ride->speed = 0;
    ride->state = STATE_RUNUP;
    take_record(ride, set);
    place_at_start(ride, events);
    ride->clock = CLOCK_CLEAR;
    ride->race_frames = 0;
    // The engine runs on through crashes and from level to level.
    if (!ride->engine) {
        ride->engine = true;
        emit(events, RIDE_ENGINE_START, ENGINE_IDLE_PITCH, FULL_VOLUME);
    }
}

void return_to_title(Ride* ride, const LevelSet& set, RideEvents* events) {
    ride->level = 0;
    ride->splash = SPLASH_TITLE;
    ride->height = 0;
    ride->speed = 0;
    ride->steer = 0;
    ride->state = STATE_TITLE;
    take_record(ride, set);
    place_at_start(ride, events);
}

void end_game(Ride* ride, RideEvents* events) {
    ride->splash = SPLASH_GAME_OVER;
    ride->countdown = GAME_OVER_WAIT;
    ride->state = STATE_GAME_OVER;
    if (ride->engine) {
        ride->engine = false;
        emit(events, RIDE_ENGINE_STOP);
    }
}

int toward_zero(int value, int step) {
    if (value > 0) return value > step ? value - step : 0;
    if (value < 0) return value < -step ? value + step : 0;
    return 0;
}

void steer(Ride* ride, ControlFlags flags, int frames) {
    if (flags & CTRL_RIGHT) {
        ride->steer -= frames;
        if (ride->steer < -RIDE_MAX_STEER) ride->steer = -RIDE_MAX_STEER;
    } else if (ride->steer < 0) {
        ride->steer += frames;
        if (ride->steer > 0) ride->steer = 0;
    }
    if (flags & CTRL_LEFT) {
        ride->steer += frames;
        if (ride->steer > RIDE_MAX_STEER) ride->steer = RIDE_MAX_STEER;
    } else if (ride->steer > 0) {
        ride->steer -= frames;
        if (ride->steer < 0) ride->steer = 0;
    }
}

// The height moves by the vertical speed once per update, unscaled; only
// gravity scales with the frame count.
void air_step(Ride* ride, int frames) {
    ride->vspeed -= GRAVITY * frames;
    ride->height += ride->vspeed;
    if (ride->height < 0) {
        ride->height = 0;
        ride->vspeed = 0;
    } else if (ride->height > CEILING) {
        ride->vspeed = 0;
    }
}

void coast(Ride* ride, int frames) {
    ride->steer = toward_zero(ride->steer, frames);
    if (ride->speed > 0) ride->speed = ride->speed > frames ? ride->speed - frames : 0;
    if (ride->height != 0) air_step(ride, frames);
}

void move_vertically_and_throttle(Ride* ride, ControlFlags flags, int frames, RideEvents* events) {
    if (ride->height != 0 || ride->vspeed != 0) {
        air_step(ride, frames);
        return;
    }
    if (flags & CTRL_UP) {
        ride->speed += frames;
        if (ride->speed > RIDE_MAX_SPEED) ride->speed = RIDE_MAX_SPEED;
    }
    if (flags & CTRL_DOWN) {
        ride->speed -= BRAKE_RATE * frames;
        if (ride->speed < 0) ride->speed = 0;
    }
    // The craft leaves the wall in the next update: the hole test below still
    // sees it on the wall.
    if (flags & CTRL_ACTION) {
        ride->vspeed = JUMP_SPEED;
        play(events, SOUND_JUMP, HALF_VOLUME);
    }
}

void start_line_test(Ride* ride, RideEvents* events) {
    // The run-up ends when the craft has left the stretch before ring 0,
    // however far the last update carried it: a stall can move it past the
    // whole level in one update.
    if (ride->depth >= TUNNEL_START_DEPTH) return;
    play(events, SOUND_BELL, HALF_VOLUME);
    ride->clock = CLOCK_RUNNING;
    ride->race_frames = 0;
    ride->state = STATE_RACE;
    ride->splash = SPLASH_NONE;
    emit(events, RIDE_RACE_STARTED);
}

void start_name_entry(Ride* ride) {
    ride->cursor = 0;
    ride->name_pos = 0;
    std::memcpy(ride->name, "___", sizeof ride->name);
}

void finish(Ride* ride, RideEvents* events) {
    play(events, SOUND_BELL, FULL_VOLUME);
    ride->clock = CLOCK_STOPPED;
    const int t = ride_race_time(*ride);
    emit(events, RIDE_RACE_FINISHED, t);
    ride->splash = SPLASH_FINISHED;
    // Compared unsigned, as the records file's times are read.
    if (static_cast<unsigned>(t) < static_cast<unsigned>(ride->best_time)) {
        ride->best_time = t;
        start_name_entry(ride);
        ride->state = STATE_NAME_ENTRY;
    } else {
        ride->state = STATE_FINISHED;
        ride->countdown = FINISHED_WAIT;
    }
}

void crash(Ride* ride, RideEvents* events) {
    emit(events, RIDE_RACE_CRASHED, ride_ring(*ride));
    ride->clock = CLOCK_CLEAR;
    ride->race_frames = 0;
    play(events, SOUND_CRASH, HALF_VOLUME);
    for (int direction = -2; direction <= 2; ++direction) emit(events, RIDE_SPARKS, direction);
    if (--ride->retries > 0) {
        ride->state = STATE_CRASHED;
        ride->splash = SPLASH_CRASHED;
        ride->countdown = CRASHED_WAIT;
    } else {
        end_game(ride, events);
    }
}

void finish_and_hole_test(Ride* ride, const LevelSet& set, RideEvents* events) {
    const LevelMap* map = set.levels[ride->level].map;
    const std::uint32_t ring = ride_ring(*ride);
    if (ring >= static_cast<std::uint32_t>(map->count)) {
        finish(ride, events);
        return;
    }
    if (ride->height != 0) return;  // an airborne craft never touches a hole
    const std::uint32_t mask = map->rings[ring];
    const std::uint32_t right = ((ride->rotation + RIGHT_EDGE_ANGLE) & TUNNEL_ANGLE_MASK) >> TUNNEL_COLUMN_SHIFT;
    const std::uint32_t left = ((ride->rotation + LEFT_EDGE_ANGLE) & TUNNEL_ANGLE_MASK) >> TUNNEL_COLUMN_SHIFT;
    const bool right_floor = (mask >> right) & 1;
    const bool left_floor = (mask >> left) & 1;
    if (right_floor && left_floor) return;
    if (!right_floor && !left_floor) {
        crash(ride, events);
        return;
    }
    // One edge over the hole: sparks fly away from the side still on the floor.
    play(events, SOUND_SPARKS, FULL_VOLUME);
    emit(events, RIDE_SPARKS, left_floor ? 1 : -1);
}

void pause(Ride* ride, RideEvents* events) {
    ride->splash = SPLASH_PAUSED;
    ride->state = STATE_PAUSED;
    ride->clock = CLOCK_PAUSED;
    if (ride->engine) emit(events, RIDE_ENGINE_PITCH, UNCHANGED_PITCH, ALMOST_SILENT);
}

void resume(Ride* ride) {
    ride->clock = CLOCK_RUNNING;
    ride->state = STATE_RACE;
    ride->splash = SPLASH_NONE;
}


void move_cursor(Ride* ride, ControlFlags flags) {
    int& cursor = ride->cursor;
    if (flags & CTRL_LEFT) {
        cursor += cursor % RIDE_GRID_COLUMNS == 0 ? RIDE_GRID_COLUMNS - 1 : -1;
    } else if (flags & CTRL_RIGHT) {
        cursor += cursor % RIDE_GRID_COLUMNS == RIDE_GRID_COLUMNS - 1 ? -(RIDE_GRID_COLUMNS - 1) : 1;
    } else if (flags & CTRL_UP) {
        cursor += cursor >= RIDE_GRID_COLUMNS ? -RIDE_GRID_COLUMNS : 3 * RIDE_GRID_COLUMNS;
    } else if (flags & CTRL_DOWN) {
        cursor += cursor < RIDE_ITEM_SPACE ? RIDE_GRID_COLUMNS : -3 * RIDE_GRID_COLUMNS;
    } else {
        ride->countdown = IDLE_REPEAT;
        return;
    }
    ride->countdown = MOVE_REPEAT;
}

void finish_name_entry(Ride* ride, RideEvents* events) {
    ride->name[RIDE_INITIALS] = '\0';
    ride->best_time = ride_race_time(*ride);
    std::memcpy(ride->best_initials, ride->name, sizeof ride->best_initials);
    emit(events, RIDE_RECORD, ride->level);
    ride->splash = SPLASH_FINISHED;
    ride->state = STATE_FINISHED;
    ride->countdown = FINISHED_WAIT;
}

// The letters entered so far, spaces for the rest.
void end_name_entry(Ride* ride, RideEvents* events) {
    while (ride->name_pos < RIDE_INITIALS) ride->name[ride->name_pos++] = ' ';
    finish_name_entry(ride, events);
}

void name_entry_step(Ride* ride, ControlFlags flags, RideEvents* events) {
    if (ride->countdown <= 0) {
        move_cursor(ride, flags);
        if (ride->cursor > RIDE_ITEM_END) ride->cursor = RIDE_ITEM_END;
        // The position being chosen shows what A or B would enter.
        ride->name[ride->name_pos] = ride_item_character(ride->cursor);
    }
    if (!(flags & CTRL_ACTION)) return;
    if (ride->cursor == RIDE_ITEM_DEL) {
        ride->name[ride->name_pos] = UNCHOSEN;
        if (ride->name_pos > 0) ride->name[--ride->name_pos] = UNCHOSEN;
        ride->countdown = CHOICE_PAUSE;
    } else if (ride->cursor == RIDE_ITEM_END) {
        ride->countdown = CHOICE_PAUSE;
        end_name_entry(ride, events);
    } else {
        ride->name[ride->name_pos++] = ride_item_character(ride->cursor);
        ride->countdown = CHOICE_PAUSE;
        if (ride->name_pos == RIDE_INITIALS) finish_name_entry(ride, events);
    }
}

// Floor of value / 4 (towards minus infinity, as the rotation needs).
int floor_quarter(int value) { return value >= 0 ? value / 4 : -((3 - value) / 4); }

void view_step(Ride* ride, int frames, RideEvents* events) {
    ride->x = VIEW_CENTRE_X - ride->steer;
    ride->y = (ride->speed >> 2) - ride->height + VIEW_FLOOR_Y;
    ride->depth += static_cast<std::uint32_t>(ride->speed * frames) >> 2;
    ride->rotation -= static_cast<std::uint32_t>(floor_quarter(ride->steer * frames));
    if (ride->engine) {
        emit(events, RIDE_ENGINE_PITCH,
             ENGINE_IDLE_PITCH + static_cast<std::uint32_t>(ride->speed) * PITCH_RANGE / RIDE_MAX_SPEED, FULL_VOLUME);
    }
    events->moved = frames;
}

}  // namespace

Ride ride_title(const LevelSet& set) {
    Ride ride{};
    RideEvents ignored{};
    return_to_title(&ride, set, &ignored);
    return ride;
}

void ride_start_level(Ride* ride, const LevelSet& set, int level, RideEvents* events) {
    events->count = 0;
    events->moved = 0;
    ride->level = level;
    start_level(ride, set, true, events);
}

void ride_step(Ride* ride, const LevelSet& set, ControlFlags flags, int frames, RideEvents* events) {
    events->count = 0;
    events->moved = 0;
    if (ride->clock == CLOCK_RUNNING) ride->race_frames += frames;
    ride->countdown -= frames;
    if (ride->countdown < 0) ride->countdown = -1;

    switch (ride->state) {
    case STATE_TITLE:
        if (flags & CTRL_ACTION) start_level(ride, set, true, events);
        break;
    case STATE_RUNUP:
        steer(ride, flags, frames);
        move_vertically_and_throttle(ride, flags, frames, events);
        start_line_test(ride, events);
        break;
    case STATE_RACE:
        if (flags & CTRL_PAUSE) {
            pause(ride, events);
            break;
        }
        steer(ride, flags, frames);
        move_vertically_and_throttle(ride, flags, frames, events);
        finish_and_hole_test(ride, set, events);
        break;
    case STATE_PAUSED:
        if (flags & CTRL_PAUSE) resume(ride);
        break;
    case STATE_FINISHED:
        coast(ride, frames);
        if (ride->countdown < 0 && (flags & CTRL_ACTION)) {
            if (++ride->level < set.count) {
                start_level(ride, set, true, events);
            } else {
                ride->level = 0;
                end_game(ride, events);
            }
        }
        break;
    case STATE_NAME_ENTRY:
        coast(ride, frames);
        name_entry_step(ride, flags, events);
        break;
    case STATE_CRASHED:
        coast(ride, frames);
        if (ride->countdown < 0 && (flags & CTRL_ACTION)) start_level(ride, set, false, events);
        break;
    case STATE_GAME_OVER:
        coast(ride, frames);
        if (ride->countdown < 0) return_to_title(ride, set, events);
        break;
    default:
        // A state number the game does not know: back to the title.
        return_to_title(ride, set, events);
        break;
    }

    if (ride->state != STATE_PAUSED) view_step(ride, frames, events);
}

void ride_end_name_entry(Ride* ride, RideEvents* events) {
    events->count = 0;
    events->moved = 0;
    if (ride->state == STATE_NAME_ENTRY) end_name_entry(ride, events);
}

std::int64_t ride_race_ms(const Ride& ride) {
    return ride.clock == CLOCK_CLEAR ? 0 : ride.race_frames * RIDE_PERIOD_MS;
}

int ride_race_time(const Ride& ride) {
    const std::int64_t t = ride_race_ms(ride) / MS_PER_CENTISECOND;
    return t < INT_MAX ? static_cast<int>(t) : INT_MAX;
}

void ride_format_time(char* text, std::size_t size, int t, char separator) {
    const unsigned centiseconds = static_cast<unsigned>(t);
    const unsigned seconds = centiseconds / 100;
    std::snprintf(text, size, "%u:%.2u%c%.2u", seconds / 60, seconds % 60, separator, centiseconds % 100);
}

TunnelView ride_view(const Ride& ride, const LevelSet& set) {
    const Level& level = set.levels[ride.level];
    return {ride.x, ride.y, ride.depth, ride.rotation, level.texture, level.map};
}
