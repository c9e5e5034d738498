#include "game.h"

#include "cache.h"
#include "console.h"
#include "levelset.h"
#include "timer.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <error.h>

Level* game_levels;
int game_level_count;
FILE* game_best_file;
Sprites* game_splash;
Sprites* game_throttler;
Sprites* game_font;
Sprites* game_numbers;
Sample* game_engine_sound;
Sample* game_bell_sound;
Sample* game_crash_sound;
Sample* game_sparks_sound;
Sample* game_jump_sound;

GameState game_state;
int game_level;
int game_retries;
int game_countdown;
int game_splash_frame = -1;
int game_speed;
int game_steer;
int game_height;
int game_vspeed;
int game_engine_voice = -1;
TunnelView game_view;
Spark game_sparks[GAME_SPARKS];
std::int32_t game_spark_next;

char game_name[4];
int game_name_pos;
int game_cursor;

namespace {

// ---- Level set and best times -------------------------------------------

constexpr const char* SOURCE = "src/game";
constexpr int LINE_FOPEN = 146;
constexpr int LINE_NO_LEVELS = 150;
constexpr int LINE_LEVELS_ALLOC = 153;
constexpr int LINE_BEST_PATH_ALLOC = 216;
constexpr int FIELDS = LEVELSET_FIELDS;
constexpr std::size_t FIRST_LEVEL_CAPACITY = 16;  // levels; the array doubles from here
// Where the loader stops when a field's copy fails.
constexpr int FIELD_COPY_LINE[FIELDS] = {172, 180, 188, 196};
constexpr char* Level::*FIELD_MEMBER[FIELDS] = {&Level::name, &Level::author, &Level::map_path,
                                                &Level::texture_path};

constexpr int DEFAULT_BEST_TIME = 599999;  // 99:59.99 in centiseconds
constexpr char DEFAULT_INITIALS[4] = "zil";
constexpr const char* BEST_TIMES_EXTENSION = ".hi";
constexpr int RECORD_TIME_BYTES = 4;       // big-endian centiseconds
constexpr int RECORD_INITIALS_BYTES = 4;   // three characters and a zero byte
constexpr int RECORD_BYTES = LEVELSET_RECORD_BYTES;
constexpr int INITIALS = LEVELSET_INITIALS;

// The fixed sheets' frames.
constexpr int SPLASH_W = 320, SPLASH_H = 64;  // one full-width banner
constexpr int GAUGE_W = 160, GAUGE_H = 50;    // the throttle gauge, empty above full
constexpr int FONT_W = 8, FONT_H = 8;         // glyphs from the space character
constexpr int DIGIT_W = 18, DIGIT_H = 20;     // "0" to "9", then ":" and ";"

// Not a system error: no errno text, whatever an earlier call left there.
[[noreturn]] void invalid_level_set(int line) {
    error_at_line(1, 0, SOURCE, line, "%s", "Invalid level set");
    std::abort();  // not reached: error_at_line exits with a non-zero status
}

[[noreturn]] void out_of_memory(int line) {
    SDL_Error(SDL_ENOMEM);
    error_at_line(1, errno, SOURCE, line, "%s", SDL_GetError());
    std::abort();  // not reached
}

void load_fixed_resources() {
    game_splash = video_load_sprites("data/splash.png", SPLASH_W, SPLASH_H, 0);
    game_throttler = video_load_sprites("data/throttler.png", GAUGE_W, GAUGE_H, 0);
    game_font = video_load_sprites("data/font.png", FONT_W, FONT_H, ' ');
    game_numbers = video_load_sprites("data/numbers.png", DIGIT_W, DIGIT_H, '0');
    game_engine_sound = audio_load_sample("data/engine.wav");
    game_bell_sound = audio_load_sample("data/bell.wav");
    game_crash_sound = audio_load_sample("data/crash.wav");
    game_sparks_sound = audio_load_sample("data/sparks.wav");
    game_jump_sound = audio_load_sample("data/jump.wav");
}

// Reads every level line into game_levels, one pass, and returns how many;
// stops the game at the first faulty line, after the fields before its
// missing separator were copied (a failed copy is reported first).
int read_levels(FILE* file) {
    LevelSetReader reader = levelset_reader(file);
    LevelSetLine line;
    std::size_t capacity = 0;
    int got;
    while ((got = levelset_next(&reader, &line)) > 0) {
        if (static_cast<std::size_t>(game_level_count) == capacity) {
            const std::size_t more = capacity == 0 ? FIRST_LEVEL_CAPACITY : 2 * capacity;
            if (more > static_cast<std::size_t>(INT_MAX)) out_of_memory(LINE_LEVELS_ALLOC);
            void* grown = std::realloc(game_levels, more * sizeof(Level));
            if (!grown) out_of_memory(LINE_LEVELS_ALLOC);
            game_levels = static_cast<Level*>(grown);
            std::memset(game_levels + capacity, 0, (more - capacity) * sizeof(Level));
            capacity = more;
        }
        Level& level = game_levels[game_level_count++];
        for (int i = 0; i < FIELDS; ++i) {
            if (i == line.missing_field) invalid_level_set(levelset_game_line(line));
            char* copy = cache_strdup(line.fields[i]);
            if (!copy) out_of_memory(FIELD_COPY_LINE[i]);
            level.*FIELD_MEMBER[i] = copy;
        }
        level.best_time = DEFAULT_BEST_TIME;
        std::memcpy(level.best_initials, DEFAULT_INITIALS, sizeof level.best_initials);
    }
    if (got < 0) error_at_line(1, errno, SOURCE, LINE_FOPEN, "%s", "fread");
    return game_level_count;
}

// Opens the best-times file for update, making it when it is missing. One
// that cannot be written is still read: its records show, new ones are kept
// in memory only.
void open_best_times(const char* level_set_path) {
    char* path = game_best_times_file(level_set_path, true);
    if (!path) out_of_memory(LINE_BEST_PATH_ALLOC);
    std::printf("Using high score file: %s\n", path);
    LevelSetOpen opened = levelset_open(path, "rb+", &game_best_file);
    if (opened == LEVELSET_OPEN_FAILED) opened = levelset_open(path, "wb+", &game_best_file);
    if (game_best_file) {
        game_read_best_times(game_best_file);
        std::rewind(game_best_file);
    } else if (opened == LEVELSET_NOT_REGULAR) {
        std::printf("Not a regular file: %s\n", path);
    } else if (FILE* read_only; levelset_open(path, "rb", &read_only) == LEVELSET_OPENED) {
        game_read_best_times(read_only);
        std::fclose(read_only);
    }
    std::free(path);
    if (!game_best_file) std::puts("Best times will not be saved!");
}

// ---- States and craft ---------------------------------------------------

constexpr int RETRIES = 5;
constexpr int MAX_SPEED = 80;
constexpr int MAX_STEER = 60;
constexpr int BRAKE_RATE = 2;        // speed lost per frame period with Down held
constexpr int GRAVITY = 2;           // vertical speed lost per frame period
constexpr int JUMP_SPEED = 32;       // vertical speed at take-off
constexpr int CEILING = 59;          // above this height the climb stops
constexpr int CRASHED_WAIT = 10;     // frame periods before a key is taken
constexpr int FINISHED_WAIT = 10;
constexpr int GAME_OVER_WAIT = 60;   // frame periods before the title returns

constexpr int SPLASH_NONE = -1;
constexpr int SPLASH_TITLE = 0;
constexpr int SPLASH_GAME_OVER = 1;
constexpr int SPLASH_FINISHED = 2;
constexpr int SPLASH_CRASHED = 3;
constexpr int SPLASH_PAUSED = 4;

constexpr int DEPTH_SHIFT = 3;               // depth >> 3 is the ring
constexpr std::uint32_t RIGHT_EDGE_ANGLE = 128;  // straight down on the screen
constexpr std::uint32_t LEFT_EDGE_ANGLE = 120;   // one tile column further round
constexpr int ANGLE_TO_TILE_SHIFT = 3;       // 8 angle units to a tile column

constexpr int VIEW_CENTRE_X = 80;            // window column with the steering centred
constexpr int VIEW_FLOOR_Y = 84;             // window row at rest on the wall

constexpr std::uint16_t FULL_VOLUME = 256;
constexpr std::uint16_t HALF_VOLUME = 128;
constexpr std::uint16_t ALMOST_SILENT = 1;   // 0 would leave the volume unchanged
constexpr std::uint32_t NATURAL_PITCH = 0x10000;
constexpr std::uint32_t ENGINE_IDLE_PITCH = 0xC000;  // 0.75 at rest, up to 1.75 at full speed
constexpr std::uint32_t UNCHANGED_PITCH = 0;
constexpr std::uint8_t LOOP = 1;
constexpr std::uint8_t ONCE = 0;

void set_up_level_view(int level) {
    tunnel_setup_view(&game_view, game_levels[level].map_path, game_levels[level].texture_path);
}

void stop_engine() {
    if (game_engine_voice < 0) return;
    audio_stop(game_engine_voice);
    game_engine_voice = -1;
}

void start_level(bool fresh_retries) {
    if (fresh_retries) game_retries = RETRIES;
    game_splash_frame = SPLASH_NONE;
    game_steer = 0;
    game_height = 0;
    game_vspeed = 0;
    game_speed = 0;
    game_state = STATE_RUNUP;
    set_up_level_view(game_level);
    timer_reset();
    // The engine runs on through crashes and from level to level.
    if (game_engine_voice < 0) {
        game_engine_voice = audio_play(game_engine_sound, FULL_VOLUME, ENGINE_IDLE_PITCH, LOOP);
    }
}

void return_to_title() {
    game_level = 0;
    game_splash_frame = SPLASH_TITLE;
    game_height = 0;
    game_speed = 0;
    game_steer = 0;
    game_state = STATE_TITLE;
    set_up_level_view(0);
}

void end_game() {
    game_splash_frame = SPLASH_GAME_OVER;
    game_countdown = GAME_OVER_WAIT;
    game_state = STATE_GAME_OVER;
    stop_engine();
}

int toward_zero(int value, int step) {
    if (value > 0) return value > step ? value - step : 0;
    if (value < 0) return value < -step ? value + step : 0;
    return 0;
}

void steer(ControlFlags flags, int frames) {
    if (flags & CTRL_RIGHT) {
        game_steer -= frames;
        if (game_steer < -MAX_STEER) game_steer = -MAX_STEER;
    } else if (game_steer < 0) {
        game_steer += frames;
        if (game_steer > 0) game_steer = 0;
    }
    if (flags & CTRL_LEFT) {
        game_steer += frames;
        if (game_steer > MAX_STEER) game_steer = MAX_STEER;
    } else if (game_steer > 0) {
        game_steer -= frames;
        if (game_steer < 0) game_steer = 0;
    }
}

// The height moves by the vertical speed once per update, unscaled; only
// gravity scales with the frame count.
void air_step(int frames) {
    game_vspeed -= GRAVITY * frames;
    game_height += game_vspeed;
    if (game_height < 0) {
        game_height = 0;
        game_vspeed = 0;
    } else if (game_height > CEILING) {
        game_vspeed = 0;
    }
}

void coast(int frames) {
    game_steer = toward_zero(game_steer, frames);
    if (game_speed > 0) game_speed = game_speed > frames ? game_speed - frames : 0;
    if (game_height != 0) air_step(frames);
}

void move_vertically_and_throttle(ControlFlags flags, int frames) {
    if (game_height != 0 || game_vspeed != 0) {
        air_step(frames);
        return;
    }
    if (flags & CTRL_UP) {
        game_speed += frames;
        if (game_speed > MAX_SPEED) game_speed = MAX_SPEED;
    }
    if (flags & CTRL_DOWN) {
        game_speed -= BRAKE_RATE * frames;
        if (game_speed < 0) game_speed = 0;
    }
    // The craft leaves the wall in the next update: the hole test below still
    // sees it on the wall.
    if (flags & CTRL_ACTION) {
        game_vspeed = JUMP_SPEED;
        audio_play(game_jump_sound, HALF_VOLUME, NATURAL_PITCH, ONCE);
    }
}

void start_line_test() {
    // The run-up ends when the craft has left the stretch before ring 0,
    // however far the last update carried it: a stall can move it past the
    // whole level in one update.
    if (game_view.depth >= TUNNEL_START_DEPTH) return;
    audio_play(game_bell_sound, HALF_VOLUME, NATURAL_PITCH, ONCE);
    timer_start();
    game_state = STATE_RACE;
    game_splash_frame = SPLASH_NONE;
}

void start_name_entry() {
    game_cursor = 0;
    game_name_pos = 0;
    std::memcpy(game_name, "___", sizeof game_name);
}

void finish() {
    audio_play(game_bell_sound, FULL_VOLUME, NATURAL_PITCH, ONCE);
    timer_stop();
    const int t = timer_elapsed() / 10;
    Level& level = game_levels[game_level];
    game_splash_frame = SPLASH_FINISHED;
    if (static_cast<unsigned>(t) < static_cast<unsigned>(level.best_time)) {
        level.best_time = t;
        start_name_entry();
        game_state = STATE_NAME_ENTRY;
    } else {
        game_state = STATE_FINISHED;
        game_countdown = FINISHED_WAIT;
        timer_stop();
    }
}

void crash() {
    timer_reset();
    audio_play(game_crash_sound, HALF_VOLUME, NATURAL_PITCH, ONCE);
    for (int direction = -2; direction <= 2; ++direction) game_spawn_sparks(direction);
    if (--game_retries > 0) {
        game_state = STATE_CRASHED;
        game_splash_frame = SPLASH_CRASHED;
        game_countdown = CRASHED_WAIT;
    } else {
        end_game();
    }
}

void finish_and_hole_test() {
    const std::uint32_t ring = game_view.depth >> DEPTH_SHIFT;
    if (ring >= static_cast<std::uint32_t>(game_view.map->count)) {
        finish();
        return;
    }
    if (game_height != 0) return;  // an airborne craft never touches a hole
    const std::uint32_t mask = game_view.map->rings[ring];
    const std::uint32_t right = ((game_view.rotation + RIGHT_EDGE_ANGLE) & 255) >> ANGLE_TO_TILE_SHIFT;
    const std::uint32_t left = ((game_view.rotation + LEFT_EDGE_ANGLE) & 255) >> ANGLE_TO_TILE_SHIFT;
    const bool right_floor = (mask >> right) & 1;
    const bool left_floor = (mask >> left) & 1;
    if (right_floor && left_floor) return;
    if (!right_floor && !left_floor) {
        crash();
        return;
    }
    // One edge over the hole: sparks fly away from the side still on the floor.
    audio_play(game_sparks_sound, FULL_VOLUME, NATURAL_PITCH, ONCE);
    game_spawn_sparks(left_floor ? 1 : -1);
}

void pause() {
    game_splash_frame = SPLASH_PAUSED;
    game_state = STATE_PAUSED;
    timer_pause(1);
    if (game_engine_voice >= 0) {
        audio_modify(game_engine_voice, game_engine_sound, ALMOST_SILENT, UNCHANGED_PITCH, LOOP);
    }
}

void resume() {
    timer_pause(0);
    game_state = STATE_RACE;
    game_splash_frame = SPLASH_NONE;
}

// ---- Best-time name entry ---------------------------------------------------

constexpr int GRID_COLUMNS = 8;
constexpr int ITEM_SPACE = 26;
constexpr int ITEM_DEL = 27;
constexpr int ITEM_END = 28;
constexpr int MOVE_REPEAT = 4;     // frame periods between moves of a held direction
constexpr int IDLE_REPEAT = 2;     // frame periods before a new direction is looked at
constexpr int CHOICE_PAUSE = 10;   // frame periods the cursor rests after A or B
constexpr char UNCHOSEN = '_';

char item_character(int item) { return item < ITEM_SPACE ? static_cast<char>('A' + item) : ' '; }

void move_cursor(ControlFlags flags) {
    if (flags & CTRL_LEFT) {
        game_cursor += game_cursor % GRID_COLUMNS == 0 ? GRID_COLUMNS - 1 : -1;
    } else if (flags & CTRL_RIGHT) {
        game_cursor += game_cursor % GRID_COLUMNS == GRID_COLUMNS - 1 ? -(GRID_COLUMNS - 1) : 1;
    } else if (flags & CTRL_UP) {
        game_cursor += game_cursor >= GRID_COLUMNS ? -GRID_COLUMNS : 3 * GRID_COLUMNS;
    } else if (flags & CTRL_DOWN) {
        game_cursor += game_cursor < ITEM_SPACE ? GRID_COLUMNS : -3 * GRID_COLUMNS;
    } else {
        game_countdown = IDLE_REPEAT;
        return;
    }
    game_countdown = MOVE_REPEAT;
}

// t in centiseconds as minutes, seconds and hundredths; separator ';' for
// the numbers sheet, which has no full stop. Read unsigned, as the finish
// compares times.
void format_time(char* text, std::size_t size, int t, char separator) {
    const unsigned centiseconds = static_cast<unsigned>(t);
    const unsigned seconds = centiseconds / 100;
    std::snprintf(text, size, "%u:%.2u%c%.2u", seconds / 60, seconds % 60, separator, centiseconds % 100);
}

constexpr std::size_t TIME_TEXT = 16;  // "4294967295" centiseconds is "715827:52.95"

void write_best_time(int t) {
    if (!game_best_file) return;
    const unsigned char time[RECORD_TIME_BYTES] = {
        static_cast<unsigned char>(static_cast<std::uint32_t>(t) >> 24),
        static_cast<unsigned char>(static_cast<std::uint32_t>(t) >> 16),
        static_cast<unsigned char>(static_cast<std::uint32_t>(t) >> 8), static_cast<unsigned char>(t)};
    // A record that cannot be written still lives in memory for this run.
    const bool saved =
        std::fseek(game_best_file, static_cast<long>(game_level) * RECORD_BYTES, SEEK_SET) == 0 &&
        std::fwrite(time, 1, sizeof time, game_best_file) == sizeof time &&
        std::fwrite(game_name, 1, RECORD_INITIALS_BYTES, game_best_file) == RECORD_INITIALS_BYTES &&
        std::fflush(game_best_file) == 0;
    if (!saved) std::fprintf(stderr, "Best time not saved: %s\n", std::strerror(errno));
}

void finish_name_entry() {
    game_name[INITIALS] = '\0';
    const int t = timer_elapsed() / 10;
    char text[TIME_TEXT];
    format_time(text, sizeof text, t, '.');
    std::printf("New best time %s by %s\n", text, game_name);
    Level& level = game_levels[game_level];
    level.best_time = t;
    std::memcpy(level.best_initials, game_name, INITIALS);
    write_best_time(t);
    game_splash_frame = SPLASH_FINISHED;
    game_state = STATE_FINISHED;
    game_countdown = FINISHED_WAIT;
    timer_stop();
}

void name_entry_step(ControlFlags flags) {
    if (game_countdown <= 0) {
        move_cursor(flags);
        if (game_cursor > ITEM_END) game_cursor = ITEM_END;
        // The position being chosen shows what A or B would enter.
        game_name[game_name_pos] = item_character(game_cursor);
    }
    if (!(flags & CTRL_ACTION)) return;
    if (game_cursor == ITEM_DEL) {
        game_name[game_name_pos] = UNCHOSEN;
        if (game_name_pos > 0) game_name[--game_name_pos] = UNCHOSEN;
        game_countdown = CHOICE_PAUSE;
    } else if (game_cursor == ITEM_END) {
        game_countdown = CHOICE_PAUSE;
        while (game_name_pos < INITIALS) game_name[game_name_pos++] = ' ';
        finish_name_entry();
    } else {
        game_name[game_name_pos++] = item_character(game_cursor);
        game_countdown = CHOICE_PAUSE;
        if (game_name_pos == INITIALS) finish_name_entry();
    }
}

// Floor of value / 4 (towards minus infinity, as the rotation needs).
int floor_quarter(int value) { return value >= 0 ? value / 4 : -((3 - value) / 4); }

void view_step(int frames) {
    game_view.x = VIEW_CENTRE_X - game_steer;
    game_view.y = (game_speed >> 2) - game_height + VIEW_FLOOR_Y;
    game_view.depth += static_cast<std::uint32_t>(game_speed * frames) >> 2;
    game_view.rotation -= static_cast<std::uint32_t>(floor_quarter(game_steer * frames));
    if (game_engine_voice >= 0) {
        const std::uint32_t pitch =
            ENGINE_IDLE_PITCH + static_cast<std::uint32_t>(game_speed) * 65536 / MAX_SPEED;
        audio_modify(game_engine_voice, game_engine_sound, FULL_VOLUME, pitch, LOOP);
    }
    sparks_update(game_sparks, GAME_SPARKS, frames);
}

// ---- HUD and screens ------------------------------------------------------

constexpr int HUD_MARGIN = 10;         // left edge of the texts
constexpr int HUD_RIGHT = -11;         // right-aligned texts end 11 pixels from the edge
constexpr int HUD_TOP = 10;            // race time, best time, level line
constexpr int HUD_SECOND_LINE = 26;    // author and initials
constexpr int SPLASH_Y = 56;
constexpr int RETRIES_Y = 198;
constexpr int PROMPT_Y = 214;
constexpr int GAUGE_X = 157;
constexpr int GAUGE_Y = 187;
constexpr int SCREEN_MIDDLE = 160;
constexpr int NAME_ENTRY_Y = 120;      // the name and the grid are laid out below this
constexpr Uint32 BLINK_ON = 0xFFFFFFFF;  // every bit set: white
constexpr Uint32 BLINK_OFF = 0;

// Formatted lines hold whole fields: a level set line has at most 241
// characters before its end, so no field is longer. Text running past the
// screen's right edge is clipped by the blits.
constexpr std::size_t FIELD_CHARS = LEVELSET_LONGEST_LINE;
constexpr std::size_t LEVEL_TEXT = sizeof "Level -2147483648: " + FIELD_CHARS;
constexpr std::size_t AUTHOR_TEXT = sizeof "by " + FIELD_CHARS;
constexpr std::size_t RETRIES_TEXT = sizeof "Retries left: -2147483648\n";

SDL_Rect rect(int x, int y, int w, int h) {
    return SDL_Rect{static_cast<Sint16>(x), static_cast<Sint16>(y), static_cast<Uint16>(w),
                    static_cast<Uint16>(h)};
}

// The sheet holds the empty gauge (frame 0) above the full one (frame 1): the
// full picture fills the gauge from the left, two columns per unit of speed.
void draw_gauge(SDL_Surface* surface) {
    const int w = 2 * game_speed;
    if (w > 1) {
        SDL_Rect from = rect(0, 0, w, GAUGE_H);
        SDL_Rect to = rect(GAUGE_X, GAUGE_Y, 0, 0);
        SDL_BlitSurface(game_throttler->frames[1], &from, surface, &to);
    }
    if (w <= GAUGE_W - 1) {
        SDL_Rect from = rect(w, 0, GAUGE_W - w, GAUGE_H);
        SDL_Rect to = rect(GAUGE_X + w, GAUGE_Y, 0, 0);
        SDL_BlitSurface(game_throttler->frames[0], &from, surface, &to);
    }
}

void draw_level_lines(SDL_Surface* surface) {
    const Level& level = game_levels[game_level];
    char best[TIME_TEXT];
    format_time(best, sizeof best, level.best_time, '.');
    video_draw_text(game_font, best, HUD_RIGHT, HUD_TOP, surface);
    if (game_state != STATE_RUNUP) return;
    video_draw_text(game_font, level.best_initials, HUD_RIGHT, HUD_SECOND_LINE, surface);
    char text[LEVEL_TEXT > AUTHOR_TEXT ? LEVEL_TEXT : AUTHOR_TEXT];
    std::snprintf(text, sizeof text, "Level %d: %s", game_level + 1, level.name);
    video_draw_text(game_font, text, HUD_MARGIN, HUD_TOP, surface);
    std::snprintf(text, sizeof text, "by %s", level.author);
    video_draw_text(game_font, text, HUD_MARGIN, HUD_SECOND_LINE, surface);
}

void fill_box(SDL_Surface* surface, int x, int y, int w, int h, Uint32 colour) {
    SDL_Rect box = rect(x, y, w, h);
    SDL_FillRect(surface, &box, colour);
}

// The initials over the letter grid; the highlight boxes blink with the
// countdown, which the entry keeps resetting.
void draw_name_entry(SDL_Surface* surface) {
    const int fw = game_font->frame_w;
    const int fh = game_font->frame_h;
    const Uint32 blink = game_countdown % 2 == 0 ? BLINK_ON : BLINK_OFF;

    const int x0 = SCREEN_MIDDLE - (INITIALS * fw) / 2;
    fill_box(surface, x0 + game_name_pos * fw - 2, 2 * fh + NAME_ENTRY_Y - 2, fw + 3, fh + 3, blink);
    video_draw_text(game_font, game_name, x0, 2 * fh + NAME_ENTRY_Y, surface);

    const int left = SCREEN_MIDDLE - GRID_COLUMNS * fw;
    const int top = 4 * fh + NAME_ENTRY_Y;
    for (int item = 0; item <= ITEM_SPACE; ++item) {
        const int x = left + 2 * fw * (item % GRID_COLUMNS);
        const int y = top + 2 * fh * (item / GRID_COLUMNS);
        if (item == game_cursor) fill_box(surface, x - 2, y - 2, fw + 3, fh + 3, blink);
        if (item < ITEM_SPACE) video_draw_sprite(game_font, item_character(item), x, y, surface);
    }
    const struct {
        int item;
        const char* text;
        int x;
    } words[] = {{ITEM_DEL, "Del", left + 8 * fw}, {ITEM_END, "End", left + 12 * fw}};
    const int y = top + 6 * fh;
    for (const auto& word : words) {
        if (game_cursor == word.item) fill_box(surface, word.x - 2, y - 2, 3 * fw + 3, fh + 3, blink);
        video_draw_text(game_font, word.text, word.x, y, surface);
    }
}

// ---- Sparks -------------------------------------------------------------

constexpr int SPARKS_PER_THROW = 20;
constexpr int RAND_LIMIT = 2147483647;    // largest value of the C library's rand
constexpr int SIDE_SPEED = 1280;          // 8.8: 5 pixels a frame period
constexpr int RISE_SPEED = 1280;          // 8.8: at most 5 pixels a frame period upwards
constexpr int RISE_DIVISOR = RAND_LIMIT / RISE_SPEED;
constexpr std::int32_t SPARK_START_X = 160 << 8;  // middle of the screen, 24.8
constexpr std::int32_t SPARK_START_Y = 240 << 8;  // just below the last row
constexpr int SPARK_MIN_LIFE = 10;

}  // namespace

