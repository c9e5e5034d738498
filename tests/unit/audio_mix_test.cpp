// The mixer and the voice operations, driven directly: voices are prepared by
// hand or through audio_play, and audio_mix is called as the device would.
// No device is open, so the audio lock does nothing here.

#include "audio.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Voice positions, lengths and steps are 16.16 fixed point: the high 16 bits count frames, so ONE
// is one frame and ONE / 2 is half a frame.
constexpr std::uint32_t ONE = 65536;  // one frame, 16.16

// An output buffer of AUDIO_BUFFER_FRAMES frames.
using Buffer = std::vector<std::int16_t>;

// audio_mix takes its length in bytes, two per mono 16-bit frame, so 512 frames is 1024 bytes.
// fill shows which frames the mixer left untouched.
Buffer mix(int frames = AUDIO_BUFFER_FRAMES, std::int16_t fill = 0) {
    Buffer out(frames, fill);
    audio_mix(nullptr, reinterpret_cast<Uint8*>(out.data()), frames * 2);
    return out;
}

void set_voice(int v, const std::vector<std::int16_t>& frames, std::uint32_t step, std::uint16_t volume,
               std::uint8_t loop, std::uint32_t pos = 0) {
    // The length is the frame count in 16.16, so 300 frames is 300 * ONE. audio_active is set
    // because the mixer does nothing while it is zero. The voice points into frames, so the vector
    // must outlive every mix that reads it.
    audio_voices[v] = {frames.data(), static_cast<std::uint32_t>(frames.size()) * ONE, pos, step, volume, loop};
    audio_active = 1;
}

class Mixer : public ::testing::Test {
protected:
    // Every test starts with all voices free and a known master, so voices left by an earlier test
    // never reach the next one.
    void SetUp() override {
        audio_stop_all();
        audio_volume.store(AUDIO_UNITY / 2, std::memory_order_relaxed);
    }
};

TEST_F(Mixer, LeavesTheBufferUntouchedWhenNothingIsActive) {
    const std::vector<std::int16_t> loud(300, 12345);
    set_voice(0, loud, ONE, 256, 1);
    // Cleared after set_voice has set it: even with a playable voice present, the mixer must leave
    // both the buffer and the position alone.
    audio_active = 0;
    const Buffer out = mix(AUDIO_BUFFER_FRAMES, 0x5A5A);
    EXPECT_EQ(out, Buffer(AUDIO_BUFFER_FRAMES, 0x5A5A));
    EXPECT_EQ(audio_voices[0].pos, 0u);
}

// One constant frame value per voice, mixed at a master volume: the value of
// output frame 0 (every frame is the same).
struct LevelCase {
    const char* name;
    std::vector<std::int16_t> values;     // one voice per value
    std::vector<std::uint16_t> volumes;   // same count
    std::uint16_t master;
    std::int16_t expected;
};

