// The mixer's cost per output frame with four looping voices at mixed pitches.
//
//   audio_bench                 Google Benchmark timings (time per frame)
//   audio_bench --callgrind     mixes a fixed number of buffers with callgrind's
//                               instrumentation on only around the mixing (see
//                               bench/callgrind_audio.sh)

#include "audio.h"

#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int CALLGRIND_BUFFERS = 1000;

struct VoiceSetup {
    std::uint32_t frames;
    std::uint16_t volume;
    std::uint32_t pitch;  // 16.16
};

// Game-like sounds: an engine loop and three others, each at its own pitch.
constexpr std::array<VoiceSetup, AUDIO_VOICES> LONG_LOOPS{{
    {11025, 256, 0xC000},
    {4410, 128, 0x10000},
    {8000, 200, 0x1C000},
    {3000, 64, 0x8000},
}};

// Loops shorter than a buffer: every voice starts over several times per
// buffer, the mixer's least favourable case.
constexpr std::array<VoiceSetup, AUDIO_VOICES> SHORT_LOOPS{{
    {100, 256, 0xC000},
    {61, 128, 0x10000},
    {173, 200, 0x1C000},
    {37, 64, 0x8000},
}};

// Samples with pseudo-random frames, playing in a loop on all four voices.
class Mix {
public:
    explicit Mix(const std::array<VoiceSetup, AUDIO_VOICES>& setups) {
        std::uint32_t seed = 12345;
        for (int v = 0; v < AUDIO_VOICES; ++v) {
            frames_[v].resize(setups[v].frames);
            for (std::int16_t& f : frames_[v]) {
                seed = seed * 1664525u + 1013904223u;
                f = static_cast<std::int16_t>(seed >> 16);
            }
            samples_[v] = {frames_[v].data(), setups[v].frames, AUDIO_UNITY};
            audio_play(&samples_[v], setups[v].volume, setups[v].pitch, 1);
        }
    }
    ~Mix() { audio_stop_all(); }

    void buffer() {
        audio_mix(nullptr, reinterpret_cast<Uint8*>(out_.data()), sizeof out_);
        benchmark::DoNotOptimize(out_.data());
    }

private:
    std::array<std::vector<std::int16_t>, AUDIO_VOICES> frames_;
    std::array<Sample, AUDIO_VOICES> samples_;
    std::array<std::int16_t, AUDIO_BUFFER_FRAMES> out_;
};

void run(benchmark::State& state, const std::array<VoiceSetup, AUDIO_VOICES>& setups) {
    Mix mix(setups);
    for (auto _ : state) mix.buffer();
    // Reported as seconds per output frame.
    state.counters["frame"] = benchmark::Counter(AUDIO_BUFFER_FRAMES,
                                                 benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}

void BM_MixFourLongLoops(benchmark::State& state) { run(state, LONG_LOOPS); }
void BM_MixFourShortLoops(benchmark::State& state) { run(state, SHORT_LOOPS); }
BENCHMARK(BM_MixFourLongLoops);
BENCHMARK(BM_MixFourShortLoops);

// Mixes CALLGRIND_BUFFERS buffers with instrumentation on only meanwhile.
void count_instructions(const std::array<VoiceSetup, AUDIO_VOICES>& setups) {
    Mix mix(setups);
    CALLGRIND_START_INSTRUMENTATION;
    for (int i = 0; i < CALLGRIND_BUFFERS; ++i) mix.buffer();
    CALLGRIND_STOP_INSTRUMENTATION;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--callgrind") == 0) {
        count_instructions(std::strcmp(argv[2], "short") == 0 ? SHORT_LOOPS : LONG_LOOPS);
        std::printf("%d frames\n", CALLGRIND_BUFFERS * AUDIO_BUFFER_FRAMES);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