// ---- Level set ----------------------------------------------------------

void game_read_best_times(FILE* file) {
    for (int number = 1; number <= game_level_count; ++number) {
        std::printf("level: %d\n", number);
        unsigned char record[LEVELSET_RECORD_BYTES];
        if (std::fread(record, 1, sizeof record, file) != sizeof record) break;
        std::uint32_t t = 0;
        if (levelset_judge_record(record, &t) != LEVELSET_RECORD_ACCEPTED) continue;
        Level& level = game_levels[number - 1];
        level.best_time = static_cast<int>(t);
        std::memcpy(level.best_initials, record + RECORD_TIME_BYTES, INITIALS);
    }
}

char* game_best_times_path(const char* level_set_path) {
    const std::size_t length = std::strlen(level_set_path);
    const std::size_t extension = std::strlen(BEST_TIMES_EXTENSION);
    char* path = static_cast<char*>(std::calloc(length + extension + 1, 1));
    if (!path) return nullptr;
    std::memcpy(path, level_set_path, length);
    std::memcpy(path + length, BEST_TIMES_EXTENSION, extension);
    // Only a dot in the file name itself starts an extension: a dotted folder
    // ("lv.d/set") keeps its name, and a name's leading dot (".set", a hidden
    // file) is not an extension. A level set already named ".hi" keeps it and
    // gets another: its best times must never overwrite the set itself.
    const char* slash = std::strrchr(level_set_path, '/');
    const std::size_t name_start = slash ? static_cast<std::size_t>(slash - level_set_path) + 1 : 0;
    for (std::size_t i = length; i > name_start + 1;) {
        --i;
        if (path[i] == '.') {
            if (std::strcmp(level_set_path + i, BEST_TIMES_EXTENSION) != 0) {
                std::memcpy(path + i, BEST_TIMES_EXTENSION, extension + 1);
            }
            break;
        }
    }
    return path;
}

