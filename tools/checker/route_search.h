// The route search of gyrotube-check: rides one level with the game's own
// update, branching over every control a player can hold, to find whether
// and how fast the level can be finished.
#pragma once

struct RouteResult {
    bool finished;         // some path passed the last ring
    int best_centiseconds; // fastest race time found, as the race clock shows it (when finished)
    int ring_count;        // rings of the level's map
    int furthest_ring;     // furthest ring any path stood on (when not finished)
};

// Prepares the game for searching: a fake pacer clock that advances one frame
// period per tick, silent sounds, and a dummy display for the textures.
// Call once before route_search.
void route_search_init();

// Searches the level whose map and texture the game can load (check both
// first: the game's loaders end the program on a bad file). beam is the
// number of states kept from one update to the next.
RouteResult route_search(const char* map_path, const char* texture_path, int beam);
