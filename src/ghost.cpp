#include "ghost.h"

#include "fatal.h"
#include "replay.h"
#include "screens.h"
#include "session.h"
#include "tunnel.h"
#include "video.h"

#include <sys/stat.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// ---- Where the ghost is ----------------------------------------------------

constexpr const char* SHEET = "data/ghost.png";
constexpr int FRAME = 32;  // side of a sheet frame, pixels; the craft's base centre is the frame's centre

// The tube's table (see tools/tunnel_table): a cell dx, dy from the centre
// lies at table depth DEPTH_SCALE / sqrt(dx^2 + dy^2), at angle
// atan2(-dx, -dy) in 256ths of a turn; the wall at table depth d is the view's
// depth plus d less DEPTH_BIAS, so the craft itself sits at DEPTH_BIAS.
constexpr int TABLE_CENTRE_X = TUNNEL_TABLE_WIDTH / 2;
constexpr int TABLE_CENTRE_Y = TUNNEL_TABLE_HEIGHT / 2;
constexpr std::int64_t DEPTH_SCALE = 9600;
constexpr std::int32_t DEPTH_BIAS = 32;
constexpr std::int32_t FARTHEST = 955;  // the table's deepest cell
constexpr std::int64_t CRAFT_RADIUS = DEPTH_SCALE / DEPTH_BIAS;  // 300 cells: the wall under the craft
// The craft rides between the two angles the rules test for holes (120 and
// 128 on from the rotation): its centre is midway.
constexpr std::uint32_t CRAFT_ANGLE = 124;
constexpr int ANGLES = 256;
constexpr int SINE_BITS = 14;
constexpr double PI = 3.14159265358979323846;
// The craft is a tile column wide (8 of 256 angle units: pi / 16 of the
// radius) and the frame a third wider than the craft drawn in it (24 of 32
// pixels): a frame's side is the radius times pi / 12, in 256ths.
constexpr std::int64_t SIZE_PER_RADIUS_256 = 67;
constexpr int TURN_ANGLES = ANGLES / GHOST_TURNS;  // angle units between two frames

// sin of an angle in 256ths of a turn, times 2^SINE_BITS.
const std::array<std::int32_t, ANGLES>& sines() {
    static const std::array<std::int32_t, ANGLES> table = [] {
        std::array<std::int32_t, ANGLES> t{};
        for (int a = 0; a < ANGLES; ++a) {
            t[a] = static_cast<std::int32_t>(std::lround(std::sin(a * 2 * PI / ANGLES) * (1 << SINE_BITS)));
        }
        return t;
    }();
    return table;
}

// ---- The ghost's ride ------------------------------------------------------

// Where the ghosts come from.
enum GhostSource {
    GHOST_NONE,       // no ghost (the default; --no-ghost, the handheld)
    GHOST_FILE,       // one replay, of one level, raced whenever that level is (--ghost FILE)
    GHOST_BEST_RUNS,  // each level's kept best run, when it has one
};
GhostSource source = GHOST_NONE;
std::string file_path;  // GHOST_FILE: the replay
Replay file_replay;
std::string best_run_set;     // GHOST_BEST_RUNS: the level set's path
std::set<int> warned_levels;  // best runs refused, one warning each

std::FILE* report;

// The split points of a level: its rings at every tenth, then its end.
struct Points {
    std::array<std::int32_t, GHOST_SPLITS> ring{};  // the last is the finish
    std::array<int, GHOST_SPLITS> time{};            // centiseconds; -1 until crossed
    int next = 0;                                    // the next point to cross
};

Points points_of(const LevelMap& map) {
    Points p;
    for (int i = 0; i < GHOST_SPLITS; ++i) {
        p.ring[i] = static_cast<std::int32_t>(static_cast<std::int64_t>(map.count) * (i + 1) / GHOST_SPLITS);
        p.time[i] = -1;
    }
    return p;
}

// After a pass of ride: the points its race has crossed take its race time.
// The finish's is the time the race stopped at, points passed on the way
// with it. Returns the first point crossed now, or -1.
int take_points(const Ride& ride, Points* p) {
    if (ride.clock == CLOCK_CLEAR || p->next >= GHOST_SPLITS) return -1;
    const int first = p->next;
    const bool finished = ride.clock == CLOCK_STOPPED;
    const std::int64_t ring = static_cast<std::int32_t>(ride_ring(ride));
    while (p->next < GHOST_SPLITS && (finished || (p->next < GHOST_SPLITS - 1 && ring >= p->ring[p->next]))) {
        p->time[p->next++] = ride_race_time(ride);
    }
    return p->next > first ? first : -1;
}