char* game_best_times_file(const char* level_set_path, bool make_folders) {
    char* name = game_best_times_path(level_set_path);
    if (!name || level_set_path[0] == '/') return name;
    char* own = console_player_file(name, make_folders);
    if (!own) return name;
    std::free(name);
    return own;
}

void game_load_level_set(const char* path, bool best_times) {
    if (game_levels) {
        game_free_level_set();
    } else {
        load_fixed_resources();
        std::atexit(game_free_level_set);
    }
    std::printf("Loading level set: %s\n", path);
    FILE* file = nullptr;
    switch (levelset_open(data_path(path), "rb", &file)) {
    case LEVELSET_OPENED: break;
    case LEVELSET_NOT_REGULAR: error_at_line(1, 0, SOURCE, LINE_FOPEN, "%s", "fopen: not a regular file"); break;
    case LEVELSET_OPEN_FAILED: error_at_line(1, errno, SOURCE, LINE_FOPEN, "%s", "fopen"); break;
    }
    read_levels(file);
    std::fclose(file);
    if (game_level_count == 0) invalid_level_set(LINE_NO_LEVELS);

    if (game_best_file) {
        std::fclose(game_best_file);
        game_best_file = nullptr;
    }
    if (best_times) open_best_times(path);

    game_state = STATE_TITLE;
    game_level = 0;
    game_splash_frame = SPLASH_TITLE;
    game_height = 0;
    game_speed = 0;
    game_steer = 0;
    set_up_level_view(0);
}

