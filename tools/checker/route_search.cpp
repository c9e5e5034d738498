#include "route_search.h"

#include "game.h"
#include "timer.h"
#include "video.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

namespace {

constexpr int FRAME_RATE = 37;          // the game's pacer rate
constexpr int MS_PER_CENTISECOND = 10;
constexpr int DEPTH_PER_RING = 8;
constexpr int DEPTH_SHIFT = 3;          // depth >> 3 is the ring
constexpr int MAX_SPEED = 80;
constexpr int MAX_STEER = 60;
constexpr int MAX_DEPTH_PER_UPDATE = MAX_SPEED >> 2;  // the view moves a quarter of the speed
constexpr int ROTATION_MASK = 255;      // only the low 8 bits of the rotation count

// A search that has not moved its furthest point for this many updates (over
// 5 seconds of racing: time enough to brake to a stop, turn the craft any way
// round and speed up again) has only stalled paths left.
constexpr int STALL_UPDATES = 200;

// The clock does not run in the run-up, so lingering there only turns the
// craft; any turn takes far fewer updates than this. Run-ups longer are
// dropped, or a craft standing before the start line would never end.
constexpr int RUNUP_UPDATES = 100;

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

// Everything game_update reads or writes for a level in play, apart from
// sparks and voices, which only show and sound.
struct Snapshot {
    GameState state;
    int countdown, retries, splash_frame, engine_voice;
    int speed, steer, height, vspeed;
    std::int32_t x, y;
    std::uint32_t depth, rotation;
    int timer_frame, timer_base, timer_stop_mark, timer_pause_mark;
};

Snapshot take() {
    return {game_state,   game_countdown, game_retries, game_splash_frame,  game_engine_voice,
            game_speed,   game_steer,     game_height,  game_vspeed,        game_view.x,
            game_view.y,  game_view.depth, game_view.rotation & ROTATION_MASK, timer_frame,
            timer_base,   timer_stop_mark, timer_pause_mark};
}

void restore(const Snapshot& s) {
    game_state = s.state;
    game_countdown = s.countdown;
    game_retries = s.retries;
    game_splash_frame = s.splash_frame;
    game_engine_voice = s.engine_voice;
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

// One update as the main loop runs it: the pacer's tick, then the game.
// Sparks only show: those thrown are put out at once, so the game's spark
// step finds none to move.
void step(ControlFlags flags) {
    const int frames = timer_tick();
    const std::int32_t thrown = game_spark_next;
    game_update(&flags, frames);
    if (game_spark_next != thrown) {
        for (Spark& spark : game_sparks) spark.life = 0;
    }
}

// Signed depth: the run-up's wrapped depth counts as before ring 0.
std::int64_t signed_depth(std::uint32_t depth) { return static_cast<std::int32_t>(depth); }

// Further along; at the same depth, the later start (less time on the clock).
bool ahead(const Snapshot& a, const Snapshot& b) {
    const std::int64_t da = signed_depth(a.depth), db = signed_depth(b.depth);
    if (da != db) return da > db;
    return a.timer_base > b.timer_base;
}

// States alike enough to share a cell of the search: depth, rotation, speed
// and steering each in the same pair of values, the same height and vertical
// speed. Only the one further along is kept of a cell: the beam would
// otherwise fill with near-copies of a few rides instead of holding many.
constexpr int CELL_SHIFT = 1;

struct Cell {
    std::uint32_t depth, rotation;
    int state, speed, steer, height, vspeed;
    bool operator==(const Cell& o) const {
        return depth == o.depth && rotation == o.rotation && state == o.state && speed == o.speed &&
               steer == o.steer && height == o.height && vspeed == o.vspeed;
    }
};

Cell cell_of(const Snapshot& s) {
    // The steering is offset to count from its lower limit, so that the
    // shift pairs values alike on both sides of 0.
    return {s.depth >> CELL_SHIFT, s.rotation >> CELL_SHIFT, static_cast<int>(s.state), s.speed >> CELL_SHIFT,
            (s.steer + MAX_STEER) >> CELL_SHIFT, s.height, s.vspeed};
}

std::uint64_t cell_hash(const Cell& c) {
    std::uint64_t h = 0;
    for (const int v : {static_cast<int>(c.depth), static_cast<int>(c.rotation), c.state, c.speed, c.steer,
                        c.height, c.vspeed}) {
        h = (h ^ static_cast<std::uint32_t>(v)) * 0x100000001b3ULL;  // FNV-style multiply, high bits folded down
        h ^= h >> 29;
    }
    return h;
}

// The controls a player can hold in one update: throttle up, none or down;
// steering left, none or right; jump or not. In the air the throttle and the
// jump do nothing, so only the steering branches there.
constexpr ControlFlags THROTTLES[] = {CTRL_UP, 0, CTRL_DOWN};
constexpr ControlFlags STEERINGS[] = {CTRL_LEFT, 0, CTRL_RIGHT};

std::vector<ControlFlags> controls_for(bool airborne) {
    std::vector<ControlFlags> all;
    for (const ControlFlags steering : STEERINGS) {
        if (airborne) {
            all.push_back(steering);
            continue;
        }
        for (const ControlFlags throttle : THROTTLES) {
            all.push_back(steering | throttle);
            all.push_back(steering | throttle | CTRL_ACTION);
        }
    }
    return all;
}

bool racing(GameState state) { return state == STATE_RUNUP || state == STATE_RACE; }
bool finished(GameState state) { return state == STATE_FINISHED || state == STATE_NAME_ENTRY; }

// Open-addressing set of the states reached in one update, one per cell.
class CellSet {
public:
    explicit CellSet(std::size_t capacity) {
        std::size_t size = 1;
        while (size < capacity * 2) size <<= 1;
        slots_.assign(size, -1);
        mask_ = size - 1;
    }

    void clear() {
        std::fill(slots_.begin(), slots_.end(), -1);
        states_.clear();
        cells_.clear();
    }

    void add(const Snapshot& s) {
        const Cell cell = cell_of(s);
        for (std::size_t i = cell_hash(cell) & mask_;; i = (i + 1) & mask_) {
            if (slots_[i] < 0) {
                slots_[i] = static_cast<int>(states_.size());
                states_.push_back(s);
                cells_.push_back(cell);
                return;
            }
            const auto held = static_cast<std::size_t>(slots_[i]);
            if (cells_[held] == cell) {
                if (ahead(s, states_[held])) states_[held] = s;
                return;
            }
        }
    }

    std::vector<Snapshot>& states() { return states_; }

private:
    std::vector<int> slots_;
    std::vector<Snapshot> states_;
    std::vector<Cell> cells_;  // cells_[i] is the cell of states_[i]
    std::size_t mask_;
};

// The least race time a state can still finish in: top speed from here on.
// The finish test sees the depth of the update before, hence one update more
// than the ride; a run-up starts the clock at most one top-speed move past
// the start line.
std::int64_t least_race_ms(const Snapshot& s, std::int64_t end_depth) {
    const auto updates_to = [](std::int64_t distance) {
        return std::max<std::int64_t>(0, (distance + MAX_DEPTH_PER_UPDATE - 1) / MAX_DEPTH_PER_UPDATE);
    };
    if (s.state == STATE_RUNUP) return updates_to(end_depth - (MAX_DEPTH_PER_UPDATE - 1)) * timer_period;
    const std::int64_t updates = 1 + updates_to(end_depth - signed_depth(s.depth));
    return (s.timer_frame + updates) * timer_period - s.timer_base;
}

constexpr int SPEED_BAND_SHIFT = 3;  // speeds 0-7, 8-15, ... 80 share a band
constexpr int SPEED_BANDS = (MAX_SPEED >> SPEED_BAND_SHIFT) + 1;

// Picks the states kept from one update to the next: an equal share for
// every band of speeds, the furthest along in each, then the furthest of the
// rest. A beam of only the furthest states would hold only fast ones, and a
// bend or a gap that needs a slower craft must be braked for well before it.
class BeamPicker {
public:
    explicit BeamPicker(std::size_t beam) : beam_(beam) {}

    void pick(std::vector<Snapshot>& states) {
        if (states.size() <= beam_) return;
        // The states grouped by band in the scratch array (a counting sort).
        std::size_t start[SPEED_BANDS + 1] = {};
        for (const Snapshot& s : states) ++start[band(s) + 1];
        for (int b = 0; b < SPEED_BANDS; ++b) start[b + 1] += start[b];
        scratch_.resize(states.size());
        std::size_t fill[SPEED_BANDS];
        std::copy(start, start + SPEED_BANDS, fill);
        for (const Snapshot& s : states) scratch_[fill[band(s)]++] = s;

        states.clear();
        const std::size_t share = beam_ / SPEED_BANDS;
        std::size_t rest = 0;  // the states past their band's share, moved to the front
        for (int b = 0; b < SPEED_BANDS; ++b) {
            const auto first = scratch_.begin() + static_cast<std::ptrdiff_t>(start[b]);
            const auto last = scratch_.begin() + static_cast<std::ptrdiff_t>(start[b + 1]);
            const auto cut = first + static_cast<std::ptrdiff_t>(std::min(share, start[b + 1] - start[b]));
            std::nth_element(first, cut, last, ahead);
            states.insert(states.end(), first, cut);
            const auto rest_end = std::copy(cut, last, scratch_.begin() + static_cast<std::ptrdiff_t>(rest));
            rest = static_cast<std::size_t>(rest_end - scratch_.begin());
        }
        const auto first = scratch_.begin();
        const auto cut = first + static_cast<std::ptrdiff_t>(std::min(beam_ - states.size(), rest));
        std::nth_element(first, cut, first + static_cast<std::ptrdiff_t>(rest), ahead);
        states.insert(states.end(), first, cut);
    }

private:
    static int band(const Snapshot& s) { return s.speed >> SPEED_BAND_SHIFT; }

    std::size_t beam_;
    std::vector<Snapshot> scratch_;
};

}  // namespace

void route_search_init() {
    // Headless: the textures are converted for a display, so a dummy one.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    video_init(0);
    timer_set_clock(frozen_ticks, no_delay);
    timer_init(FRAME_RATE);
    game_engine_sound = &silent_sample;
    game_bell_sound = &silent_sample;
    game_crash_sound = &silent_sample;
    game_sparks_sound = &silent_sample;
    game_jump_sound = &silent_sample;
}

RouteResult route_search(const char* map_path, const char* texture_path, int beam) {
    // A one-level set of this level, with no best time to beat.
    char name[] = "";
    Level level = {name, name, const_cast<char*>(map_path), const_cast<char*>(texture_path), INT_MAX, "zil"};
    game_levels = &level;
    game_level_count = 1;
    game_level = 0;
    game_state = STATE_TITLE;
    game_countdown = -1;

    // The level start, as the title screen's A button makes it.
    step(CTRL_ACTION);
    const Snapshot start = take();
    const int ring_count = game_view.map->count;
    const std::int64_t end_depth = static_cast<std::int64_t>(ring_count) * DEPTH_PER_RING;

    RouteResult result = {false, INT_MAX, ring_count, 0};
    std::int64_t furthest = signed_depth(start.depth);
    int stalled = 0;
    const std::size_t width = static_cast<std::size_t>(beam);
    const std::vector<ControlFlags> ground = controls_for(false);
    const std::vector<ControlFlags> air = controls_for(true);
    std::vector<Snapshot> current = {start};
    CellSet next(width * ground.size());
    BeamPicker picker(width);

    while (!current.empty() && stalled < STALL_UPDATES) {
        next.clear();
        for (const Snapshot& parent : current) {
            const bool airborne = parent.height != 0 || parent.vspeed != 0;
            for (const ControlFlags flags : airborne ? air : ground) {
                restore(parent);
                step(flags);
                if (finished(game_state)) {
                    result.finished = true;
                    result.best_centiseconds =
                        std::min(result.best_centiseconds, timer_elapsed() / MS_PER_CENTISECOND);
                } else if (racing(game_state)) {
                    next.add(take());
                }
            }
        }

        current.clear();
        const std::int64_t before = furthest;
        for (const Snapshot& s : next.states()) {
            furthest = std::max(furthest, signed_depth(s.depth));
            if (s.state == STATE_RUNUP && s.timer_frame - start.timer_frame > RUNUP_UPDATES) continue;
            // Nor can a state that would not beat the best time found.
            if (result.finished &&
                least_race_ms(s, end_depth) / MS_PER_CENTISECOND >= result.best_centiseconds) {
                continue;
            }
            current.push_back(s);
        }
        stalled = furthest > before ? 0 : stalled + 1;
        picker.pick(current);
    }

    game_levels = nullptr;
    game_level_count = 0;
    result.furthest_ring = static_cast<int>(std::max<std::int64_t>(0, furthest >> DEPTH_SHIFT));
    if (result.furthest_ring >= ring_count) result.furthest_ring = ring_count - 1;
    return result;
}
