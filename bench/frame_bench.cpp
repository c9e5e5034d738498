// One whole frame of the game as the main loop runs it mid-race, without the
// flip: the update, the tube, the sparks and HUD, and the volume bar (shown,
// as while a volume button is held). The first level of the default set, the
// display opened headless, no sound device (voices start but nothing mixes:
// the mixer has a benchmark of its own), every pass on time.
//
//   frame_bench                 Google Benchmark timings (time per frame)
//   frame_bench --callgrind     plays a fixed number of frames with callgrind's
//                               instrumentation on only meanwhile (see
//                               bench/measure.sh)
//   frame_bench --callgrind ghost   the same ride against a ghost that keeps
//                               a few rings ahead, drawn large in the tube
//                               (the cost of ghosts: stepping and drawing)
#include "audio.h"
#include "game.h"
#include "ghost.h"
#include "main.h"
#include "replay.h"
#include "video.h"

#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

constexpr int CALLGRIND_FRAMES = 20;
constexpr int RACE_LEAD_IN = 40;         // frames of racing before measuring
constexpr int RUNUP_LIMIT = 2000;        // frames allowed to reach the start line
constexpr const char* LEVEL_SET = "levels/default.txt";

// What the main loop does for one pass on time, less polling and the flip.
void frame(SDL_Surface* surface, ControlFlags flags) { main_pass(flags, 1, false, flags, surface); }

// The ghost's ride: the player's controls, the throttle held, in passes of
// GHOST_PASS frame periods, as a stalling machine would take them: the speed
// each pass reaches moves it the whole pass, so it draws ahead a little.
constexpr int GHOST_PASS = 2;
constexpr int GHOST_PASSES = 1000;

// Writes the ghost of level 1 of the loaded set to a temporary file and
// races it.
void race_a_ghost() {
    Replay ghost;
    ghost.level_set = LEVEL_SET;
    ghost.start = 1;
    const Level& level = levels_set.levels[0];
    ghost.levels.push_back({1, level.best_time, replay_map_fingerprint(level.map->rings, level.map->count), 0});
    for (int i = 0; i < GHOST_PASSES; ++i) replay_append(&ghost, CTRL_UP, GHOST_PASS);
    char path[] = "/tmp/frame_bench_ghost_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0 || close(fd) != 0 || !replay_save(path, ghost)) {
        std::perror("frame_bench: the ghost");
        std::exit(1);
    }
    ghost_use_file(path);
    ghost_check(levels_set, game_ride);
    unlink(path);
}

// Opens the display, loads the default level set and rides into the race
// (against a ghost when asked).
SDL_Surface* start_race(bool with_ghost = false) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    SDL_Surface* surface = video_init(0);
    // The samples are converted for the device's format: the one audio_init
    // asks for, without opening a device.
    audio_device.freq = AUDIO_RATE;
    audio_device.format = AUDIO_S16LSB;
    audio_device.channels = 1;
    game_load_level_set(LEVEL_SET);
    if (with_ghost) race_a_ghost();
    frame(surface, CTRL_ACTION);
    for (int i = 0; i < RUNUP_LIMIT && game_ride.state != STATE_RACE; ++i) frame(surface, CTRL_UP);
    if (game_ride.state != STATE_RACE) {
        std::fprintf(stderr, "the race did not start\n");
        std::exit(1);
    }
    for (int i = 0; i < RACE_LEAD_IN; ++i) frame(surface, CTRL_UP);
    return surface;
}

constexpr ControlFlags RACING = CTRL_UP | CTRL_VOLUME;

void BM_RaceFrame(benchmark::State& state) {
    static SDL_Surface* surface = start_race();
    for (auto _ : state) {
        frame(surface, RACING);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RaceFrame);

}  // namespace

int main(int argc, char** argv) {
    const bool ghost = argc == 3 && std::strcmp(argv[2], "ghost") == 0;
    if ((argc == 2 || ghost) && std::strcmp(argv[1], "--callgrind") == 0) {
        SDL_Surface* surface = start_race(ghost);
        int drawn = 0, smallest = VIDEO_WIDTH, largest = 0;
        for (int i = 0; i < CALLGRIND_FRAMES; ++i) {
            CALLGRIND_START_INSTRUMENTATION;
            frame(surface, RACING);
            CALLGRIND_STOP_INSTRUMENTATION;
            GhostPlace place;
            if (!ghost || !ghost_ride() || !ghost_place(game_ride, *ghost_ride(), &place)) continue;
            ++drawn;
            smallest = std::min(smallest, place.size);
            largest = std::max(largest, place.size);
        }
        std::printf("%d frames\n", CALLGRIND_FRAMES);
        if (ghost) std::printf("the ghost drawn in %d of them, %d to %d pixels square\n", drawn, smallest, largest);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