struct Ghost {
    bool racing = false;       // a ghost races beside the player's attempt
    Replay replay;             // its runs
    std::vector<Level> levels;  // its own copy of the level set: maps and its records
    LevelSet set{};
    Ride ride{};
    std::size_t run = 0;  // runs[run], of which done updates are stepped
    int done = 0;
    Points times;  // when the ghost crosses each point, found once
};
Ghost ghost;

// The player's attempt: its points, the split shown.
Points player_points;
int split_point = -1;             // the point whose split is shown, -1 for none
std::int64_t split_from = 0;      // the player's race frames when it was taken
GameState last_state = STATE_TITLE;
int last_level = -1;
bool attempt_seen = false;  // last_state and last_level hold a pass

// No attempt seen yet: the next pass of the player's ride begins one if it
// is at a run-up.
void fresh_start() {
    ghost.racing = false;
    split_point = -1;
    attempt_seen = false;
}

bool next_pass(ControlFlags* flags, int* frames) {
    if (ghost.run >= ghost.replay.runs.size()) return false;
    const ReplayRun& r = ghost.replay.runs[ghost.run];
    *flags = r.flags;
    *frames = r.frames;
    if (++ghost.done == r.count) {
        ++ghost.run;
        ghost.done = 0;
    }
    return true;
}

bool step_ghost() {
    ControlFlags flags;
    int frames;
    if (!next_pass(&flags, &frames)) return false;
    RideEvents dropped;  // the ghost's sounds, sparks and records are no one's
    ride_step(&ghost.ride, ghost.set, flags, frames, &dropped);
    return true;
}

bool in_race(GameState state) { return state == STATE_RACE || state == STATE_PAUSED; }

// The ghost at its level's start, then through its run-up to the start line.
void rewind_ghost() {
    ghost.run = 0;
    ghost.done = 0;
    ghost.ride = ride_title(ghost.set);
    RideEvents dropped;
    ride_start_level(&ghost.ride, ghost.set, ghost.replay.start - 1, &dropped);
    while (ghost.ride.state == STATE_RUNUP && step_ghost()) {
    }
}

// Why replay cannot race on set as the ghost of its level, or empty when it
// can; line is where the fault lies.
std::string misfit(const Replay& replay, const LevelSet& set, int* line) {
    *line = replay.start_line;
    if (replay.start == REPLAY_FROM_TITLE) return "a ghost starts at a level's run-up, not at the title";
    if (replay.start > set.count) {
        return "level " + std::to_string(replay.start) + " is past the level set's " + std::to_string(set.count) +
               " levels";
    }
    const ReplayLevel* entry = replay_level(replay, replay.start);
    if (!entry) return "level " + std::to_string(replay.start) + " is ridden but not listed";
    *line = entry->line;
    const Level& level = set.levels[replay.start - 1];
    const LevelMap* map = tunnel_load_level_map(level.map_path);
    if (replay_map_fingerprint(map->rings, map->count) != entry->map) {
        return "level " + std::to_string(entry->number) + "'s map \"" + level.map_path +
               "\" has changed since the ride was recorded";
    }
    return "";
}

// Sets the ghost to race replay (which fits set) and finds its times.
void take_ghost(const Replay& replay, const LevelSet& set) {
    ghost.replay = replay;
    const int index = replay.start - 1;
    ghost.levels.assign(set.levels, set.levels + set.count);
    for (Level& level : ghost.levels) {
        // The ghost's rules read its level's map and record alone.
        level.name = level.author = level.map_path = level.texture_path = nullptr;
        level.texture = nullptr;
    }
    Level& own = ghost.levels[static_cast<std::size_t>(index)];
    own.map = tunnel_load_level_map(set.levels[index].map_path);
    own.best_time = replay_level(replay, replay.start)->best_time;
    ghost.set = {ghost.levels.data(), set.count};

    // Its whole first race once, for the times of the split points.
    rewind_ghost();
    ghost.times = points_of(*own.map);
    take_points(ghost.ride, &ghost.times);
    while (in_race(ghost.ride.state) && step_ghost()) take_points(ghost.ride, &ghost.times);
    rewind_ghost();
    ghost.racing = true;
}

[[noreturn]] void refuse(const std::string& path, int line, const std::string& message) {
    fatal_in_file(path.c_str(), line, message.c_str());
}