TEST_F(Mixer, ScalesClipsAndFloorsAsDesigned) {
    // Traced through the reference below: each voice adds value * volume, the sum is clipped and
    // shifted down 8, then multiplied by master and shifted down 8. For example, 1000 * 256 >> 8 =
    // 1000, then * 128 >> 8 = 500. For -3 at volume 128, -384 >> 8 floors to -2. With master 512,
    // 30000 * 512 >> 8 = 60000, which as 16 bits is -5536.
    const LevelCase cases[] = {
        {"unity at full master", {1000}, {256}, 256, 1000},
        {"unity at start master", {1000}, {256}, 128, 500},
        {"minus one floors to minus one", {-1}, {256}, 128, -1},
        {"plus one floors to zero", {1}, {256}, 128, 0},
        {"four full voices clip", {32767, 32767, 32767, 32767}, {256, 256, 256, 256}, 256, 32767},
        {"four full voices clip, then halve", {32767, 32767, 32767, 32767}, {256, 256, 256, 256}, 128, 16383},
        {"sum exactly -8388608", {-32768}, {256}, 256, -32768},
        {"sum -8388609 clips", {-32768, -1}, {256, 1}, 256, -32768},
        {"sum exactly 8388352", {32767}, {256}, 256, 32767},
        {"sum 8388351 shifts", {32767, -1}, {256, 1}, 256, 32766},
        {"sum 8388353 clips", {32767, 1}, {256, 1}, 256, 32767},
        {"gain above unity clips high", {32767}, {257}, 256, 32767},
        {"gain above unity clips low", {-32768}, {257}, 256, -32768},
        {"gain below unity floors", {-3}, {128}, 256, -2},
        {"master zero is silence", {20000}, {256}, 0, 0},
        {"master above unity truncates to 16 bits", {30000}, {256}, 512, -5536},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.name);
        audio_stop_all();
        std::vector<std::vector<std::int16_t>> frames;
        // Each sound is 300 equal frames looped at ONE, so every output frame has the same value
        // and the first and last frames are enough to check.
        for (std::int16_t value : c.values) frames.emplace_back(300, value);
        for (std::size_t v = 0; v < frames.size(); ++v) set_voice(static_cast<int>(v), frames[v], ONE, c.volumes[v], 1);
        audio_volume.store(c.master, std::memory_order_relaxed);
        const Buffer out = mix();
        EXPECT_EQ(out[0], c.expected);
        EXPECT_EQ(out[AUDIO_BUFFER_FRAMES - 1], c.expected);
    }
}

// Frame i holds i + 1, so an output value names the sample frame that was read; zero stays free to
// mean silence.
std::vector<std::int16_t> ramp(int frames) {
    std::vector<std::int16_t> r(frames);
    for (int i = 0; i < frames; ++i) r[i] = static_cast<std::int16_t>(i + 1);
    return r;
}

TEST_F(Mixer, OneShotEndsInsideTheBufferAndClearsActive) {
    const std::vector<std::int16_t> sound = ramp(100);
    set_voice(1, sound, ONE, 256, 0);
    audio_volume.store(256, std::memory_order_relaxed);
    const Buffer out = mix();
    // At volume 256 and master 256 the ramp comes through unchanged for its 100 frames, followed
    // by silence.
    for (int i = 0; i < 100; ++i) ASSERT_EQ(out[i], i + 1) << "frame " << i;
    for (int i = 100; i < AUDIO_BUFFER_FRAMES; ++i) ASSERT_EQ(out[i], 0) << "frame " << i;
    EXPECT_EQ(audio_voices[1].length, 0u);
    EXPECT_EQ(audio_voices[1].data, nullptr);
    // The flag drops to zero once no voice has anything left after the buffer.
    EXPECT_EQ(audio_active, 0);
}

TEST_F(Mixer, ShortLoopContinuesSeamlesslyIntoTheNextBuffer) {
    const std::vector<std::int16_t> sound = ramp(100);
    set_voice(0, sound, ONE, 256, 1);
    audio_volume.store(256, std::memory_order_relaxed);
    const Buffer first = mix();
    // A 100-frame loop inside one buffer: the output repeats 1..100.
    for (int i = 0; i < AUDIO_BUFFER_FRAMES; ++i) ASSERT_EQ(first[i], i % 100 + 1) << "frame " << i;
    EXPECT_EQ(audio_active, 1);
    // Stored as the remainder, so that the position cannot creep upwards.
    EXPECT_EQ(audio_voices[0].pos, 56 * ONE);
    const Buffer second = mix();
    // The second buffer carries on from frame 256 of the endless ramp, so its frame i reads (256 +
    // i) % 100 + 1.
    for (int i = 0; i < AUDIO_BUFFER_FRAMES; ++i) ASSERT_EQ(second[i], (256 + i) % 100 + 1) << "frame " << i;
}

