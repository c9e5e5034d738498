// Speed of the tube renderer, next to a floor: the least any table-driven
// renderer must do (read the 320x240 table window, write one 16-bit pixel
// each).
//
//   tunnel_bench                        Google Benchmark runs, then a summary of
//                                       frame times and the ratio to the floor,
//                                       timed alternately in one run
//   tunnel_bench --callgrind VIEW       renders a fixed number of frames of VIEW
//                                       (setup, race or floor) with callgrind's
//                                       instrumentation on only meanwhile (see
//                                       bench/callgrind_tunnel.sh)
#include "tunnel.h"

#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int CALLGRIND_FRAMES = 20;
constexpr int SUMMARY_ROUNDS = 30;        // alternations of renderer and floor
constexpr int SUMMARY_FRAMES = 40;        // frames per timed batch
constexpr int LEVEL_RINGS = 600;          // a level of usual length
constexpr std::uint32_t GAP_ODDS = 6;     // one tile in this many is a gap

struct View {
    const char* name;
    std::int32_t x, y;
    std::uint32_t depth, rotation;
};

// The view as a level starts (start band in sight), and one mid-race with the
// vanishing point off-centre and the craft turned.
constexpr View SETUP_VIEW = {"setup", 80, 60, 0u - 100u, 0};
constexpr View RACE_VIEW = {"race", 112, 41, 1733, 77};

struct Scene {
    std::unique_ptr<Texture> texture = std::make_unique<Texture>();
    std::vector<std::uint32_t> rings = std::vector<std::uint32_t>(LEVEL_RINGS);
    SDL_Surface* target = SDL_CreateRGBSurface(SDL_SWSURFACE, VIDEO_WIDTH, VIDEO_HEIGHT, 16, 0xF800,
                                               0x07E0, 0x001F, 0);

    Scene() {
        std::mt19937 rng(1);
        for (auto& t : texture->texels) t = static_cast<std::uint16_t>(rng());
        for (auto& ring : rings) {
            ring = 0;
            for (int t = 0; t < 32; ++t) {
                if (rng() % GAP_ODDS != 0) ring |= 1u << t;
            }
        }
    }
    ~Scene() { SDL_FreeSurface(target); }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    void render(const View& v) {
        const LevelMap map = {rings.data(), LEVEL_RINGS};
        if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
        tunnel_render({v.x, v.y, v.depth, v.rotation, texture.get(), &map}, static_cast<std::uint16_t*>(target->pixels));
        if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

// Kept scalar so that it measures the same work on every compiler.
#if defined(__clang__)
#define FLOOR_FUNCTION __attribute__((noinline))
#define FLOOR_LOOP _Pragma("clang loop vectorize(disable) interleave(disable)")
#else
#define FLOOR_FUNCTION __attribute__((noinline, optimize("no-tree-vectorize")))
#define FLOOR_LOOP
#endif

FLOOR_FUNCTION void floor_frame(std::int32_t x, std::int32_t y, SDL_Surface* target) {
    auto* pixels = static_cast<std::uint16_t*>(target->pixels);
    for (int r = 0; r < VIDEO_HEIGHT; ++r) {
        const std::uint32_t* src = tunnel_table + (y + r) * TUNNEL_TABLE_WIDTH + x;
        std::uint16_t* dst = pixels + r * VIDEO_WIDTH;
        FLOOR_LOOP
        for (int c = 0; c < VIDEO_WIDTH; ++c) dst[c] = static_cast<std::uint16_t>(src[c]);
    }
}

void BM_RenderSetupView(benchmark::State& state) {
    for (auto _ : state) {
        scene().render(SETUP_VIEW);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RenderSetupView);

void BM_RenderRaceView(benchmark::State& state) {
    for (auto _ : state) {
        scene().render(RACE_VIEW);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RenderRaceView);

void BM_Floor(benchmark::State& state) {
    for (auto _ : state) {
        floor_frame(SETUP_VIEW.x, SETUP_VIEW.y, scene().target);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Floor);

double thread_ns() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e9 + t.tv_nsec;
}

// CPU time of this thread, so that time spent waiting for a busy machine's
// other work is not counted.
template <typename Draw>
double batch_ns_per_frame(Draw draw) {
    const double start = thread_ns();
    for (int i = 0; i < SUMMARY_FRAMES; ++i) draw();
    return (thread_ns() - start) / SUMMARY_FRAMES;
}

// Times on a shared machine drift: time each view and the floor alternately
// and keep each one's best batch.
void print_summary() {
    double setup = 1e30;
    double race = 1e30;
    double floor = 1e30;
    for (int round = 0; round < SUMMARY_ROUNDS; ++round) {
        floor = std::min(floor, batch_ns_per_frame([] {
            floor_frame(SETUP_VIEW.x, SETUP_VIEW.y, scene().target);
        }));
        setup = std::min(setup, batch_ns_per_frame([] { scene().render(SETUP_VIEW); }));
        race = std::min(race, batch_ns_per_frame([] { scene().render(RACE_VIEW); }));
    }
    std::printf("floor:            %9.0f ns per frame\n", floor);
    std::printf("setup view:       %9.0f ns per frame, %.2f x the floor\n", setup, setup / floor);
    std::printf("race view:        %9.0f ns per frame, %.2f x the floor\n", race, race / floor);
}

int count_instructions(const char* which) {
    const View* view = std::strcmp(which, "setup") == 0  ? &SETUP_VIEW
                       : std::strcmp(which, "race") == 0 ? &RACE_VIEW
                                                         : nullptr;
    if (!view && std::strcmp(which, "floor") != 0) {
        std::fprintf(stderr, "unknown view %s: setup, race or floor\n", which);
        return 2;
    }
    Scene& s = scene();
    CALLGRIND_START_INSTRUMENTATION;
    for (int i = 0; i < CALLGRIND_FRAMES; ++i) {
        if (view) {
            s.render(*view);
        } else {
            floor_frame(SETUP_VIEW.x, SETUP_VIEW.y, s.target);
        }
    }
    CALLGRIND_STOP_INSTRUMENTATION;
    std::printf("%d pixels\n", CALLGRIND_FRAMES * VIDEO_WIDTH * VIDEO_HEIGHT);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--callgrind") == 0) return count_instructions(argv[2]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    print_summary();
    return 0;
}