// The ghost of level (0-based) for a new attempt, if there is one.
void find_ghost(int level, const LevelSet& set) {
    ghost.racing = false;
    if (source == GHOST_FILE) {
        if (file_replay.start == level + 1) take_ghost(file_replay, set);
        return;
    }
    if (source != GHOST_BEST_RUNS) return;
    const std::string path = session_best_run_path(best_run_set.c_str(), level + 1);
    struct stat about;
    if (stat(path.c_str(), &about) != 0) return;  // no best run kept
    Replay replay;
    ReplayError problem;
    int line = 0;
    std::string why;
    if (!replay_load(path.c_str(), &replay, &problem)) {
        line = problem.line;
        why = problem.message;
    } else if (replay.start != level + 1) {
        line = replay.start_line;
        why = "the best run of level " + std::to_string(level + 1) + " rides level " + std::to_string(replay.start);
    } else {
        why = misfit(replay, set, &line);
    }
    if (why.empty()) {
        take_ghost(replay, set);
    } else if (warned_levels.insert(level).second) {
        const std::string where = line > 0 ? path + ":" + std::to_string(line) : path;
        std::fprintf(stderr, "%s: %s (raced without a ghost)\n", where.c_str(), why.c_str());
    }
}

void print_time(char* text, std::size_t size, int t) { ride_format_time(text, size, t, '.'); }

// The difference as the HUD and the report show it: "-0.12", "+1.05", "0.00".
void format_difference(char* text, std::size_t size, int difference) {
    const unsigned magnitude = static_cast<unsigned>(difference < 0 ? -difference : difference);
    const char* sign = difference < 0 ? "-" : difference > 0 ? "+" : "";
    std::snprintf(text, size, "%s%u.%02u", sign, magnitude / 100, magnitude % 100);
}

void report_split(int point) {
    if (!report) return;
    char mine[RIDE_TIME_TEXT];
    char theirs[RIDE_TIME_TEXT];
    char difference[RIDE_TIME_TEXT];
    print_time(mine, sizeof mine, player_points.time[point]);
    print_time(theirs, sizeof theirs, ghost.times.time[point]);
    format_difference(difference, sizeof difference, player_points.time[point] - ghost.times.time[point]);
    if (point == GHOST_SPLITS - 1) {
        std::fprintf(report, "split at the finish: %s against %s: %s\n", mine, theirs, difference);
    } else {
        std::fprintf(report, "split at ring %d: %s against %s: %s\n", player_points.ring[point], mine, theirs,
                     difference);
    }
}

// ---- Drawing ---------------------------------------------------------------

// A sheet pixel as drawn: 0 clear, OPAQUE with a colour, or HALF with half of
// one (blended half and half with the tube).
constexpr std::uint32_t OPAQUE = 0x10000;
constexpr std::uint32_t HALF = 0x20000;
constexpr std::uint32_t COLOUR_BITS = 0xFFFF;
constexpr std::uint16_t HALF_MASK = 0xF7DE;  // RGB565 less each channel's lowest bit

std::vector<std::uint32_t> frames;  // GHOST_TURNS frames of FRAME x FRAME, row-major
bool pictures_loaded;

constexpr int NOTE_Y = 42;        // the "Ghost behind" note, under the split
constexpr int SPLIT_Y = 26;       // the split, under the best time
constexpr int HUD_RIGHT = -11;    // right-aligned as the best time is
constexpr int SPLIT_PAD = 2;      // pixels of the box round a split's text
constexpr SDL_Color AHEAD = {0, 150, 0, 0};
constexpr SDL_Color BEHIND = {190, 0, 0, 0};
constexpr SDL_Color LEVEL = {90, 90, 90, 0};