TEST_F(Mixer, FractionalStepRepeatsAndSkipsFrames) {
    const std::vector<std::int16_t> sound = ramp(1000);
    set_voice(0, sound, ONE / 2, 256, 0);
    set_voice(1, sound, 3 * ONE / 2, 256, 0, 10 * ONE);
    audio_volume.store(256, std::memory_order_relaxed);
    const Buffer out = mix(8);
    // voice 0 reads 0,0,1,1,2,2,3,3; voice 1 reads 10,11,13,14,16,17,19,20 (plus one each)
    const Buffer expected = {1 + 11, 1 + 12, 2 + 14, 2 + 15, 3 + 17, 3 + 18, 4 + 20, 4 + 21};
    EXPECT_EQ(out, expected);
    // Eight frames at half a frame each move voice 0 by 4 frames, and voice 1 moves 8 * 1.5 = 12
    // frames, from 10 to 22.
    EXPECT_EQ(audio_voices[0].pos, 4 * ONE);
    EXPECT_EQ(audio_voices[1].pos, 22 * ONE);
}

// The mixer as designed, frame by frame, every position from the buffer's
// start; the stored position of a loop is advanced to its remainder.
struct ReferenceMixer {
    Voice voices[AUDIO_VOICES];
    std::uint8_t active;

    // Each output frame recomputes a voice's position as pos + i * step from the buffer's start. A
    // one-shot that reaches its end is freed at that frame and adds nothing afterwards, while a
    // loop past its end is reduced by whole lengths.
    Buffer mix(int n, std::uint16_t master) {
        Buffer out(n);  // what the library left there
        // When inactive it returns zeros, which matches the zero fill that this file's mix() gives
        // the real mixer.
        if (!active) return out;
        for (int i = 0; i < n; ++i) {
            std::int32_t sum = 0;
            for (Voice& v : voices) {
                if (v.length == 0) continue;
                std::uint32_t p = v.pos + static_cast<std::uint32_t>(i) * v.step;
                if (p >= v.length) {
                    if (!v.loop) {
                        v.data = nullptr;
                        v.length = 0;
                        continue;
                    }
                    // The subtractions bring p below the length even for a loop held many lengths
                    // beyond its end.
                    p -= v.length;
                    while (p >= v.length) p -= v.length;
                }
                // Product and sum are added as unsigned 32-bit values so that an overflow wraps
                // rather than being signed overflow. One voice at volume 65535 fits, but several
                // can exceed the range.
                sum = static_cast<std::int32_t>(static_cast<std::uint32_t>(sum) +
                                                static_cast<std::uint32_t>(v.data[p >> 16] * v.volume));
            }
            std::int32_t value;
            // -8388608 is -32768 * 256 and 8388352 is 32767 * 256: the widest sums that still
            // shift down to a 16-bit value.
            if (sum < -8388608) value = -32768;
            else if (sum > 8388352) value = 32767;
            else value = sum >> 8;
            // The cast cuts the master product to 16 bits, which is how a master above 256 wraps
            // in the level table.
            out[i] = static_cast<std::int16_t>((value * master) >> 8);
        }
        // After the buffer, each stored position moves by n * step. A loop keeps the remainder
        // modulo its length, a finished one-shot is freed, and active stays set only while some
        // voice is left.
        active = 0;
        for (Voice& v : voices) {
            if (v.length == 0) continue;
            const std::uint32_t p = v.pos + static_cast<std::uint32_t>(n) * v.step;
            if (p < v.length) {
                v.pos = p;
                active = 1;
            } else if (v.loop) {
                v.pos = p % v.length;
                active = 1;
            } else {
                v.data = nullptr;
                v.length = 0;
            }
        }
        return out;
    }
};

