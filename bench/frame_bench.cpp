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
#include "audio.h"
#include "game.h"
#include "main.h"
#include "video.h"

#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int CALLGRIND_FRAMES = 20;
constexpr int RACE_LEAD_IN = 40;         // frames of racing before measuring
constexpr int RUNUP_LIMIT = 2000;        // frames allowed to reach the start line
constexpr const char* LEVEL_SET = "levels/default.txt";

// What the main loop does for one pass on time, less polling and the flip.
void frame(SDL_Surface* surface, ControlFlags flags) { main_pass(flags, 1, false, flags, surface); }

// Opens the display, loads the default level set and rides into the race.
SDL_Surface* start_race() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    SDL_Surface* surface = video_init(0);
    // The samples are converted for the device's format: the one audio_init
    // asks for, without opening a device.
    audio_device.freq = AUDIO_RATE;
    audio_device.format = AUDIO_S16LSB;
    audio_device.channels = 1;
    game_load_level_set(LEVEL_SET);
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
    if (argc == 2 && std::strcmp(argv[1], "--callgrind") == 0) {
        SDL_Surface* surface = start_race();
        CALLGRIND_START_INSTRUMENTATION;
        for (int i = 0; i < CALLGRIND_FRAMES; ++i) frame(surface, RACING);
        CALLGRIND_STOP_INSTRUMENTATION;
        std::printf("%d frames\n", CALLGRIND_FRAMES);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
