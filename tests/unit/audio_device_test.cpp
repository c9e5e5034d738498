// The real device path: audio_init opens SDL's disk driver, which writes the
// mixed sound to a file, and a sample loaded from a WAV file is played.

#include "audio.h"
#include "platform.h"
#include "fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Enough of the device's output to judge it: several buffers.
constexpr std::uintmax_t CAPTURE_BYTES = 8192;

std::uintmax_t file_size(const std::string& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

class AudioDevice : public ::testing::Test {
protected:
    // Opens the device writing to a file in dir, plays a looping tone read
    // from a WAV file at master volume, and returns everything the device
    // wrote.
    std::string capture(std::uint16_t master) {
        const std::string output = dir.file("output.raw");
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
        audio_init(platform_sound_required);
        EXPECT_EQ(audio_device.format, AUDIO_S16LSB);
        EXPECT_EQ(audio_device.channels, 1);

        std::vector<std::uint8_t> tone;
        for (int i = 0; i < 2205; ++i) tone.push_back(i % 20 < 10 ? 0xF0 : 0x10);  // 1102 Hz square
        const std::string wav = dir.file("tone.wav");
        fixture::write_wav(wav, 22050, 1, 8, tone);
        const Sample* sample = audio_load_sample(wav.c_str());

        audio_volume.store(master, std::memory_order_relaxed);
        // The device writes silence from the moment it opens; on a busy
        // machine that can be many buffers before the tone starts. Count the
        // capture from the play, not from the open.
        const std::uintmax_t before_play = file_size(output);
        EXPECT_EQ(audio_play(sample, 256, 65536, 1), 0);
        // The audio thread runs when the machine lets it: wait for a few
        // buffers' worth in the file rather than for a fixed time.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (file_size(output) < before_play + CAPTURE_BYTES && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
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

// No sound device to be had: a driver the library does not have (the sound
// subsystem does not start), and the disk driver writing into a folder that
// is not there (the device does not open).
// The classic library starts its sound subsystem even without the driver
// and only fails to open the device, so an unknown driver stops the console
// build at either line, as the library has it.
struct NoDevice {
    const char* driver;
    const char* file;           // under a missing folder; null: not set
    const char* platform_lines;  // where the console build stops (a pattern)
};
const NoDevice NO_DEVICES[] = {
    {"nosuchdriver", nullptr, "(107|117)"},
    {"disk", "missing/output.raw", "117"},
};

void take_away_the_device(const NoDevice& c, const fixture::TempDir& dir) {
    setenv("SDL_AUDIODRIVER", c.driver, 1);
    if (c.file) setenv("SDL_DISKAUDIOFILE", dir.file(c.file).c_str(), 1);
}

#ifdef GYROTUBE_CONSOLE

TEST(AudioNoDevice, IsFatalOnTheConsole) {
    for (const NoDevice& c : NO_DEVICES) {
        SCOPED_TRACE(c.driver);
        fixture::TempDir dir;
        take_away_the_device(c, dir);
        EXPECT_EXIT(audio_init(platform_sound_required), ::testing::ExitedWithCode(1),
                    std::string("src/audio:") + c.platform_lines + ": ");
    }
}

#else

// The desktop warns once, naming the cause, and plays on: a one-shot sound
// still runs to its end and frees its voice, as the mixer goes on without a
// device to hear it.
TEST(AudioNoDevice, TheDesktopWarnsOnceAndTheVoicesStillRun) {
    for (const NoDevice& c : NO_DEVICES) {
        SCOPED_TRACE(c.driver);
        fixture::TempDir dir;
        take_away_the_device(c, dir);
        ::testing::internal::CaptureStderr();
        audio_init(platform_sound_required);
        const std::string warning = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(std::regex_match(warning, std::regex("[^\\n]*: warning: [^\\n]+; playing without sound\\n")))
            << warning;
        EXPECT_EQ(audio_device.freq, AUDIO_RATE);

        const std::string wav = dir.file("blip.wav");
        fixture::write_wav(wav, 22050, 1, 8, std::vector<std::uint8_t>(2205, 0xC0));  // 0.1 s
        const Sample* sample = audio_load_sample(wav.c_str());
        const int voice = audio_play(sample, 256, 65536, 0);
        ASSERT_EQ(voice, 0);
        for (int waited = 0; waited < 5000 && audio_voices[voice].length != 0; waited += 10) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(audio_voices[voice].length, 0u) << "the voice never ended";
        audio_free_samples();
        audio_shutdown();
    }
}

#endif

}  // namespace