TEST_F(Mixer, MatchesTheFrameByFrameArithmeticBitForBit) {
    // A fixed seed and a linear congruential generator give the same trials on every run.
    // next(range) maps the top 24 bits of the state onto [0, range).
    std::uint32_t seed = 2024;
    auto next = [&seed](std::uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<std::uint32_t>((std::uint64_t{seed >> 8} * range) >> 24);
    };
    std::vector<std::vector<std::int16_t>> sounds;
    for (int s = 0; s < 8; ++s) {
        sounds.emplace_back(1 + next(3000));
        for (std::int16_t& f : sounds.back()) f = static_cast<std::int16_t>(next(65536) - 32768);
    }
    std::vector<std::int16_t> longest(AUDIO_MAX_FRAMES);
    for (std::int16_t& f : longest) f = static_cast<std::int16_t>(next(65536) - 32768);
    // The steps include 0 (a voice that never moves) and 1 (a 65536th of a frame), besides
    // fractions and three frames a frame.
    constexpr std::uint32_t steps[] = {ONE, ONE / 2, 3 * ONE / 4, 7 * ONE / 4, 12345, 3 * ONE, 0, 1};
    // Volumes above 256, up to 65535, push the sums into the clip and into the unsigned wrap.
    constexpr std::uint16_t volumes[] = {256, 128, 1, 300, 65535, 64};
    for (int trial = 0; trial < 300; ++trial) {
        SCOPED_TRACE(trial);
        ReferenceMixer ref{};
        for (int v = 0; v < AUDIO_VOICES; ++v) {
            // One voice in five is left free.
            if (next(5) == 0) {
                audio_voices[v] = Voice{};
                continue;
            }
            const auto& sound = sounds[next(8)];
            Voice voice{sound.data(), static_cast<std::uint32_t>(sound.size()) * ONE, 0, steps[next(8)],
                        volumes[next(6)], static_cast<std::uint8_t>(next(2))};
            voice.pos = next(voice.length);
            if (next(10) == 0) voice.pos = voice.length + next(voice.length);  // a loop held beyond its end
            if (next(20) == 0) {  // close to 2^32, where positions wrap inside the buffer
                // 0xFFF00000 is one step of 16 * ONE (0x100000) short of 2^32, and the subtraction
                // adds fewer than 16 more steps, so the wrap falls early in the buffer.
                voice = {longest.data(), AUDIO_MAX_FRAMES * ONE, 0xFFF00000u - next(0x1000000), 16 * ONE, 256,
                         voice.loop};
            }
            // Both mixers get the same voice, and they then run side by side for three buffers
            // without being synced again, so a difference in a stored position or ending would
            // surface in a later buffer.
            audio_voices[v] = ref.voices[v] = voice;
        }
        audio_active = ref.active = 1;
        const std::uint16_t master = static_cast<std::uint16_t>(next(300));
        audio_volume.store(master, std::memory_order_relaxed);
        for (int buffer = 0; buffer < 3; ++buffer) {
            // Buffer lengths run from 1 to twice AUDIO_BUFFER_FRAMES, covering buffers both
            // shorter and longer than the usual one.
            const int n = 1 + static_cast<int>(next(AUDIO_BUFFER_FRAMES * 2));
            const Buffer expected = ref.mix(n, master);
            ASSERT_EQ(mix(n), expected) << "buffer " << buffer;
            for (int v = 0; v < AUDIO_VOICES; ++v) {
                ASSERT_EQ(audio_voices[v].length, ref.voices[v].length) << "voice " << v;
                ASSERT_EQ(audio_voices[v].pos, ref.voices[v].pos) << "voice " << v;
            }
            ASSERT_EQ(audio_active, ref.active);
        }
    }
}

