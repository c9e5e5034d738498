#include "route_search.h"

#include "replay.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

namespace {

constexpr int MS_PER_CENTISECOND = 10;
constexpr int PERIOD_MS = RIDE_PERIOD_MS;  // every update of a ride is on time
constexpr int MAX_DEPTH_PER_UPDATE = RIDE_MAX_SPEED >> 2;  // the view moves a quarter of the speed

// A search that has not moved its furthest point for this many updates (over
// 5 seconds of racing: time enough to brake to a stop, turn the craft any way
// round and speed up again) has only stalled paths left.
constexpr int STALL_UPDATES = 200;

// The clock does not run in the run-up, so lingering there only turns the
// craft; any turn takes far fewer updates than this. Run-ups longer are
// dropped, or a craft standing before the start line would never end.
constexpr int RUNUP_UPDATES = 100;

// A state of the search: the ride, and how it was reached from the states
// of the update before.
struct Node {
    Ride s;
    std::uint32_t from;    // index of the parent among the states of the update before
    ControlFlags control;  // held from the parent to here
};

// When the race clock started, in frame periods before now: the states of
// one update are all at the same update, so a later start is less time on
// the clock; a clock not started yet (the run-up) counts as the earliest.
std::int64_t clock_start(const Ride& s) { return s.clock == CLOCK_CLEAR ? INT64_MIN : -s.race_frames; }

// Further along; at the same depth, the later start (less time on the clock).
bool ahead(const Ride& a, const Ride& b) {
    const std::int64_t da = route_depth(a.depth), db = route_depth(b.depth);
    if (da != db) return da > db;
    return clock_start(a) > clock_start(b);
}

bool node_ahead(const Node& a, const Node& b) { return ahead(a.s, b.s); }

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

Cell cell_of(const Ride& s) {
    // The steering is offset to count from its lower limit, so that the
    // shift pairs values alike on both sides of 0.
    return {s.depth >> CELL_SHIFT, s.rotation >> CELL_SHIFT, static_cast<int>(s.state), s.speed >> CELL_SHIFT,
            (s.steer + RIDE_MAX_STEER) >> CELL_SHIFT, s.height, s.vspeed};
}

// The fields in pairs, each pair multiplied by a constant of its own: the
// products do not wait on one another, where a chain of seven
// multiplications took a third of the whole search's time. The high bits
// are folded down, as the slot is taken from the low ones. (The order the
// states are kept in is the order they were added, whatever the hash.)
std::uint64_t cell_hash(const Cell& c) {
    const auto pair = [](auto high, auto low) {
        return std::uint64_t{static_cast<std::uint32_t>(high)} << 32 | static_cast<std::uint32_t>(low);
    };
    std::uint64_t h = pair(c.depth, c.rotation) * 0x9e3779b97f4a7c15ULL ^ pair(c.speed, c.steer) * 0xc2b2ae3d27d4eb4fULL ^
                      pair(c.height, c.vspeed) * 0x165667b19e3779f9ULL ^ static_cast<std::uint32_t>(c.state);
    h ^= h >> 32;
    h *= 0xd6e8feb86659fd93ULL;
    return h ^ h >> 29;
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

// Open-addressing set of the states reached in one update, one per cell.
class CellSet {
public:
    // Makes room for capacity states, emptying the set. The table is no
    // larger than that needs: its slots are read at random, so a table that
    // fits the processor's cache is much the quicker.
    void resize(std::size_t capacity) {
        std::size_t size = 1;
        while (size < capacity * 2) size <<= 1;
        slots_.assign(size, -1);
        mask_ = size - 1;
        used_.clear();
        states_.clear();
        cells_.clear();
    }

    // Empties the set, in time for the states it held rather than its size.
    void clear() {
        for (const std::size_t slot : used_) slots_[slot] = -1;
        used_.clear();
        states_.clear();
        cells_.clear();
    }

    void add(const Node& node) {
        const Cell cell = cell_of(node.s);
        for (std::size_t i = cell_hash(cell) & mask_;; i = (i + 1) & mask_) {
            if (slots_[i] < 0) {
                slots_[i] = static_cast<int>(states_.size());
                used_.push_back(i);
                states_.push_back(node);
                cells_.push_back(cell);
                return;
            }
            const auto held = static_cast<std::size_t>(slots_[i]);
            if (cells_[held] == cell) {
                if (ahead(node.s, states_[held].s)) states_[held] = node;
                return;
            }
        }
    }

    std::vector<Node>& states() { return states_; }

private:
    std::vector<int> slots_;
    std::vector<std::size_t> used_;  // the slots filled
    std::vector<Node> states_;
    std::vector<Cell> cells_;  // cells_[i] is the cell of states_[i]
    std::size_t mask_ = 0;
};

// The least race time a state can still finish in: top speed from here on.
// The finish test sees the depth of the update before, hence one update more
// than the ride; a run-up starts the clock at most one top-speed move past
// the start line.
std::int64_t least_race_ms(const Ride& s, std::int64_t end_depth) {
    const auto updates_to = [](std::int64_t distance) {
        return std::max<std::int64_t>(0, (distance + MAX_DEPTH_PER_UPDATE - 1) / MAX_DEPTH_PER_UPDATE);
    };
    if (s.state == STATE_RUNUP) return updates_to(end_depth - (MAX_DEPTH_PER_UPDATE - 1)) * PERIOD_MS;
    const std::int64_t updates = 1 + updates_to(end_depth - route_depth(s.depth));
    return (s.race_frames + updates) * PERIOD_MS;
}

constexpr int SPEED_BAND_SHIFT = 3;  // speeds 0-7, 8-15, ... 80 share a band
constexpr int SPEED_BANDS = (RIDE_MAX_SPEED >> SPEED_BAND_SHIFT) + 1;

// Picks the states kept from one update to the next: an equal share for
// every band of speeds, the furthest along in each, then the furthest of the
// rest. A beam of only the furthest states would hold only fast ones, and a
// bend or a gap that needs a slower craft must be braked for well before it.
class BeamPicker {
public:
    // Keeps at most beam of the states.
    void pick(std::vector<Node>& states, std::size_t beam) {
        if (states.size() <= beam) return;
        // The states grouped by band in the scratch array (a counting sort).
        std::size_t start[SPEED_BANDS + 1] = {};
        for (const Node& n : states) ++start[band(n) + 1];
        for (int b = 0; b < SPEED_BANDS; ++b) start[b + 1] += start[b];
        scratch_.resize(states.size());
        std::size_t fill[SPEED_BANDS];
        std::copy(start, start + SPEED_BANDS, fill);
        for (const Node& n : states) scratch_[fill[band(n)]++] = n;

        states.clear();
        const std::size_t share = beam / SPEED_BANDS;
        std::size_t rest = 0;  // the states past their band's share, moved to the front
        for (int b = 0; b < SPEED_BANDS; ++b) {
            const auto first = scratch_.begin() + static_cast<std::ptrdiff_t>(start[b]);
            const auto last = scratch_.begin() + static_cast<std::ptrdiff_t>(start[b + 1]);
            const auto cut = first + static_cast<std::ptrdiff_t>(std::min(share, start[b + 1] - start[b]));
            std::nth_element(first, cut, last, node_ahead);
            states.insert(states.end(), first, cut);
            const auto rest_end = std::copy(cut, last, scratch_.begin() + static_cast<std::ptrdiff_t>(rest));
            rest = static_cast<std::size_t>(rest_end - scratch_.begin());
        }
        const auto first = scratch_.begin();
        const auto cut = first + static_cast<std::ptrdiff_t>(std::min(beam - states.size(), rest));
        std::nth_element(first, cut, first + static_cast<std::ptrdiff_t>(rest), node_ahead);
        states.insert(states.end(), first, cut);
    }

private:
    static int band(const Node& n) { return n.s.speed >> SPEED_BAND_SHIFT; }

    std::vector<Node> scratch_;
};

// Where a ride ended: the parent's index among the states kept at an update,
// and the control held from there.
struct RideEnd {
    std::size_t update;  // index into the kept layers
    std::uint32_t from;
    ControlFlags control;
};

// The states kept at every update, each as its parent and control: enough to
// trace any kept state back to the start.
class Layers {
public:
    void add(const std::vector<Node>& kept) {
        std::vector<std::uint32_t> layer;
        layer.reserve(kept.size());
        for (const Node& n : kept) layer.push_back(n.from << CONTROL_BITS | n.control);
        layers_.push_back(std::move(layer));
    }
    std::size_t size() const { return layers_.size(); }
    void truncate(std::size_t size) { layers_.resize(size); }

    // The controls from the start (layer 0, one state) to the end.
    std::vector<ControlFlags> controls_to(const RideEnd& end) const {
        std::vector<ControlFlags> controls = {end.control};
        std::uint32_t index = end.from;
        for (std::size_t layer = end.update; layer > 0; --layer) {
            const std::uint32_t entry = layers_[layer][index];
            controls.push_back(static_cast<ControlFlags>(entry & CONTROL_MASK));
            index = entry >> CONTROL_BITS;
        }
        std::reverse(controls.begin(), controls.end());
        return controls;
    }

private:
    static constexpr int CONTROL_BITS = 8;
    static constexpr std::uint32_t CONTROL_MASK = (1u << CONTROL_BITS) - 1;
    std::vector<std::vector<std::uint32_t>> layers_;
};

// A search that met a dead end goes back this many updates before the point
// where it last got further (about 4 seconds: time to brake and line up for
// what lies ahead) and tries again, wider; at its widest, twice as far back
// each time, until it has gone back to the start.
constexpr std::size_t BACKUP_UPDATES = 150;
// The kept states are saved this often to go back to.
constexpr std::size_t CHECKPOINT_UPDATES = 25;
// A widened search narrows again once it is this far past its dead end.
constexpr std::int64_t PASSED_DEPTH = 40 * ROUTE_DEPTH_PER_RING;

struct Checkpoint {
    std::size_t layer;
    std::vector<Node> states;
};

// The search behind route_search and route_check: widths[0] states kept from
// one update to the next, and at every dead end (no state left, or none got
// further for STALL_UPDATES) a step back and the next width, until it is
// past; then widths[0] again. widest tells the widest width it needed and
// hardest_ring where.
RouteResult search(const char* map_path, const std::vector<int>& widths, std::size_t* widest,
                   int* hardest_ring) {
    Ride start;
    *widest = 0;
    *hardest_ring = 0;
    if (!route_ride_start(map_path, &start)) return {false, INT_MAX, 0, 0, {}, 0, 0, 0, 0};
    const LevelMap& map = route_ride_map();
    const int ring_count = map.count;
    const std::int64_t end_depth = static_cast<std::int64_t>(ring_count) * ROUTE_DEPTH_PER_RING;

    RouteResult result = {false, INT_MAX, ring_count, 0, {}, 0, 0, 0, replay_map_fingerprint(map.rings, map.count)};
    std::int64_t furthest = route_depth(start.depth);  // of this try, since the last step back
    std::int64_t frontier = furthest;                 // of all tries
    std::size_t advanced = 0;  // the layer where furthest last grew
    RideEnd best = {}, furthest_end = {};
    int stalled = 0;
    std::size_t rung = 0;
    std::int64_t narrow_at = 0;  // depth past which a widened search narrows again
    std::size_t backup = BACKUP_UPDATES;
    std::size_t tried_from = 0;  // the layer this try started from
    const std::vector<ControlFlags> ground = controls_for(false);
    const std::vector<ControlFlags> air = controls_for(true);
    std::vector<Node> current = {{start, 0, 0}};
    Layers layers;
    layers.add(current);
    std::vector<Checkpoint> checkpoints = {{0, current}};
    CellSet next;
    std::size_t room = 0;  // the parents next has room for the children of
    BeamPicker picker;

    for (;;) {
        if (current.empty() || stalled >= STALL_UPDATES) {
            if (result.finished) break;
            // A try that ends before the furthest point of all is still
            // working on the same dead end.
            frontier = std::max(frontier, furthest);
            if (rung + 1 < widths.size()) {
                ++rung;
            } else if (tried_from == 0) {
                break;  // the widest search from the start: no way on
            } else {
                backup *= 2;
            }
            if (rung > *widest) {
                *widest = rung;
                *hardest_ring = static_cast<int>(std::max<std::int64_t>(0, frontier >> TUNNEL_RING_SHIFT));
            }
            narrow_at = frontier + PASSED_DEPTH;
            const std::size_t back = advanced > backup ? advanced - backup : 0;
            while (checkpoints.size() > 1 && checkpoints.back().layer > back) checkpoints.pop_back();
            const Checkpoint& from = checkpoints.back();
            layers.truncate(from.layer + 1);
            current = from.states;
            furthest = route_depth(start.depth);
            for (const Node& n : current) furthest = std::max(furthest, route_depth(n.s.depth));
            advanced = from.layer;
            tried_from = from.layer;
            stalled = 0;
            continue;
        }

        // Room for every child of the parents, and not many times more.
        if (current.size() > room || current.size() * 4 < room) {
            room = current.size();
            next.resize(room * ground.size());
        }
        next.clear();
        const std::size_t update = layers.size() - 1;
        for (std::size_t i = 0; i < current.size(); ++i) {
            const Ride& parent = current[i].s;
            const auto from = static_cast<std::uint32_t>(i);
            for (const ControlFlags flags : route_airborne(parent) ? air : ground) {
                Ride child = parent;
                route_ride_step(&child, flags);
                if (route_finished(child.state)) {
                    const int time = ride_race_time(child);
                    if (time < result.best_centiseconds) {
                        result.finished = true;
                        result.best_centiseconds = time;
                        best = {update, from, flags};
                    }
                } else if (route_racing(child.state)) {
                    next.add({child, from, flags});
                }
            }
        }

        current.clear();
        const std::int64_t before = furthest;
        for (const Node& n : next.states()) {
            if (route_depth(n.s.depth) > furthest) {
                furthest = route_depth(n.s.depth);
                furthest_end = {update, n.from, n.control};
            }
            if (n.s.state == STATE_RUNUP && update + 1 > RUNUP_UPDATES) continue;
            // Nor can a state that would not beat the best time found.
            if (result.finished &&
                least_race_ms(n.s, end_depth) / MS_PER_CENTISECOND >= result.best_centiseconds) {
                continue;
            }
            current.push_back(n);
        }
        if (furthest > before) {
            stalled = 0;
            advanced = update + 1;
        } else {
            ++stalled;
        }
        if (rung > 0 && furthest > narrow_at) {
            rung = 0;
            backup = BACKUP_UPDATES;
        }
        picker.pick(current, static_cast<std::size_t>(widths[rung]));
        layers.add(current);
        if (layers.size() % CHECKPOINT_UPDATES == 0) checkpoints.push_back({layers.size() - 1, current});
    }

    route_ride_end();
    result.furthest_ring = static_cast<int>(std::max<std::int64_t>(0, furthest >> TUNNEL_RING_SHIFT));
    if (result.furthest_ring >= ring_count) result.furthest_ring = ring_count - 1;
    if (result.finished) {
        result.controls = layers.controls_to(best);
    } else if (furthest > route_depth(start.depth)) {
        result.controls = layers.controls_to(furthest_end);
    }
    return result;
}

}  // namespace

RouteResult route_search(const char* map_path, int beam) {
    std::size_t widest;
    int hardest_ring;
    return search(map_path, {beam}, &widest, &hardest_ring);
}

namespace {

// The widths of the search that finds the best time: one wide enough for
// every default level, and a wider one for a dead end.
const std::vector<int> SEARCH_WIDTHS = {1000, 4000};

// The widths of the search that measures difficulty: from 4 (narrower, a
// search cannot even cross the start line) up by powers of the square root
// of 2, to the widest above.
const std::vector<int> LADDER = {4,   6,   8,   11,  16,   23,   32,   45,   64,   91,  128,
                                 181, 256, 362, 512, 724, 1000, 1448, 2048, 2896, 4000};
constexpr int FIRST_LADDER_STEP = 4;  // 4 states = 2^(4/2)

}  // namespace

RouteResult route_check(const char* map_path) {
    std::size_t widest;
    int hardest_ring;
    RouteResult result = search(map_path, SEARCH_WIDTHS, &widest, &hardest_ring);
    if (!result.finished) return result;
    RouteResult narrow = search(map_path, LADDER, &widest, &hardest_ring);
    result.difficulty = FIRST_LADDER_STEP + static_cast<int>(widest);
    result.narrowest_beam = LADDER[widest];
    result.hardest_ring = widest > 0 ? hardest_ring : -1;
    if (narrow.finished && narrow.best_centiseconds < result.best_centiseconds) {
        result.best_centiseconds = narrow.best_centiseconds;
        result.controls = std::move(narrow.controls);
    }
    return result;
}
