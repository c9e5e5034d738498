// Sample loading: WAV files written by the tests, and the conversion of the
// formats a plain PCM WAV cannot carry, fed to audio_make_sample directly.

#include "audio.h"
#include "platform.h"
#include "cache.h"
#include "fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Frames = std::vector<std::int16_t>;

// Copies the sample's first s->frames values into a vector, so a whole sample can be compared with
// one EXPECT_EQ and printed on failure.
Frames frames_of(const Sample* s) { return Frames(s->data, s->data + s->frames); }

// Little-endian bytes of signed 16-bit values.
Bytes s16le(const std::vector<int>& values) {
    // Each value is split low byte first; -2, for example, gives 0xFE then 0xFF, the bytes a
    // 16-bit little-endian WAV carries.
    Bytes out;
    for (int v : values) {
        out.push_back(static_cast<std::uint8_t>(v & 0xFF));
        out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    }
    return out;
}

// The spec is zero-initialised, so every field but rate, format and channel count is 0 when it
// reaches audio_make_sample.
SDL_AudioSpec file_format(int rate, Uint16 format, Uint8 channels) {
    SDL_AudioSpec s{};
    s.freq = rate;
    s.format = format;
    s.channels = channels;
    return s;
}

// Frees the frame buffer first, while the struct that points to it still exists, then the struct,
// both with std::free.
struct SampleFree {
    void operator()(Sample* s) const {
        std::free(s->data);
        std::free(s);
    }
};
using OwnedSample = std::unique_ptr<Sample, SampleFree>;

Frames frames_of(const OwnedSample& s) { return frames_of(s.get()); }

// Every made sample is named "test.wav", the name the cut message and the rate error are expected
// to print. The default mixer rate gives a step of AUDIO_UNITY.
OwnedSample make(Uint16 format, Uint8 channels, const Bytes& raw, int rate = AUDIO_RATE) {
    const SDL_AudioSpec file = file_format(rate, format, channels);
    return OwnedSample(audio_make_sample("test.wav", &file, raw.data(), static_cast<Uint32>(raw.size())));
}

class Samples : public ::testing::Test {
protected:
    // The threadsafe death-test style re-runs the test binary, so each death-test child opens its
    // own device through SetUp instead of inheriting the parent's.
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        setenv("SDL_AUDIODRIVER", "dummy", 1);  // no sound card needed
        audio_init(platform_sound_required);
    }
    fixture::TempDir dir;
};

TEST_F(Samples, DeviceRunsTheMixersFormat) {
    EXPECT_EQ(audio_device.freq, AUDIO_RATE);
    EXPECT_EQ(audio_device.format, AUDIO_S16LSB);
    EXPECT_EQ(audio_device.channels, 1);
    EXPECT_EQ(audio_device.samples, AUDIO_BUFFER_FRAMES);
}

// The step is rate * 256 / 22050 with the fraction dropped: 8000 gives 2048000 / 22050 = 92.9, so
// 92, and 48000 gives 557.3, so 557. 22050 itself is the unity step 256.
TEST_F(Samples, StepIsTheRateRatioIn8Dot8Truncated) {
    const struct {
        int rate;
        std::uint16_t step;
    } cases[] = {{22050, 256}, {44100, 512}, {11025, 128}, {8000, 92}, {48000, 557}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        const std::string path = dir.file("rate" + std::to_string(c.rate) + ".wav");
        fixture::write_wav(path, c.rate, 1, 16, s16le({1, -2, 3}));
        const Sample* s = audio_load_sample(path.c_str());
        EXPECT_EQ(s->step, c.step);
        EXPECT_EQ(frames_of(s), (Frames{1, -2, 3}));  // copied whatever the rate
    }
}