// A loop whose frames a buffer reads more than once is mixed from a copy of
// its frames repeated; the copy must follow the voice as its loop, its step,
// its position and the buffer's length change between buffers.
TEST_F(Mixer, LoopsShorterThanABufferStayExactAsTheyChange) {
    std::uint32_t seed = 77;
    const auto noise = [&seed](int frames) {
        std::vector<std::int16_t> sound(frames);
        for (std::int16_t& f : sound) {
            seed = seed * 1664525u + 1013904223u;
            f = static_cast<std::int16_t>(seed >> 16);
        }
        return sound;
    };
    // At these steps one, seven and hundred are read more than once within a buffer; long_loop, at
    // half a frame a step, is not.
    const std::vector<std::int16_t> one = noise(1), seven = noise(7), other_seven = noise(7), hundred = noise(100),
                                    long_loop = noise(700);
    // other_seven has seven's length but different frames, so a repeated copy kept from the
    // earlier loop would show in the output.
    const Sample seven_sample{const_cast<std::int16_t*>(other_seven.data()), 7, AUDIO_UNITY};
    const Sample hundred_sample{const_cast<std::int16_t*>(hundred.data()), 100, AUDIO_UNITY};
    set_voice(0, seven, ONE, 256, 1);
    set_voice(1, one, 3 * ONE / 4, 200, 1);
    set_voice(2, hundred, 7 * ONE / 4, 100, 1);
    set_voice(3, long_loop, ONE / 2, 60, 1);
    const struct {
        const char* change;
        void (*apply)(const Sample& seven, const Sample& hundred);
        int frames;
    } steps[] = {
        {"as started", [](const Sample&, const Sample&) {}, AUDIO_BUFFER_FRAMES},
        {"running on", [](const Sample&, const Sample&) {}, AUDIO_BUFFER_FRAMES},
        {"a higher pitch reads further", [](const Sample&, const Sample& h) { audio_modify(2, &h, 0, 0x30000, 1); },
         AUDIO_BUFFER_FRAMES},
        {"a longer buffer", [](const Sample&, const Sample&) {}, 2 * AUDIO_BUFFER_FRAMES},
        {"a one-frame buffer", [](const Sample&, const Sample&) {}, 1},
        {"another loop of the same length",
         [](const Sample& s, const Sample&) {
             // Stopping voice 0 first makes it the first free voice, so audio_play puts the sample
             // there, looping at pitch 1.25 (0x14000).
             audio_stop(0);
             audio_play(&s, 256, 0x14000, 1);
         },
         AUDIO_BUFFER_FRAMES},
        {"held past its end", [](const Sample&, const Sample&) { audio_voices[2].pos = audio_voices[2].length + 5 * ONE; },
         AUDIO_BUFFER_FRAMES},
        {"a length of part of a frame",
         [](const Sample&, const Sample&) { audio_voices[1].length = ONE / 2 + ONE / 4; }, AUDIO_BUFFER_FRAMES},
        {"the same loop started again", [](const Sample& s, const Sample&) {
             // The same sample is started again from position 0, after its earlier start has run
             // for a buffer.
             audio_stop(0);
             audio_play(&s, 256, 0x14000, 1);
         }, AUDIO_BUFFER_FRAMES},
    };
    ReferenceMixer ref{};
    audio_volume.store(200, std::memory_order_relaxed);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.change);
        // The reference takes the real voices after each change, so only this buffer's arithmetic
        // is compared, not how the change was made.
        step.apply(seven_sample, hundred_sample);
        for (int v = 0; v < AUDIO_VOICES; ++v) ref.voices[v] = audio_voices[v];
        ref.active = audio_active;
        // The master of 200 is passed to the reference by hand, matching the value stored above.
        ASSERT_EQ(mix(step.frames), ref.mix(step.frames, 200));
        for (int v = 0; v < AUDIO_VOICES; ++v) ASSERT_EQ(audio_voices[v].pos, ref.voices[v].pos) << "voice " << v;
    }
}

// A sample of frames frames of silence at the device's own rate.
struct TestSample {
    // frames_ is declared before sample, so the vector exists when sample takes its data pointer.
    // The frames stay zero because only length and step matter here.
    explicit TestSample(std::uint32_t frames, std::uint16_t step = AUDIO_UNITY)
        : frames_(frames), sample{frames_.data(), frames, step} {}
    std::vector<std::int16_t> frames_;
    Sample sample;
};

