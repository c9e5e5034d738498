// The route search of gyrotube-check: rides one level with the game's own
// rules, branching over every control a player can hold, to find whether
// and how fast the level can be finished.
#pragma once

#include "route_ride.h"

#include <cstdint>
#include <vector>

struct RouteResult {
    bool finished;         // some path passed the last ring
    int best_centiseconds; // fastest race time found, as the race clock shows it (when finished)
    int ring_count;        // rings of the level's map
    int furthest_ring;     // furthest ring any path stood on (when not finished)
    // The controls of the fastest ride found, one per update from the start
    // of the run-up to the finish; when not finished, those of the ride that
    // got furthest, to its last update in the race (empty if none moved).
    std::vector<ControlFlags> controls;
    // How hard the level is (when finished): 4 and up, twice the base-2
    // logarithm of narrowest_beam, so one step is a search 1.4 times as wide.
    int difficulty;
    // The narrowest search of the ladder 4, 6, 8, 11, 16, 23, 32, 45, 64,
    // 91, 128, 181, 256, 362, 512, 724, 1000, 1448, 2048, 2896, 4000 states
    // that finishes the level, widened step by step at its dead ends only.
    int narrowest_beam;
    int hardest_ring;  // the dead end that needed it widest; -1 when it met none
    std::uint64_t map_fingerprint;  // of the map ridden, as a replay names it
};

// Searches the level whose map picture is map_path (a level the check found
// a map for; one whose picture makes no map is never finished). beam is the
// number of states kept from one update to the next. Leaves difficulty,
// narrowest_beam and hardest_ring 0.
RouteResult route_search(const char* map_path, int beam);

// The level checked as gyrotube-check reports it. A search keeps 1000 states
// from one update to the next; where it meets a dead end (no state left, or
// none getting further for over 5 seconds) it goes back about 4 seconds and
// keeps 4000 until past it. For a finished level a second search starts with
// 4 states and at every dead end goes back and steps up the ladder, one width
// at a time, until past it, then starts again from 4: the widest it needed
// is the difficulty. The best time and route are the faster of the two.
RouteResult route_check(const char* map_path);