void game_free_level_set() {
    if (game_best_file) {
        std::fclose(game_best_file);
        game_best_file = nullptr;
    }
    std::puts("Free level set.");
    for (int i = 0; i < game_level_count; ++i) {
        for (char* Level::*field : FIELD_MEMBER) std::free(game_levels[i].*field);
    }
    std::free(game_levels);
    game_level_count = 0;
    game_levels = nullptr;
}

void game_start_level(int level) {
    game_level = level;
    start_level(true);
}

// ---- Update -------------------------------------------------------------

void game_update(const ControlFlags* flags, int frames) {
    const ControlFlags f = *flags;
    game_countdown -= frames;
    if (game_countdown < 0) game_countdown = -1;

    switch (game_state) {
    case STATE_TITLE:
        if (f & CTRL_ACTION) start_level(true);
        break;
    case STATE_RUNUP:
        steer(f, frames);
        move_vertically_and_throttle(f, frames);
        start_line_test();
        break;
    case STATE_RACE:
        if (f & CTRL_PAUSE) {
            pause();
            break;
        }
        steer(f, frames);
        move_vertically_and_throttle(f, frames);
        finish_and_hole_test();
        break;
    case STATE_PAUSED:
        if (f & CTRL_PAUSE) resume();
        break;
    case STATE_FINISHED:
        coast(frames);
        if (game_countdown < 0 && (f & CTRL_ACTION)) {
            if (++game_level < game_level_count) {
                start_level(true);
            } else {
                game_level = 0;
                end_game();
            }
        }
        break;
    case STATE_NAME_ENTRY:
        coast(frames);
        name_entry_step(f);
        break;
    case STATE_CRASHED:
        coast(frames);
        if (game_countdown < 0 && (f & CTRL_ACTION)) start_level(false);
        break;
    case STATE_GAME_OVER:
        coast(frames);
        if (game_countdown < 0) return_to_title();
        break;
    default:
        // A state number the game does not know: back to the title.
        return_to_title();
        break;
    }

    if (game_state != STATE_PAUSED) view_step(frames);
}

