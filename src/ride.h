// The rules of the game: a ride is a value, and ride_step is the only thing
// that moves it.
//
// A Ride holds everything the rules read and write for a session: the state
// machine, the level being ridden, the craft, the attempts left, the
// countdowns, the race clock, the record of the level and the best-time name
// entry. ride_step moves it by one pass of control flags and frame periods
// over the levels of a LevelSet, and says what happened as RideEvents: the
// sounds to start, stop or re-pitch, the sparks thrown, a level entered (its
// pictures to load), the race started, finished or crashed, a record to keep.
// It touches no SDL, no file, no sound device, no clock and no global, so
// any number of rides can be stepped side by side, copied and compared; the
// caller carries the events out.
#pragma once

#include "tunnel.h"

#include <cstddef>
#include <cstdint>

// The control flags of one pass: directions held, buttons pressed.
using ControlFlags = std::uint8_t;
constexpr ControlFlags CTRL_UP = 0x01;      // held
constexpr ControlFlags CTRL_DOWN = 0x02;    // held
constexpr ControlFlags CTRL_LEFT = 0x04;    // held
constexpr ControlFlags CTRL_RIGHT = 0x08;   // held
constexpr ControlFlags CTRL_ACTION = 0x10;  // A or B pressed this pass
constexpr ControlFlags CTRL_PAUSE = 0x20;   // L or R pressed this pass
constexpr ControlFlags CTRL_VOLUME = 0x80;  // master volume changed this pass

enum GameState : int {
    STATE_TITLE = 0,
    STATE_RUNUP = 1,
    STATE_RACE = 2,
    STATE_PAUSED = 3,
    STATE_FINISHED = 4,
    STATE_NAME_ENTRY = 5,
    STATE_CRASHED = 6,
    STATE_GAME_OVER = 7,
};

constexpr int RIDE_RATE = 37;                     // updates a second
constexpr int RIDE_PERIOD_MS = 1000 / RIDE_RATE;  // one frame period, whole milliseconds
constexpr int RIDE_MAX_SPEED = 80;                // depth units a frame period, times 4
constexpr int RIDE_MAX_STEER = 60;
constexpr int RIDE_RETRIES = 5;                   // attempts at each level
constexpr int RIDE_INITIALS = 3;                  // letters of a record's initials
constexpr int RIDE_DEFAULT_BEST_TIME = 599999;    // 99:59.99 in centiseconds
constexpr char RIDE_DEFAULT_INITIALS[4] = "zil";

// The best-time name entry's grid: the letters A to Z in rows of 8, then a
// space, "Del" and "End".
constexpr int RIDE_GRID_COLUMNS = 8;
constexpr int RIDE_ITEM_SPACE = 26;
constexpr int RIDE_ITEM_DEL = 27;
constexpr int RIDE_ITEM_END = 28;

// The character a grid item enters: its letter, or a space.
inline char ride_item_character(int item) { return item < RIDE_ITEM_SPACE ? static_cast<char>('A' + item) : ' '; }

// Splash banners, frames of the splash sheet.
constexpr int SPLASH_NONE = -1;
constexpr int SPLASH_TITLE = 0;
constexpr int SPLASH_GAME_OVER = 1;
constexpr int SPLASH_FINISHED = 2;
constexpr int SPLASH_CRASHED = 3;
constexpr int SPLASH_PAUSED = 4;

// A level of the set as the rules and the screens see it.
struct Level {
    char* name;              // owned
    char* author;            // owned
    char* map_path;          // owned, as the level set gives it
    char* texture_path;      // owned, as the level set gives it
    int best_time;           // centiseconds; RIDE_DEFAULT_BEST_TIME by default
    char best_initials[4];   // three characters and a zero byte; "zil" by default
    const LevelMap* map;     // the cache's; null until the level is first entered
    const Texture* texture;  // the cache's; null until the level is first entered
};

// The levels a ride runs over, in order. The caller keeps each level's map
// loaded from the pass that entered it on (RIDE_LEVEL_ENTERED).
struct LevelSet {
    Level* levels;  // count of them, or null when none is loaded
    int count;
};

// Where the race clock stands.
enum RideClock : std::uint8_t {
    CLOCK_CLEAR,    // no race timed: reads 0 and is not shown
    CLOCK_RUNNING,  // counts every frame period of every update
    CLOCK_PAUSED,   // held while the race is paused
    CLOCK_STOPPED,  // held at the finish
};

