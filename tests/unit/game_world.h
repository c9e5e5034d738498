// A small game world for the game's tests: levels with fixture maps and a
// texture written to a temporary folder (absolute paths), five short
// in-memory sounds and the display opened headless; the player's ride is
// stepped pass by pass as the main loop steps it.
#pragma once

#include "audio.h"
#include "fixtures.h"
#include "game.h"
#include "video.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace world {

constexpr std::uint32_t FLOOR = 0xFFFFFFFFu;
constexpr std::uint32_t GAP = 0;
constexpr int RIGHT_TILE = 16;  // under the craft's right edge at rotation 0
constexpr int LEFT_TILE = 15;   // under its left edge
constexpr int PERIOD_MS = 27;   // the game's frame period

// Writes a level map: ring i's mask is rings[i] (ring 0 is the bottom row).
inline void write_map(const std::string& path, const std::vector<std::uint32_t>& rings) {
    const int height = static_cast<int>(rings.size());
    std::vector<fixture::Rgba> pixels(32 * rings.size());
    for (int y = 0; y < height; ++y) {
        const std::uint32_t mask = rings[height - 1 - y];
        for (int t = 0; t < 32; ++t) {
            const std::uint8_t v = (mask >> t) & 1 ? 255 : 0;
            pixels[y * 32 + t] = {v, v, v, 255};
        }
    }
    fixture::write_png_rgb(path, 32, height, pixels);
}

class Game : public ::testing::Test {
protected:
    fixture::TempDir dir;
    SDL_Surface* surface = nullptr;
    std::vector<std::int16_t> frames_of[5];
    Sample sounds[5] = {};
    std::vector<std::string> strings;
    std::vector<Level> levels;
    int maps_written = 0;

    void SetUp() override {
        surface = video_init(0);
        ASSERT_NE(surface, nullptr);
        Sample** slots[5] = {&game_engine_sound, &game_bell_sound, &game_crash_sound,
                             &game_sparks_sound, &game_jump_sound};
        for (int i = 0; i < 5; ++i) {
            frames_of[i].assign(1000 + i, static_cast<std::int16_t>(i));
            sounds[i] = {frames_of[i].data(), static_cast<std::uint32_t>(frames_of[i].size()), 256};
            *slots[i] = &sounds[i];
        }
        std::vector<fixture::Rgba> grey(64, {128, 128, 128, 255});
        fixture::write_png_rgb(dir.file("texture.png"), 8, 8, grey);
    }

    // Makes the level set: one level per map, each with its best time. Every
    // call writes maps of new names: the map cache keeps the old ones.
    void set_levels(const std::vector<std::vector<std::uint32_t>>& maps,
                    const std::vector<int>& best_times = {}) {
        strings.clear();
        strings.reserve(maps.size() * 4);
        levels.assign(maps.size(), Level{});
        for (std::size_t i = 0; i < maps.size(); ++i) {
            const std::string map = dir.file("map" + std::to_string(maps_written++) + ".png");
            write_map(map, maps[i]);
            strings.push_back("Level " + std::to_string(i + 1));
            strings.push_back("Tester");
            strings.push_back(map);
            strings.push_back(dir.file("texture.png"));
            Level& level = levels[i];
            level.name = strings[4 * i].data();
            level.author = strings[4 * i + 1].data();
            level.map_path = strings[4 * i + 2].data();
            level.texture_path = strings[4 * i + 3].data();
            level.best_time = i < best_times.size() ? best_times[i] : 599999;
            std::copy_n("zil", 4, level.best_initials);
        }
        levels_set.levels = levels.data();
        levels_set.count = static_cast<int>(levels.size());
        // A fresh ride at the title, as a load makes it: no engine running.
        audio_stop(game_engine_voice);
        game_engine_voice = -1;
        game_ride = ride_title(levels_set);
        levels_load_pictures(0);
    }

    // One pass of the main loop as the game sees it.
    void run(ControlFlags flags, int frames = 1) { game_update(flags, frames); }

    // From the title into the race, the craft placed at depth with the race
    // clock running from 0.
    void start_race(std::uint32_t depth) {
        run(CTRL_ACTION);
        ASSERT_EQ(game_ride.state, STATE_RUNUP);
        game_ride.depth = depth;
        game_ride.state = STATE_RACE;
        game_ride.clock = CLOCK_RUNNING;
        game_ride.race_frames = 0;
    }

    // The voice playing sample, or -1.
    static int voice_of(const Sample* sample) {
        for (int v = 0; v < AUDIO_VOICES; ++v) {
            if (audio_voices[v].length != 0 && audio_voices[v].data == sample->data) return v;
        }
        return -1;
    }
};

}  // namespace world
