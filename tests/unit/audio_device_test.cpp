// The real device path: audio_init opens SDL's disk driver, which writes the
// mixed sound to a file, and a sample loaded from a WAV file is played.

#include "audio.h"
#include "fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

class AudioDevice : public ::testing::Test {
protected:
    // Opens the device writing to a file in dir, plays a looping tone read
    // from a WAV file at master volume, and returns everything the device
    // wrote.
    std::string capture(std::uint16_t master) {
        const std::string output = dir.file("output.raw");
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
        audio_init();
        EXPECT_EQ(audio_device.format, AUDIO_S16LSB);
        EXPECT_EQ(audio_device.channels, 1);

        std::vector<std::uint8_t> tone;
        for (int i = 0; i < 2205; ++i) tone.push_back(i % 20 < 10 ? 0xF0 : 0x10);  // 1102 Hz square
        const std::string wav = dir.file("tone.wav");
        fixture::write_wav(wav, 22050, 1, 8, tone);
        const Sample* sample = audio_load_sample(wav.c_str());

        audio_volume.store(master, std::memory_order_relaxed);
        EXPECT_EQ(audio_play(sample, 256, 65536, 1), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        audio_stop_all();
        audio_shutdown();  // closes the file
        return fixture::read_file(output);
    }

    fixture::TempDir dir;
};

bool silent(const std::string& raw) {
    for (char c : raw) {
        if (c != 0) return false;
    }
    return true;
}

TEST_F(AudioDevice, PlaysASampleLoadedFromAFile) {
    const std::string raw = capture(128);
    ASSERT_GT(raw.size(), 1000u);
    EXPECT_FALSE(silent(raw));
}

TEST_F(AudioDevice, MasterVolumeZeroIsSilence) {
    const std::string raw = capture(0);
    ASSERT_GT(raw.size(), 1000u);
    EXPECT_TRUE(silent(raw));
}

}  // namespace
