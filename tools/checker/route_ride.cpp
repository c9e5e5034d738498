#include "route_ride.h"

#include "cache.h"
#include "picture.h"

#include <climits>
#include <cstdlib>

namespace {

constexpr int ON_TIME = 1;  // frame periods of an update that keeps up with the pacer

char no_name[] = "";
LevelMap* map;  // the level being ridden, owned
Level level;    // the one-level set being ridden
LevelSet set;

}  // namespace

bool route_ride_start(const char* map_path, Ride* start) {
    route_ride_end();
    // Read as the game reads it: the colours the file stores, whatever it
    // marks transparent.
    PictureResult loaded{};
    SDL_Surface* picture = picture_load(data_path(map_path), PICTURE_MAP, &loaded);
    if (!picture) return false;
    TunnelMapFault fault = TUNNEL_MAP_OK;
    map = tunnel_make_level_map(picture, &fault);
    SDL_FreeSurface(picture);
    if (!map) return false;
    level = {no_name, no_name, no_name, no_name, INT_MAX, "zil", map, nullptr};
    set = {&level, 1};
    Ride ride = ride_title(set);
    route_ride_step(&ride, CTRL_ACTION);
    *start = ride;
    return true;
}

void route_ride_end() {
    if (!map) return;
    std::free(map->rings);
    std::free(map);
    map = nullptr;
}

RouteEvent route_ride_step(Ride* ride, ControlFlags flags) {
    RideEvents events;
    ride_step(ride, set, flags, ON_TIME, &events);
    // Only the low bits of the rotation count: states that differ above them
    // are one state to the search.
    ride->rotation &= TUNNEL_ANGLE_MASK;
    RouteEvent event = ROUTE_QUIET;
    for (int i = 0; i < events.count; ++i) {
        if (events.list[i].kind == RIDE_RACE_CRASHED) return ROUTE_CRASH;
        if (events.list[i].kind == RIDE_SPARKS) event = ROUTE_SPARKS;
    }
    return event;
}

const LevelMap& route_ride_map() { return *map; }

std::vector<RoutePoint> route_ride_replay(const Ride& start, const std::vector<ControlFlags>& controls) {
    std::vector<RoutePoint> points;
    points.reserve(controls.size());
    Ride ride = start;
    for (const ControlFlags control : controls) {
        const RouteEvent event = route_ride_step(&ride, control);
        points.push_back({ride, control, event});
        if (!route_racing(ride.state)) break;
    }
    return points;
}