struct Ride {
    GameState state;
    int level;          // index into the level set
    int retries;        // attempts left on this level
    int countdown;      // frame periods to wait; never below -1
    int splash;         // splash frame shown, SPLASH_NONE for none
    int speed;          // 0..RIDE_MAX_SPEED
    int steer;          // -RIDE_MAX_STEER..RIDE_MAX_STEER
    int height;         // jump height above the wall
    int vspeed;         // vertical speed of the jump
    // The camera, as the renderer's TunnelView takes it.
    std::int32_t x, y;
    std::uint32_t depth;     // depth units along the tube, wrapping mod 2^32
    std::uint32_t rotation;  // only the low 8 bits count
    RideClock clock;
    std::int64_t race_frames;  // frame periods timed since the start line
    int best_time;             // the record of the level being ridden, centiseconds
    char best_initials[4];
    char name[4];              // initials being entered
    int name_pos;              // 0..3
    int cursor;                // letter grid item 0..28
    bool engine;               // the engine sound runs
};

// The sounds a ride makes, besides the engine's loop.
enum RideSound : std::uint8_t { SOUND_BELL, SOUND_CRASH, SOUND_SPARKS, SOUND_JUMP };

enum RideEventKind : std::uint8_t {
    RIDE_LEVEL_ENTERED,  // value: the level, now at its start; load its pictures
    RIDE_PLAY,           // value: a RideSound, played once at its natural pitch; volume
    RIDE_ENGINE_START,   // the engine's loop; value: its 16.16 pitch; volume
    RIDE_ENGINE_PITCH,   // value: the engine's new 16.16 pitch (0: unchanged); its volume
    RIDE_ENGINE_STOP,
    RIDE_SPARKS,         // value: a throw's direction -2..2 (sign: side)
    RIDE_RACE_STARTED,   // the start line is crossed
    RIDE_RACE_FINISHED,  // value: the race time, centiseconds
    RIDE_RACE_CRASHED,   // value: the ring of the crash
    RIDE_RECORD,         // value: the level whose record the ride now holds, to be kept
};

struct RideEvent {
    RideEventKind kind;
    std::uint16_t volume;  // sounds: 8.8 gain
    std::int64_t value;
};

constexpr int RIDE_MAX_EVENTS = 16;  // a crash makes the most: sound, five throws, engine

// What one pass did, in the order it happened.
struct RideEvents {
    int count;
    RideEvent list[RIDE_MAX_EVENTS];
    int moved;  // frame periods the craft and the sparks moved by (0 while paused)
};

// A ride at the title with level 1's tube, as after loading a level set.
Ride ride_title(const LevelSet& set);

// Starts level (an index into the set) at its run-up with every attempt
// left, as A on the title starts the first.
void ride_start_level(Ride* ride, const LevelSet& set, int level, RideEvents* events);

// One pass: runs the state machine and moves the craft by frames periods (1
// or more) with the controls flags, over set (whose records the ride reads
// when it enters a level). events is cleared first.
void ride_step(Ride* ride, const LevelSet& set, ControlFlags flags, int frames, RideEvents* events);

// Ends a best-time name entry as its End choice does: the letters entered
// so far, spaces for the rest, the record kept (RIDE_RECORD). Nothing
// otherwise. For a player who quits at the letter grid.
void ride_end_name_entry(Ride* ride, RideEvents* events);

// The race clock in centiseconds: 0 when clear.
int ride_race_time(const Ride& ride);

// The race clock in milliseconds of frame periods (what the stopwatch shows).
std::int64_t ride_race_ms(const Ride& ride);

// t centiseconds as "M:SS.hh" (unsigned; separator in place of the full
// stop). TIME_TEXT bytes hold any int.
constexpr std::size_t RIDE_TIME_TEXT = 16;  // "4294967295" centiseconds is "715827:52.95"
void ride_format_time(char* text, std::size_t size, int t, char separator);

// The ring under the craft.
inline std::uint32_t ride_ring(const Ride& ride) { return ride.depth >> TUNNEL_RING_SHIFT; }

// The renderer's view of a ride on its level (whose pictures are loaded).
TunnelView ride_view(const Ride& ride, const LevelSet& set);