// The sheet's frames as draw_ghost reads them, loaded once.
void load_pictures() {
    if (pictures_loaded) return;
    SDL_Surface* sheet = video_load_image(SHEET, 0, 0);
    if (sheet->w != FRAME * GHOST_TURNS || sheet->h != FRAME) {
        const std::string why = std::string(SHEET) + ": the sheet is " + std::to_string(sheet->w) + "x" +
                                std::to_string(sheet->h) + " pixels, not " + std::to_string(FRAME * GHOST_TURNS) +
                                "x" + std::to_string(FRAME);
        fatal_message(0, why.c_str());
    }
    const Uint32 clear = SDL_MapRGB(sheet->format, 255, 0, 255);
    const Uint32 outline = SDL_MapRGB(sheet->format, 255, 255, 255);
    frames.assign(static_cast<std::size_t>(GHOST_TURNS) * FRAME * FRAME, 0);
    if (SDL_MUSTLOCK(sheet)) SDL_LockSurface(sheet);
    for (int y = 0; y < FRAME; ++y) {
        const std::uint16_t* row =
            reinterpret_cast<const std::uint16_t*>(static_cast<const std::uint8_t*>(sheet->pixels) + y * sheet->pitch);
        for (int x = 0; x < FRAME * GHOST_TURNS; ++x) {
            const std::uint32_t c = row[x];
            std::uint32_t& texel = frames[(static_cast<std::size_t>(x / FRAME) * FRAME + y) * FRAME + x % FRAME];
            if (c == clear) continue;
            texel = c == outline ? OPAQUE | c : HALF | ((c & HALF_MASK) >> 1);
        }
    }
    if (SDL_MUSTLOCK(sheet)) SDL_UnlockSurface(sheet);
    SDL_FreeSurface(sheet);
    pictures_loaded = true;
}

void draw_ghost(SDL_Surface* surface, const GhostPlace& place) {
    const int left = place.x - place.size / 2;
    const int top = place.y - place.size / 2;
    const int x0 = left < 0 ? 0 : left;
    const int y0 = top < 0 ? 0 : top;
    const int x1 = left + place.size > VIDEO_WIDTH ? VIDEO_WIDTH : left + place.size;
    const int y1 = top + place.size > VIDEO_HEIGHT ? VIDEO_HEIGHT : top + place.size;
    if (x0 >= x1 || y0 >= y1) return;
    const std::uint32_t* frame = frames.data() + static_cast<std::size_t>(place.frame) * FRAME * FRAME;
    // Sheet columns and rows in 16.16 fixed point, a step a screen pixel.
    const std::uint32_t step = (static_cast<std::uint32_t>(FRAME) << 16) / static_cast<std::uint32_t>(place.size);
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    for (int y = y0; y < y1; ++y) {
        const std::uint32_t* row = frame + (static_cast<std::uint32_t>(y - top) * step >> 16) * FRAME;
        std::uint16_t* out = reinterpret_cast<std::uint16_t*>(static_cast<std::uint8_t*>(surface->pixels) +
                                                              y * surface->pitch);
        std::uint32_t u = static_cast<std::uint32_t>(x0 - left) * step;
        for (int x = x0; x < x1; ++x, u += step) {
            const std::uint32_t texel = row[u >> 16];
            if (texel & OPAQUE) {
                out[x] = static_cast<std::uint16_t>(texel & COLOUR_BITS);
            } else if (texel & HALF) {
                out[x] = static_cast<std::uint16_t>(((out[x] & HALF_MASK) >> 1) + (texel & COLOUR_BITS));
            }
        }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
}

void draw_split(SDL_Surface* surface, int difference) {
    char text[RIDE_TIME_TEXT];
    format_difference(text, sizeof text, difference);
    const int w = static_cast<int>(std::strlen(text)) * screens_font->frame_w;
    const SDL_Color c = difference < 0 ? AHEAD : difference > 0 ? BEHIND : LEVEL;
    SDL_Rect box = {static_cast<Sint16>(VIDEO_WIDTH + HUD_RIGHT - w - SPLIT_PAD),
                    static_cast<Sint16>(SPLIT_Y - SPLIT_PAD), static_cast<Uint16>(w + 2 * SPLIT_PAD),
                    static_cast<Uint16>(screens_font->frame_h + 2 * SPLIT_PAD)};
    SDL_FillRect(surface, &box, SDL_MapRGB(surface->format, c.r, c.g, c.b));
    video_draw_text(screens_font, text, HUD_RIGHT, SPLIT_Y, surface);
}

}  // namespace

void ghost_use_file(const char* path) {
    ReplayError problem;
    if (!replay_load(path, &file_replay, &problem)) refuse(path, problem.line, problem.message);
    if (file_replay.start == REPLAY_FROM_TITLE) {
        refuse(path, file_replay.start_line, "a ghost starts at a level's run-up, not at the title");
    }
    source = GHOST_FILE;
    file_path = path;
    fresh_start();
}

void ghost_use_best_runs(const char* level_set) {
    source = GHOST_BEST_RUNS;
    best_run_set = level_set;
    fresh_start();
}