// ---- Drawing ------------------------------------------------------------

void game_draw(SDL_Surface* surface) {
    tunnel_render(game_view.x, game_view.y, game_view.depth, game_view.rotation, game_view.map->rings,
                  game_view.map->count, game_view.texture, surface);
    sparks_draw(game_sparks, GAME_SPARKS, surface);

    if (game_state != STATE_TITLE) draw_gauge(surface);
    const int elapsed = timer_elapsed();
    if (elapsed != 0) {
        char text[TIME_TEXT];
        format_time(text, sizeof text, elapsed / 10, ';');
        video_draw_text(game_numbers, text, HUD_MARGIN, HUD_TOP, surface);
    }
    if (game_state == STATE_RUNUP || game_state == STATE_RACE || game_state == STATE_FINISHED) {
        draw_level_lines(surface);
    }
    if (game_splash_frame != SPLASH_NONE) {
        video_draw_sprite(game_splash, game_splash_frame, VIDEO_CENTRE, SPLASH_Y, surface);
    }
    if (game_state == STATE_RUNUP || game_state == STATE_CRASHED) {
        char text[RETRIES_TEXT];
        std::snprintf(text, sizeof text, "Retries left: %d\n", game_retries);
        video_draw_text(game_font, text, HUD_MARGIN, RETRIES_Y, surface);
    }
    switch (game_state) {
    case STATE_FINISHED:
    case STATE_CRASHED:
        video_draw_text(game_font, "Press [A] or [B] to continue", HUD_MARGIN, PROMPT_Y, surface);
        break;
    case STATE_TITLE:
        video_draw_text(game_font, "Press [A] or [B] to start", HUD_MARGIN, PROMPT_Y, surface);
        break;
    case STATE_NAME_ENTRY:
        video_draw_text(game_font, "New best time!", HUD_MARGIN, PROMPT_Y, surface);
        draw_name_entry(surface);
        break;
    default:
        break;
    }
}