// A busy voice: frames_left whole frames before its end at step 65536.
Voice busy(const TestSample& s, std::uint32_t frames_left, std::uint8_t loop = 0) {
    // A position of length - frames_left * ONE leaves exactly frames_left frames at step ONE: a
    // 1000-frame sample with 3 left sits at 997 * ONE.
    const std::uint32_t length = s.sample.frames * ONE;
    return {s.sample.data, length, length - frames_left * ONE, ONE, 256, loop};
}

// Same set-up as Mixer: voices cleared and master reset before each test.
class Voices : public Mixer {};

TEST_F(Voices, PlayTakesTheFirstFreeVoiceWhateverTheScores) {
    TestSample held(1000), next(50);
    audio_voices[0] = busy(held, 1);
    audio_voices[1] = busy(held, 2);
    audio_voices[3] = busy(held, 3);
    // Voices 0, 1 and 3 are one-shots one to three frames from their end, but voice 2 is free and
    // takes the sound.
    EXPECT_EQ(audio_play(&next.sample, 200, 49152, 1), 2);
    const Voice& v = audio_voices[2];
    EXPECT_EQ(v.data, next.sample.data);
    EXPECT_EQ(v.length, 50 * ONE);
    EXPECT_EQ(v.pos, 0u);
    EXPECT_EQ(v.step, 49152u);  // pitch 0.75 on a sample at the device's rate
    EXPECT_EQ(v.volume, 200);
    EXPECT_EQ(v.loop, 1);
    EXPECT_EQ(audio_active, 1);
}

TEST_F(Voices, PlayStealsTheLowestScoreInWrappingArithmetic) {
    // Scores at step 65536: (2048 - 256) * left * 65536 modulo 2^32.
    // 10 frames 1174405120, 20 frames 2348810240, 37 frames 50331648 (wrapped),
    // 50 frames 1577058304.
    struct Case {
        const char* name;
        std::uint32_t left[AUDIO_VOICES];  // 0: looping
        int expected;
    };
    const Case cases[] = {
        {"fewest frames left", {20, 10, 50, 0}, 1},
        {"wrapped product wins", {20, 10, 50, 37}, 3},
        {"loops are never taken", {0, 0, 20, 0}, 2},
        {"equal scores keep the lower voice", {0, 10, 10, 0}, 1},
    };
    TestSample held(1000), next(50);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int v = 0; v < AUDIO_VOICES; ++v) {
            // A zero in the table stands for a loop 500 frames from its end.
            audio_voices[v] = c.left[v] ? busy(held, c.left[v]) : busy(held, 500, 1);
        }
        // Each case rewrites all four voices, so no case depends on the one before.
        EXPECT_EQ(audio_play(&next.sample, 256, ONE, 0), c.expected);
        EXPECT_EQ(audio_voices[c.expected].data, next.sample.data);
        EXPECT_EQ(audio_voices[c.expected].pos, 0u);
    }
}

TEST_F(Voices, PlayWithFourLoopsChangesNothing) {
    TestSample held(1000), next(50);
    for (int v = 0; v < AUDIO_VOICES; ++v) audio_voices[v] = busy(held, 100 + v, 1);
    // Cleared to show that a play which finds no voice does not set the flag either.
    audio_active = 0;
    Voice before[AUDIO_VOICES];
    std::memcpy(before, audio_voices, sizeof before);
    EXPECT_EQ(audio_play(&next.sample, 256, ONE, 0), -1);
    EXPECT_EQ(std::memcmp(before, audio_voices, sizeof before), 0);
    EXPECT_EQ(audio_active, 0);
}

