// A level set held in memory for the rules alone: levels of ring masks with
// no pictures, no names and no files behind them, which is all ride_step
// reads of a level (its map and its record).
#pragma once

#include "ride.h"

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace fixture {

class LevelsInMemory {
public:
    // One level per list of ring masks (ring 0 first), each with the default
    // record.
    explicit LevelsInMemory(std::vector<std::vector<std::uint32_t>> rings)
        : rings_(std::move(rings)), maps_(rings_.size()), levels_(rings_.size()) {
        for (std::size_t i = 0; i < rings_.size(); ++i) {
            maps_[i] = {rings_[i].data(), static_cast<std::int32_t>(rings_[i].size())};
            levels_[i].best_time = RIDE_DEFAULT_BEST_TIME;
            std::memcpy(levels_[i].best_initials, RIDE_DEFAULT_INITIALS, sizeof levels_[i].best_initials);
            levels_[i].map = &maps_[i];
        }
        set_ = {levels_.data(), static_cast<int>(levels_.size())};
    }
    LevelsInMemory(const LevelsInMemory&) = delete;
    LevelsInMemory& operator=(const LevelsInMemory&) = delete;

    const LevelSet& set() const { return set_; }
    Level& operator[](int level) { return levels_[static_cast<std::size_t>(level)]; }

private:
    std::vector<std::vector<std::uint32_t>> rings_;
    std::vector<LevelMap> maps_;
    std::vector<Level> levels_;
    LevelSet set_{};
};

}  // namespace fixture