void ghost_check(const LevelSet& set, const Ride& start) {
    if (source != GHOST_FILE) return;
    int line = 0;
    const std::string why = misfit(file_replay, set, &line);
    if (!why.empty()) refuse(file_path, line, why);
    if (start.state == STATE_RUNUP && start.level + 1 != file_replay.start) {
        refuse(file_path, file_replay.start_line,
               "the ghost rides level " + std::to_string(file_replay.start) + ", not level " +
                   std::to_string(start.level + 1));
    }
}

void ghost_report(std::FILE* out) { report = out; }

void ghost_follow(const Ride& player, const LevelSet& set) {
    const bool new_attempt =
        player.state == STATE_RUNUP && (!attempt_seen || last_state != STATE_RUNUP || last_level != player.level);
    attempt_seen = true;
    last_state = player.state;
    last_level = player.level;
    if (new_attempt) {
        split_point = -1;
        find_ghost(player.level, set);
        if (ghost.racing) player_points = points_of(*set.levels[player.level].map);
    }
    if (!ghost.racing || player.level != ghost.replay.start - 1) return;
    if (player.clock != CLOCK_CLEAR) {
        while (in_race(ghost.ride.state) && ghost.ride.race_frames < player.race_frames && step_ghost()) {
        }
    }
    const int crossed = take_points(player, &player_points);
    if (crossed < 0) return;
    for (int point = crossed; point < player_points.next; ++point) {
        if (ghost.times.time[point] < 0) continue;  // the ghost never got there
        report_split(point);
        split_point = point;
        split_from = player.race_frames;
    }
}

const Ride* ghost_ride() { return ghost.racing ? &ghost.ride : nullptr; }

bool ghost_split_shown(const Ride& player, int* difference, bool* finish) {
    if (!ghost.racing || split_point < 0 || player.clock == CLOCK_CLEAR) return false;
    *finish = split_point == GHOST_SPLITS - 1;
    if (!*finish && player.race_frames - split_from >= GHOST_SPLIT_HOLD) return false;
    *difference = player_points.time[split_point] - ghost.times.time[split_point];
    return true;
}

bool ghost_place(const Ride& player, const Ride& ghost_ride, GhostPlace* place) {
    const std::int32_t ahead = static_cast<std::int32_t>(ghost_ride.depth - player.depth);
    if (ahead <= 0 || ahead > FARTHEST - DEPTH_BIAS) return false;
    const std::int64_t depth = ahead + DEPTH_BIAS;
    // Raised off the wall as far, at the craft's own depth, as its height
    // lifts the player's camera: closer to the centre in proportion deeper in.
    const std::int64_t wall = DEPTH_SCALE / depth;
    const std::int64_t radius = wall * (CRAFT_RADIUS - ghost_ride.height) / CRAFT_RADIUS;
    const std::uint32_t angle = (ghost_ride.rotation + CRAFT_ANGLE - player.rotation) & TUNNEL_ANGLE_MASK;
    const auto& sine = sines();
    const std::int64_t sin = sine[angle];
    const std::int64_t cos = sine[(angle + ANGLES / 4) & TUNNEL_ANGLE_MASK];
    place->x = static_cast<int>(TABLE_CENTRE_X - ((radius * sin) >> SINE_BITS) - player.x);
    place->y = static_cast<int>(TABLE_CENTRE_Y - ((radius * cos) >> SINE_BITS) - player.y);
    place->size = static_cast<int>(wall * SIZE_PER_RADIUS_256 >> 8);
    place->frame = static_cast<int>(((angle + TURN_ANGLES / 2) / TURN_ANGLES) % GHOST_TURNS);
    return place->size > 0;
}


void ghost_draw(SDL_Surface* surface, const Ride& player) {
    if (!ghost.racing || player.level != ghost.replay.start - 1) return;
    if (player.state != STATE_RUNUP && !in_race(player.state) && player.clock != CLOCK_STOPPED) return;
    load_pictures();
    if (in_race(ghost.ride.state) && player.clock != CLOCK_STOPPED) {
        GhostPlace place;
        if (ghost_place(player, ghost.ride, &place)) {
            draw_ghost(surface, place);
        } else if (player.state == STATE_RACE &&
                   static_cast<std::int32_t>(ghost.ride.depth - player.depth) < 0) {
            video_draw_text(screens_font, "Ghost behind", HUD_RIGHT, NOTE_Y, surface);
        }
    }
    int difference;
    bool finish;
    if (ghost_split_shown(player, &difference, &finish)) draw_split(surface, difference);
}