TEST_F(Voices, ModifyTouchesOnlyAVoiceStillPlayingTheSample) {
    // The engine's own step of 512 makes a voice read two frames a frame at pitch ONE, as the step
    // check below expects.
    TestSample engine(1000, 512), bell(1000);
    ASSERT_EQ(audio_play(&engine.sample, 256, ONE, 1), 0);
    // The position is set by hand to show that a modify never moves it.
    audio_voices[0].pos = 123 * ONE;

    audio_modify(0, &engine.sample, 0, 0, 0);  // only the loop flag
    EXPECT_EQ(audio_voices[0].volume, 256);
    EXPECT_EQ(audio_voices[0].step, 2 * ONE);
    EXPECT_EQ(audio_voices[0].loop, 0);
    EXPECT_EQ(audio_voices[0].pos, 123 * ONE);

    audio_modify(0, &engine.sample, 1, 0x1C000, 1);
    EXPECT_EQ(audio_voices[0].volume, 1);
    EXPECT_EQ(audio_voices[0].step, 0x38000u);  // 1.75 times the sample's own 2.0
    EXPECT_EQ(audio_voices[0].loop, 1);
    EXPECT_EQ(audio_voices[0].pos, 123 * ONE);

    // The voice now holds bell's data, so a modify naming the engine must leave it as it is.
    audio_voices[0] = busy(bell, 10);  // the voice went to another sound
    const Voice taken = audio_voices[0];
    audio_modify(0, &engine.sample, 77, ONE, 1);
    EXPECT_EQ(std::memcmp(&taken, &audio_voices[0], sizeof taken), 0);

    // Indexes outside 0..3 are ignored, including one far past the table.
    for (int outside : {-1, 4, 1000}) audio_modify(outside, &bell.sample, 77, ONE, 1);
    EXPECT_EQ(std::memcmp(&taken, &audio_voices[0], sizeof taken), 0);
}

TEST_F(Voices, StopFreesOneVoiceAndIgnoresOthers) {
    TestSample held(1000);
    for (int v = 0; v < AUDIO_VOICES; ++v) audio_voices[v] = busy(held, 100, 1);
    audio_active = 1;
    // Out-of-range indexes do nothing.
    audio_stop(-1);
    audio_stop(4);
    for (const Voice& v : audio_voices) EXPECT_NE(v.length, 0u);
    audio_stop(2);
    EXPECT_EQ(audio_voices[2].length, 0u);
    EXPECT_EQ(audio_voices[2].data, nullptr);
    EXPECT_NE(audio_voices[1].length, 0u);
    EXPECT_EQ(audio_active, 1);  // the mixer clears it after its next buffer
    audio_stop_all();
    for (const Voice& v : audio_voices) EXPECT_EQ(v.length, 0u);
    EXPECT_EQ(audio_active, 0);
}

// The longest sample at twice the device's rate: a 16.16 length of all its
// frames would let the last buffer's positions wrap past 2^32 back into the
// sample, so the voice ends a little early instead, and for good.
TEST_F(Voices, LongestSampleAtAHighStepEndsInsteadOfWrapping) {
    TestSample longest(AUDIO_MAX_FRAMES, 2 * AUDIO_UNITY);
    for (std::int16_t& f : longest.frames_) f = 1000;
    audio_volume.store(256, std::memory_order_relaxed);
    const int voice = audio_play(&longest.sample, 256, ONE, 0);
    ASSERT_EQ(voice, 0);
    // The length falls short of 2^32 by one buffer's reading at two frames a frame.
    EXPECT_EQ(audio_voices[0].length, 0x100000000ull - AUDIO_BUFFER_FRAMES * 2 * ONE);
    int buffers = 0;
    while (audio_active && buffers < 1000) {
        mix();
        ++buffers;
    }
    EXPECT_EQ(buffers, 127);  // 65024 frames at two a frame
    // With nothing active, a further buffer is all zero.
    EXPECT_EQ(mix(), Buffer(AUDIO_BUFFER_FRAMES, 0));
    // Far from the limit a sample keeps all its frames at the same step.
    TestSample shorter(60000, 2 * AUDIO_UNITY);
    audio_play(&shorter.sample, 256, ONE, 0);
    EXPECT_EQ(audio_voices[0].length, 60000 * ONE);
}

}  // namespace
