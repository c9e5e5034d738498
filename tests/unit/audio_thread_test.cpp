// Voice operations from the main thread while the device mixes on its own
// thread, as in the game. Built with ThreadSanitizer this shows that every
// shared access goes through the audio lock or the atomic master volume.

#include "audio.h"
#include "platform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

struct TestSample {
    TestSample(std::uint32_t frames, std::int16_t value, std::uint16_t step)
        : frames_(frames, value), sample{frames_.data(), frames, step} {}
    std::vector<std::int16_t> frames_;
    Sample sample;
};

// Voice v's length, read under the audio lock as the game would.
std::uint32_t length_of(int v) {
    SDL_LockAudio();
    const std::uint32_t length = audio_voices[v].length;
    SDL_UnlockAudio();
    return length;
}

class AudioThread : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        audio_init(platform_sound_required);
    }
};

TEST_F(AudioThread, OneShotEndsOnTheMixersThread) {
    const TestSample blip(2000, 1000, AUDIO_UNITY);  // about 90 ms
    const int voice = audio_play(&blip.sample, 256, 65536, 0);
    ASSERT_EQ(voice, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (length_of(voice) != 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(length_of(voice), 0u);
    SDL_LockAudio();
    EXPECT_EQ(audio_active, 0);
    SDL_UnlockAudio();
}

TEST_F(AudioThread, PlayModifyStopAndVolumeWhileMixing) {
    const TestSample engine(3000, 4000, AUDIO_UNITY);
    const TestSample bell(500, -3000, 2 * AUDIO_UNITY);
    const TestSample crash(5000, 12000, AUDIO_UNITY / 2);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
    int engine_voice = audio_play(&engine.sample, 256, 0xC000, 1);
    ASSERT_GE(engine_voice, 0);
    std::uint32_t speed = 0;
    for (int pass = 0; std::chrono::steady_clock::now() < end; ++pass) {
        speed = (speed + 3) % 81;
        audio_modify(engine_voice, &engine.sample, 256, 0xC000 + speed * 65536 / 80, 1);
        if (pass % 7 == 0) audio_play(&bell.sample, 128, 65536, 0);
        if (pass % 11 == 0) audio_play(&crash.sample, 256, 0x10000 + pass, pass % 2);
        if (pass % 13 == 0) audio_stop(pass % AUDIO_VOICES);
        if (pass % 17 == 0) {
            audio_stop(engine_voice);
            engine_voice = audio_play(&engine.sample, 256, 0xC000, 1);
        }
        audio_volume.store(static_cast<std::uint16_t>(pass % 257), std::memory_order_relaxed);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    audio_stop_all();
    for (int v = 0; v < AUDIO_VOICES; ++v) EXPECT_EQ(length_of(v), 0u);
}

}  // namespace