// Frames from each readable WAV layout, loaded from a file.
TEST_F(Samples, WavFilesBecomeSigned16BitMono) {
    // U8 maps 0x80 to 0 and 0x00 and 0xFF to the 16-bit extremes. Stereo frames are averaged and
    // halved toward zero: 100 and -101 sum to -1, giving 0, and -3 and 0 give -1. The full-scale
    // pairs show the sum does not overflow. A trailing partial frame is dropped, so three S16
    // values in stereo leave (10 + 20) / 2 = 15.
    const struct {
        const char* name;
        int channels, bits;
        Bytes data;
        Frames expected;
    } cases[] = {
        {"U8 widened", 1, 8, {0x80, 0xFF, 0x00, 0x81, 0x7F}, {0, 32767, -32768, 511, -1}},
        {"S16 stereo averaged toward zero", 2, 16, s16le({100, -101, -3, 0, 32767, 32767, -32768, -32768}),
         {0, -1, 32767, -32768}},
        {"U8 stereo", 2, 8, {0xFF, 0x00, 0x81, 0x83}, {0, 767}},
        {"S16 stereo, incomplete last frame dropped", 2, 16, s16le({10, 20, 30}), {15}},
        {"U8 three channels, incomplete last frame dropped", 3, 8, {0x81, 0x81, 0x81, 0x90, 0x90}, {511}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(std::string(c.name) + ".wav");
        fixture::write_wav(path, AUDIO_RATE, c.channels, c.bits, c.data);
        const Sample* s = audio_load_sample(path.c_str());
        EXPECT_EQ(frames_of(s), c.expected);
        // frames counts converted mono frames, not input values or bytes.
        EXPECT_EQ(s->frames, c.expected.size());
    }
}

// Formats and layouts that reach the conversion only from other readers.
TEST_F(Samples, ConvertsEveryFormatTheLoaderAccepts) {
    // Unsigned 16-bit flips around 0x8000, so 0x9234 becomes 0x1234 in either byte order. Channels
    // are widened before averaging: four-channel S8 127, 127, -128, -128 sums to -2 and quarters
    // to 0, and 511, 0, 0, 0 quarters to 127. Bytes past the last whole frame are ignored.
    const struct {
        const char* name;
        Uint16 format;
        Uint8 channels;
        Bytes raw;
        Frames expected;
    } cases[] = {
        {"S8", AUDIO_S8, 1, {0x01, 0x02, 0xFF, 0xFE, 0x7F, 0x80, 0x00}, {511, 512, -1, -512, 32767, -32768, 0}},
        {"U8", AUDIO_U8, 1, {0x80, 0xFF, 0x00, 0x81, 0x7F}, {0, 32767, -32768, 511, -1}},
        {"U16LSB", AUDIO_U16LSB, 1, {0x00, 0x80, 0xFF, 0xFF, 0x00, 0x00, 0x34, 0x92}, {0, 32767, -32768, 0x1234}},
        {"U16MSB", AUDIO_U16MSB, 1, {0x80, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x92, 0x34}, {0, 32767, -32768, 0x1234}},
        {"S16MSB", AUDIO_S16MSB, 1, {0x12, 0x34, 0xFF, 0xFE, 0x80, 0x00}, {4660, -2, -32768}},
        {"S16LSB", AUDIO_S16LSB, 1, {0x34, 0x12, 0xFE, 0xFF}, {4660, -2}},
        {"S16MSB stereo toward zero", AUDIO_S16MSB, 2, {0x00, 0x64, 0xFF, 0x9B, 0xFF, 0xFD, 0x00, 0x00}, {0, -1}},
        {"S8 four channels", AUDIO_S8, 4, {0x7F, 0x7F, 0x80, 0x80, 0x01, 0x00, 0x00, 0x00}, {0, 127}},
        {"U16LSB three channels, partial frame", AUDIO_U16LSB, 3, {0, 0x80, 0, 0x80, 0, 0x80, 0, 0}, {0}},
        {"odd byte count of 16-bit mono", AUDIO_S16LSB, 1, {0x01, 0x00, 0x02}, {1}},
        {"no data", AUDIO_S16MSB, 1, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const OwnedSample s = make(c.format, c.channels, c.raw);
        EXPECT_EQ(frames_of(s), c.expected);
        EXPECT_EQ(s->step, AUDIO_UNITY);
    }
}

// Only format and channel count decide: whatever matches the device's is
// taken as it stands, bytes and all.
TEST_F(Samples, CopiesWhenFormatAndChannelsMatchTheDevice) {
    // With the device on S16MSB, an S16MSB mono file is copied byte for byte, and its 44100 Hz
    // rate still sets the step to 512. An S16LSB file no longer matches, so it is converted and
    // reads 0x12, 0x34 as 0x3412.
    const Bytes raw = {0x12, 0x34, 0x56, 0x78};
    audio_device.format = AUDIO_S16MSB;
    const OwnedSample copied = make(AUDIO_S16MSB, 1, raw, 44100);
    EXPECT_EQ(std::memcmp(copied->data, raw.data(), raw.size()), 0);
    EXPECT_EQ(copied->step, 512);
    const OwnedSample converted = make(AUDIO_S16LSB, 1, raw);
    EXPECT_EQ(frames_of(converted), (Frames{0x3412, 0x7856}));
}

TEST_F(Samples, CutsSamplesLongerThanAVoiceCanHold) {
    std::vector<int> values(AUDIO_MAX_FRAMES + 5000);
    // Each value is its index mod 30000, so finding (AUDIO_MAX_FRAMES - 1) % 30000 in the last
    // kept frame shows the start is kept and the rest dropped.
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<int>(i % 30000);
    fixture::CaptureStdout out;
    const OwnedSample s = make(AUDIO_S16LSB, 1, s16le(values));
    EXPECT_EQ(out.text(), "Sample cut to 65535 frames: test.wav\n");
    ASSERT_EQ(s->frames, AUDIO_MAX_FRAMES);
    EXPECT_EQ(s->data[AUDIO_MAX_FRAMES - 1], (AUDIO_MAX_FRAMES - 1) % 30000);

    fixture::CaptureStdout quiet;
    // Exactly AUDIO_MAX_FRAMES frames fit, so nothing is cut and nothing is printed.
    EXPECT_EQ(make(AUDIO_U8, 1, Bytes(AUDIO_MAX_FRAMES, 0x80))->frames, AUDIO_MAX_FRAMES);
    EXPECT_EQ(quiet.text(), "");
}

TEST_F(Samples, LoadsEachNameOnceAndListsThemAtExitInBucketOrder) {
    const std::vector<std::string> names = {"crash", "jump", "engine", "bell", "sparks", "horn", "gong"};
    std::vector<std::string> paths;
    for (const std::string& n : names) {
        paths.push_back(dir.file(n + ".wav"));
        fixture::write_wav(paths.back(), AUDIO_RATE, 1, 8, {0x80, 0x90});
    }
    fixture::CaptureStdout loading;
    std::vector<const Sample*> first;
    for (const std::string& p : paths) first.push_back(audio_load_sample(p.c_str()));
    // A second load of each path returns the first pointer and prints no second "Loading sample"
    // line.
    for (std::size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(audio_load_sample(paths[i].c_str()), first[i]);
    std::string expected_loading;
    for (const std::string& p : paths) expected_loading += "Loading sample: " + p + "\n";
    EXPECT_EQ(loading.text(), expected_loading);

    // Buckets 0..15 in turn, newest first within one.
    std::vector<std::string> order = paths;
    // Reversing first and then sorting stably by bucket keeps newest-first order within each
    // bucket.
    std::reverse(order.begin(), order.end());
    std::stable_sort(order.begin(), order.end(), [](const std::string& a, const std::string& b) {
        return cache_bucket(a.c_str()) < cache_bucket(b.c_str());
    });
    std::string expected_listing = "Free samples:\n";
    for (const std::string& p : order) expected_listing += "\t" + p + "\n";

    // A voice is left playing, so the test can show that audio_free_samples also silences the
    // voices.
    audio_play(first[0], 256, 65536, 1);
    fixture::CaptureStdout freeing;
    audio_free_samples();
    EXPECT_EQ(freeing.text(), expected_listing);
    for (const Voice& v : audio_voices) EXPECT_EQ(v.length, 0u);
    EXPECT_EQ(audio_active, 0);
}

TEST_F(Samples, RefusesFormatsOutsideTheSix) {
    const struct {
        const char* name;
        Uint16 format;
        Uint8 channels;
    } cases[] = {
        {"32-bit signed", 0x8020, 1},
        {"32-bit float", 0x8120, 2},
        {"zero channels", AUDIO_S16LSB, 0},
        {"zero channels, 8-bit", AUDIO_U8, 0},
    };
    const Bytes raw(16, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is a death test: the child must exit with code 1 after printing exactly this
        // one line, even though there are 16 bytes of data.
        EXPECT_EXIT(make(c.format, c.channels, raw), ::testing::ExitedWithCode(1), "^Unsupported audio format\n$");
    }
}

// The step must land in 1..65535. 86 * 256 / 22050 = 0.998 truncates to 0, while 87 gives 1.
// 5644800 * 256 / 22050 is exactly 65536, while 5644799 gives 65535.
TEST_F(Samples, RefusesRatesTheMixerCannotStep) {
    // At 22050 frames a second the 8.8 step is 0 below 87 Hz (a one-shot
    // sound would never end) and does not fit 16 bits from 5644800 Hz.
    const struct {
        int rate;
        bool taken;
    } cases[] = {{86, false}, {87, true}, {1, false}, {0, false}, {-8000, false},
                 {5644799, true}, {5644800, false}, {2000000000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        if (c.taken) {
            EXPECT_NE(make(AUDIO_S16LSB, 1, s16le({1}), c.rate)->step, 0);
        } else {
            // The designed text, then the file and the rates the mixer plays.
            EXPECT_EXIT(make(AUDIO_S16LSB, 1, s16le({1}), c.rate), ::testing::ExitedWithCode(1),
                        "^Unsupported audio format: test\\.wav plays at " + std::to_string(c.rate) +
                            " Hz; the mixer plays 87 to 5644799 Hz\n$");
        }
    }
}

TEST_F(Samples, OnlySigned16BitMonoFramesAreCopiedWhateverTheDeviceRuns) {
    // A device of an 8-bit format: a file of that format is converted, not
    // copied as if its frames were 16-bit (which reads past the file's data).
    audio_device.format = AUDIO_S8;
    // The S8 bytes 1 and 2 widen to 511 and 512, as in the conversion table.
    EXPECT_EQ(frames_of(make(AUDIO_S8, 1, Bytes{1, 2})), (Frames{511, 512}));
    // Sets the device back, so later code in this process sees the mixer's format again.
    audio_device.format = AUDIO_S16LSB;
}

TEST_F(Samples, ASoundWithNoFramesIsSafeToMakeAndToPlay) {
    // Data may be null when the length is 0, and a single byte is less than one frame in either
    // two-channel format.
    for (const Uint16 format : {AUDIO_S16LSB, AUDIO_U8}) {  // copied and converted
        SCOPED_TRACE(format);
        const SDL_AudioSpec file = file_format(AUDIO_RATE, format, 1);
        const OwnedSample sample(audio_make_sample("empty.wav", &file, nullptr, 0));
        EXPECT_EQ(sample->frames, 0u);
        const OwnedSample torn = make(format, 2, Bytes(1, 7));  // less than one frame
        EXPECT_EQ(torn->frames, 0u);
        // A frameless sample still gets a voice, and one mix call must free it.
        const int voice = audio_play(sample.get(), AUDIO_UNITY, 0x10000, 1);
        ASSERT_GE(voice, 0);
        // Two bytes per frame make one device buffer of 16-bit mono frames.
        Uint8 buffer[2 * AUDIO_BUFFER_FRAMES];
        audio_mix(nullptr, buffer, sizeof buffer);
        EXPECT_EQ(audio_voices[voice].length, 0u) << "the voice is free at once";
        // Clears the voices, so the next format starts from an idle mixer.
        audio_stop_all();
    }
}

// All three failures must stop at the same load line, src/audio:198; only the missing file also
// pins the system error text.
TEST_F(Samples, UnreadableFilesAreFatalAtTheLoadLine) {
    const std::string missing = dir.file("missing.wav");
    EXPECT_EXIT(audio_load_sample(missing.c_str()), ::testing::ExitedWithCode(1),
                "src/audio:198: .*: No such file or directory\n$");
    const std::string text = dir.file("text.wav");
    fixture::write_file(text, "this is not a sound\n");
    EXPECT_EXIT(audio_load_sample(text.c_str()), ::testing::ExitedWithCode(1), "src/audio:198: ");
    const std::string deep = dir.file("deep.wav");
    fixture::write_wav(deep, AUDIO_RATE, 1, 24, Bytes(12, 0));  // 24-bit PCM: the reader refuses it
    EXPECT_EXIT(audio_load_sample(deep.c_str()), ::testing::ExitedWithCode(1), "src/audio:198: ");
}

}  // namespace
