// The route search of gyrotube-check: rides one level with the game's own
// update, branching over every control a player can hold, to find whether
// and how fast the level can be finished.
#pragma once

#include "route_ride.h"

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
    // How hard the level is (when finished): twice the base-2 logarithm of
    // narrowest_beam, so one step is a search 1.4 times as wide.
    int difficulty;
    // The narrowest search of the ladder 4, 6, 8, 11, 16, 23, 32, 45, 64,
    // 91, 128, 181, 256, 362, 512, 724, 1000, 4000 states that finishes the
    // level along with the next two (one rung more when it is 1000: every
    // search of 1000 and more is taken to finish then); 4000 for a level
    // that only the widest finishes.
    int narrowest_beam;
};

// Prepares the game for searching (see ride_init). Call once before
// route_search.
void route_search_init();

// Searches the level whose map and texture the game can load (check both
// first: the game's loaders end the program on a bad file). beam is the
// number of states kept from one update to the next. Leaves difficulty and
// narrowest_beam 0.
RouteResult route_search(const char* map_path, const char* texture_path, int beam);

// The level checked as gyrotube-check reports it: a search 1000 states wide,
// another 4000 wide when that one does not finish, and for a finished level
// the narrower searches of the ladder, from the narrowest up, for its
// difficulty. The best time and route are the fastest of all the searches.
RouteResult route_check(const char* map_path, const char* texture_path);
