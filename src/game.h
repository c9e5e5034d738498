// The game: level set and best times, states and craft physics, HUD and
// screens, best-time name entry and the spark pool.
#pragma once

#include "audio.h"
#include "sparks.h"
#include "tunnel.h"
#include "video.h"

#include <cstdint>
#include <cstdio>

// Input state built by the main loop each pass.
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

struct Level {
    char* name;              // owned
    char* author;            // owned
    char* map_path;          // owned, as the level set gives it
    char* texture_path;      // owned, as the level set gives it
    int best_time;           // centiseconds; 599999 (99:59.99) by default
    char best_initials[4];   // three characters and a zero byte; "zil" by default
};

constexpr int GAME_SPARKS = 200;  // size of the spark pool

// Level set (loaded by game_load_level_set).
extern Level* game_levels;      // null when no level set is loaded
extern int game_level_count;    // at least 1 once loaded
extern FILE* game_best_file;    // best-times file, or null when it cannot be opened
extern Sprites* game_splash;    // 320x64 banners
extern Sprites* game_throttler; // throttle gauge, empty above, full below
extern Sprites* game_font;      // 8x8 glyphs from code 32
extern Sprites* game_numbers;   // 18x20 digits from code 48, then ':' and ';'
extern Sample* game_engine_sound;
extern Sample* game_bell_sound;
extern Sample* game_crash_sound;
extern Sample* game_sparks_sound;
extern Sample* game_jump_sound;

// State and craft.
extern GameState game_state;
extern int game_level;          // index into game_levels
extern int game_retries;        // attempts left on this level
extern int game_countdown;      // frame periods to wait; never below -1
extern int game_splash_frame;   // splash frame shown, -1 for none
extern int game_speed;          // 0..80
extern int game_steer;          // -60..60
extern int game_height;         // jump height above the wall
extern int game_vspeed;         // vertical speed of the jump
extern int game_engine_voice;   // mixer voice of the engine, -1 for none
extern TunnelView game_view;    // what the renderer draws
extern Spark game_sparks[GAME_SPARKS];
extern std::int32_t game_spark_next;  // first spark of the latest throw

// Name entry.
extern char game_name[4];       // initials being entered
extern int game_name_pos;       // 0..3
extern int game_cursor;         // grid item 0..28

// Loads a level set (path as given: relative paths are found beside the
// executable) and its best-times file; the fixed pictures and sounds on the
// first call. Resets to the title with level 1's tube. Failures are fatal.
// Without best_times no best-times file is opened or made (nothing is ever
// written) and every level has the default best time.
void game_load_level_set(const char* path, bool best_times = true);

// Starts level (an index into game_levels) at its run-up with every attempt
// left, as A on the title starts the first.
void game_start_level(int level);

// Exit handler and first step of a reload: closes the best-times file,
// prints "Free level set.", frees the levels.
void game_free_level_set();

// One update: runs the state machine and moves the craft and the view by
// frames periods (1 or more).
void game_update(const ControlFlags* flags, int frames);

// Paints the whole frame: tube, sparks, HUD and the state's screen.
void game_draw(SDL_Surface* surface);

// Throws 20 sparks from the bottom centre; direction -2..2 (sign: side).
void game_spawn_sparks(int direction);

// Reads best-times records from file into game_levels (game_level_count of
// them), as the load does: "level: %d" for each record tried, stopping at the
// first that is not whole; a record the game does not accept leaves its
// level's defaults.
void game_read_best_times(FILE* file);

// The best-times path for a level set path: the file name's extension (a "."
// after its first character) replaced by ".hi", or ".hi" appended. A new
// malloc block the caller frees; null when memory is short.
char* game_best_times_path(const char* level_set_path);

// Where a level set's best times are kept: game_best_times_path's name,
// beneath the player's own data folder when the level set is named relative
// to the game's folder and the platform has one (console_player_file; with
// make_folders its missing folders are made), else as it stands (beside a
// level set given by absolute path; relative to the working folder on the
// console). A new malloc block the caller frees; null when memory is short.
char* game_best_times_file(const char* level_set_path, bool make_folders);