// ---- Sparks -------------------------------------------------------------

void game_spawn_sparks(int direction) {
    game_spark_next += SPARKS_PER_THROW;
    if (game_spark_next > GAME_SPARKS - 1) game_spark_next = 0;
    const int n = game_spark_next;

    int lo = -2 * SIDE_SPEED;
    int hi = 2 * SIDE_SPEED;
    if (direction > 0) {
        lo = -SIDE_SPEED * direction;
        hi = 2 * SIDE_SPEED * direction;
    } else if (direction < 0) {
        lo = 2 * SIDE_SPEED * direction;
        hi = -SIDE_SPEED * direction;
    }
    const int width = hi - lo;
    const int divisor = RAND_LIMIT / width;

    for (int i = n; i < n + SPARKS_PER_THROW; ++i) {
        // Rejection keeps both draws uniform over their ranges.
        int f;
        do f = std::rand() / divisor; while (f >= width);
        int g;
        do g = std::rand() / RISE_DIVISOR; while (g == RISE_SPEED);
        const int vx = lo + f;
        Spark& s = game_sparks[i];
        s.x = SPARK_START_X + vx;
        s.y = SPARK_START_Y;
        s.vx = static_cast<std::int16_t>(vx);
        s.vy = static_cast<std::int16_t>(g - RISE_SPEED);
        s.life = i % 8 + SPARK_MIN_LIFE;
    }
}
