// Four-voice software mixer and sample loading.

#include "audio.h"

#include "cache.h"
#include "fatal.h"

#include <algorithm>
#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <error.h>

Voice audio_voices[AUDIO_VOICES];
std::uint8_t audio_active;
SDL_AudioSpec audio_device;
std::atomic<std::uint16_t> audio_volume{AUDIO_UNITY / 2};  // half level

namespace {


constexpr int FRAC_BITS = 16;                    // 16.16 positions and steps
constexpr std::uint64_t POSITION_RANGE = 1ull << 32;  // a 16.16 position wraps here
constexpr std::uint32_t FRAME_MASK = ~0xFFFFu;   // whole frames of a 16.16 value
constexpr int GAIN_BITS = 8;                     // 8.8 gains
constexpr int FRAME_BYTES = 2;                   // one signed 16-bit mono frame

// Voice stealing: a non-looping voice scores (SCORE_BASE - step / 256) times
// the 16.16 length it has left; the lowest score is taken over.
constexpr std::uint32_t SCORE_BASE = 2048;

Cache* audio_samples;  // name -> Sample, created at the first load

// Longest 16.16 length for a voice stepping by step: one buffer's advance past
// its last position must still be below 2^32, or the position would wrap back
// into the sample and replay a fragment of it.
std::uint32_t voice_length(std::uint32_t frames, std::uint32_t step) {
    const std::uint64_t advance = std::uint64_t{AUDIO_BUFFER_FRAMES} * step;
    const std::uint64_t room = advance < POSITION_RANGE ? (POSITION_RANGE - advance) & FRAME_MASK : 0;
    return static_cast<std::uint32_t>(std::min(std::uint64_t{frames} << FRAC_BITS, room));
}

void end_voice(Voice& voice) {
    voice.data = nullptr;
    voice.length = 0;
}

// Lanes mixed in one pass over the frames. The handheld's ARM has 14
// registers for a loop: two lanes' position, data, step and volume stay in
// registers beside the sum and the pointers, so four lanes go in two passes
// whose partial sums wait in a block on the stack. x86-64 mixes all four in
// one pass and reads each lane's step and volume in place, as memory operands
// of the add and the multiply, leaving its registers to the rest.
// A clipped frame is made from the sum's sign on ARM, where the two
// constants would take registers the loop needs; x86-64 then turns the rare
// clip into conditional moves run for every frame, so it keeps a branch.
// Two frames are mixed a loop turn, which saves a turn's compare and branch,
// where the registers allow it: in a pass that only sums, and on x86-64 in
// any pass; on ARM the second frame of a pass that finishes frames (clip and
// master volume) would have its values go to the stack.
#if defined(__arm__)
constexpr int LANES_PER_PASS = 2;
constexpr bool LANE_OPERANDS_IN_REGISTERS = true;
constexpr bool CLIP_FROM_SIGN = true;
constexpr bool TWO_FINISHED_FRAMES_A_TURN = false;
#else
constexpr int LANES_PER_PASS = AUDIO_VOICES;
constexpr bool LANE_OPERANDS_IN_REGISTERS = false;
constexpr bool CLIP_FROM_SIGN = false;
constexpr bool TWO_FINISHED_FRAMES_A_TURN = true;
#endif

// A frame's sum in the order written, each lane's product added to the
// running sum: one multiply-accumulate a lane on ARM, where GCC would
// otherwise add the products together first and the running sum after them.
inline std::uint32_t in_order(std::uint32_t sum) {
#if defined(__has_builtin)
#if __has_builtin(__builtin_assoc_barrier)
    return __builtin_assoc_barrier(sum);
#endif
#endif
    return sum;
}

// The last two stages of an output frame: clip the 8.8 sum to 16 bits, then
// apply the master volume, read anew for every frame. Shifting first and then
// clipping to 16 bits gives the same values as clipping the sum to
// -32768 * 256 .. 32767 * 256 and shifting; one unsigned compare finds both
// overflows.
inline std::int16_t finish_frame(std::uint32_t sum) {
    std::int32_t value = static_cast<std::int32_t>(sum) >> GAIN_BITS;
    if (static_cast<std::uint32_t>(value - INT16_MIN) > UINT16_MAX) {
        // INT16_MIN below the range, INT16_MAX above it.
        value = CLIP_FROM_SIGN ? (value >> 31) ^ INT16_MAX : (value < 0 ? INT16_MIN : INT16_MAX);
    }
    const std::int32_t master = audio_volume.load(std::memory_order_relaxed);
    return static_cast<std::int16_t>((value * master) >> GAIN_BITS);
}

// One voice as the fast mixer carries it through a buffer.
struct Lane {
    const std::int16_t* data;
    std::uint32_t pos;     // 16.16, below length except at the end of a span
    std::uint32_t step;
    std::uint32_t volume;
    int left;              // output frames before pos reaches length; INT_MAX: not in this buffer
    std::uint32_t loop_frames;  // a loop's whole turn in frames, rounded up; 0 until needed
    Voice* voice;
};

// What a lane whose voice has ended reads: silence, at step 0.
constexpr std::int16_t SILENT_FRAME = 0;

// Whether a voice at pos (below length) reaches length within frames output
// frames' advance, so that it ends or starts over within the buffer.
bool reaches_end(std::uint32_t pos, std::uint32_t length, std::uint32_t step, int frames) {
    return std::uint64_t{step} * static_cast<std::uint32_t>(frames) >= length - pos;
}

// Output frames a voice at pos (below length, and reaching it) plays before
// it reaches length, the smallest k with pos + k * step >= length. Only at the
// start of a buffer, one 32-bit division for a voice that ends or starts over
// within it.
int frames_to_end(std::uint32_t pos, std::uint32_t length, std::uint32_t step) {
    const std::uint32_t ahead = length - pos;
    return static_cast<int>(ahead / step + (ahead % step != 0));  // step > 0: ahead > 0
}

// The remainder of a looping position past its length: mostly one step past
// the end, so a subtraction before falling back on a division.
std::uint32_t wrap(std::uint32_t pos, std::uint32_t length) {
    if (pos >= length) pos -= length;
    return pos < length ? pos : pos % length;
}

// A lane that has just reached its length. A loop starts over: its position,
// now below its step, is c or c - 1 steps from the end, c being a whole turn
// from 0 rounded up, so one division per buffer serves all its turns. A
// one-shot voice ends, and its lane reads silence for the rest of the buffer
// (adding 0 changes no sum).
void restart_lane(Lane& lane) {
    Voice& voice = *lane.voice;
    if (!voice.loop) {
        end_voice(voice);
        lane.data = &SILENT_FRAME;
        lane.pos = 0;
        lane.step = 0;
        lane.volume = 0;
        lane.left = INT_MAX;
        return;
    }
    lane.pos = wrap(lane.pos, voice.length);
    if (lane.loop_frames == 0) {
        lane.loop_frames = voice.length / lane.step + (voice.length % lane.step != 0);
    }
    const std::uint32_t c = lane.loop_frames;
    const bool short_turn = lane.pos + std::uint64_t{c - 1} * lane.step >= voice.length;
    lane.left = static_cast<int>(short_turn ? c - 1 : c);
}

// A loop that starts over within a buffer costs every pass a span's set-up
// at each turn. When the frames a buffer reads from it, from its position to
// the last one it reaches, number at most REPEAT_FRAMES, it is read instead
// from a copy of its frames repeated that far, in one straight span: frame k
// of the copy is frame k mod the loop's frames, which is the frame the
// design's position modulo the length reads, the length being whole frames.
// Each copy is kept for the voice's next buffers (the frames of a playing
// sample never change), and made again when the voice plays another loop.
constexpr std::uint32_t REPEAT_FRAMES = 1024;

struct Repeat {
    const std::int16_t* data;  // the loop copied; null for none
    std::uint32_t length;      // its 16.16 length
    std::uint32_t frames;      // frames of copy filled so far
    std::int16_t copy[REPEAT_FRAMES];
};

Repeat repeats[AUDIO_VOICES];

// The frames for a looping voice that starts a buffer of n (> 0) frames at
// pos (below its length) and starts over within it, as a run read straight
// from pos; null when it does not start over, its length is not whole frames,
// or the run would be longer than REPEAT_FRAMES.
const std::int16_t* repeated_loop(Repeat& repeat, const Voice& voice, std::uint32_t pos, int n) {
    const std::uint64_t last = pos + std::uint64_t{static_cast<std::uint32_t>(n - 1)} * voice.step;
    if (last < voice.length || (voice.length & ~FRAME_MASK) != 0) return nullptr;
    const std::uint64_t needed = (last >> FRAC_BITS) + 1;
    if (needed > REPEAT_FRAMES) return nullptr;
    if (repeat.data != voice.data || repeat.length != voice.length) {
        repeat.data = voice.data;
        repeat.length = voice.length;
        repeat.frames = 0;
    }
    // The first turn from the sample; after it, frame k is frame k less any
    // whole number of turns, so the frames copied so far, back to their
    // last whole turn, are copied on after them (about doubling each time).
    const std::uint32_t loop_frames = voice.length >> FRAC_BITS;
    while (repeat.frames < needed) {
        const std::uint32_t at = repeat.frames;
        const std::uint32_t turns = at / loop_frames * loop_frames;
        const std::int16_t* from = turns == 0 ? voice.data + at : repeat.copy + at - turns;
        const std::uint32_t count =
            std::min(static_cast<std::uint32_t>(needed) - at, turns == 0 ? loop_frames - at : turns);
        std::memcpy(repeat.copy + at, from, count * sizeof(std::int16_t));
        repeat.frames += count;
    }
    return repeat.copy;
}

constexpr int BLOCK_FRAMES = AUDIO_BUFFER_FRAMES;  // frames of partial sums kept at once

// One signed 16-bit output frame. The device's buffers are allocated by the
// sound library and hold whole frames, so they are 2-byte aligned; a 16-bit
// store then replaces a byte copy (a library call on the handheld). It may
// alias the lanes, so that the compiler reads lane operands in place where it
// is told to instead of copying them to the stack.
using OutFrame = std::int16_t __attribute__((may_alias));

// Mixes frames output frames from N lanes (none reaching its end in the span)
// and, with SUMS, the partial sums of earlier lanes: into sums (FINISH false)
// or, clipped and scaled, into out. Leaves each lane's pos one step past the
// span; sums wrap in 32 bits.
template <int N, bool SUMS, bool FINISH>
inline void mix_span(Lane* lanes, std::uint32_t* sums, OutFrame* out, int frames) {
    std::uint32_t pos[N];
    const std::int16_t* data[N];
    std::uint32_t step[N];
    std::uint32_t volume[N];
#pragma GCC unroll 4
    for (int v = 0; v < N; ++v) {
        pos[v] = lanes[v].pos;
        data[v] = lanes[v].data;
        step[v] = lanes[v].step;
        volume[v] = lanes[v].volume;
    }
    const auto mix_frame = [&](int i) {
        std::uint32_t sum = SUMS ? sums[i] : 0;
#pragma GCC unroll 4
        for (int v = 0; v < N; ++v) {
            const std::uint32_t gain = LANE_OPERANDS_IN_REGISTERS ? volume[v] : lanes[v].volume;
            sum = in_order(sum + static_cast<std::uint32_t>(data[v][pos[v] >> FRAC_BITS]) * gain);
            pos[v] += LANE_OPERANDS_IN_REGISTERS ? step[v] : lanes[v].step;
        }
        if (FINISH) {
            out[i] = finish_frame(sum);
        } else {
            sums[i] = sum;
        }
    };
    int i = 0;
    if (!FINISH || TWO_FINISHED_FRAMES_A_TURN) {
        for (; i < frames - 1; i += 2) {
            mix_frame(i);
            mix_frame(i + 1);
        }
    }
    for (; i < frames; ++i) mix_frame(i);
#pragma GCC unroll 4
    for (int v = 0; v < N; ++v) lanes[v].pos = pos[v];
}

// One pass of N lanes over frames output frames: spans in which none of them
// reaches its end, each one straight loop, with loops starting over and
// one-shot voices ending between spans. Kept out of line so that each
// instance has the registers to itself.
template <int N, bool SUMS, bool FINISH>
[[gnu::noinline]] void mix_pass(Lane* lanes, std::uint32_t* sums, OutFrame* out, int frames) {
    for (int done = 0;;) {
        int span = frames - done;
        for (int v = 0; v < N; ++v) span = std::min(span, lanes[v].left);
        mix_span<N, SUMS, FINISH>(lanes, SUMS || !FINISH ? sums + done : nullptr,
                                  FINISH ? out + done : nullptr, span);
        done += span;
        // Also after the last span: the next block goes on from here.
        for (int v = 0; v < N; ++v) {
            lanes[v].left -= span;
            if (lanes[v].left == 0) restart_lane(lanes[v]);
        }
        if (done == frames) return;
    }
}

// All lanes over frames output frames, block by block (a block is what the
// partial sums of a first pass hold); the first lanes' sums are finished by
// the last pass.
template <int N>
void mix_passes(Lane* lanes, OutFrame* out, int frames) {
    for (int done = 0; done < frames; done += BLOCK_FRAMES) {
        const int block = std::min(frames - done, BLOCK_FRAMES);
        if constexpr (N <= LANES_PER_PASS) {
            mix_pass<N, false, true>(lanes, nullptr, out + done, block);
        } else {
            constexpr int FIRST = N - LANES_PER_PASS;
            std::uint32_t sums[BLOCK_FRAMES];
            mix_pass<FIRST, false, false>(lanes, sums, nullptr, block);
            mix_pass<LANES_PER_PASS, true, true>(lanes + FIRST, sums, out + done, block);
        }
    }
}

void mix_lanes(Lane* lanes, int count, OutFrame* out, int frames) {
    switch (count) {
    case 0: std::fill(out, out + frames, OutFrame{0}); break;
    case 1: mix_passes<1>(lanes, out, frames); break;
    case 2: mix_passes<2>(lanes, out, frames); break;
    case 3: mix_passes<3>(lanes, out, frames); break;
    default: mix_passes<4>(lanes, out, frames); break;
    }
}

// The fast mixer: each pass mixes its lanes in straight loops between the
// frames where a loop starts over or a one-shot voice ends. Position i of a
// voice is pos + i * step reduced modulo length, the same as the per-frame
// formula as long as pos + i * step stays below 2^32 for the whole buffer:
// when it would not, returns false before touching anything.
bool mix_runs(OutFrame* out, int n) {
    const std::uint64_t last = n > 0 ? n - 1 : 0;
    for (const Voice& voice : audio_voices) {
        if (voice.length != 0 && voice.pos + last * voice.step >= POSITION_RANGE) return false;
    }
    Lane lanes[AUDIO_VOICES];
    int count = 0;
    for (int v = 0; v < AUDIO_VOICES; ++v) {
        Voice& voice = audio_voices[v];
        if (voice.length == 0) continue;
        std::uint32_t pos = voice.pos;
        if (pos >= voice.length) {
            if (!voice.loop) {
                end_voice(voice);
                continue;
            }
            pos = wrap(pos, voice.length);
        }
        Lane& lane = lanes[count++];
        lane = {voice.data, pos, voice.step, voice.volume, INT_MAX, 0, &voice};
        if (!reaches_end(pos, voice.length, voice.step, n)) continue;
        const std::int16_t* repeated = voice.loop ? repeated_loop(repeats[v], voice, pos, n) : nullptr;
        if (repeated) {
            lane.data = repeated;
        } else {
            lane.left = frames_to_end(pos, voice.length, voice.step);
        }
    }
    mix_lanes(lanes, count, out, n);

    // The voices advance by the buffer. A loop's lane has started over at
    // each turn, or read on through its repeated copy, so the remainder the
    // design takes is at most one division away, unless the position wraps
    // past 2^32 at the buffer's end.
    for (int v = 0; v < count; ++v) {
        Voice& voice = *lanes[v].voice;
        if (voice.length == 0) continue;  // a one-shot voice that ended in the buffer
        const std::uint64_t p = voice.pos + std::uint64_t{static_cast<std::uint32_t>(n)} * voice.step;
        if (p < voice.length) {
            voice.pos = static_cast<std::uint32_t>(p);
        } else if (!voice.loop) {
            end_voice(voice);
        } else if (p < POSITION_RANGE) {
            voice.pos = wrap(lanes[v].pos, voice.length);
        } else {
            voice.pos = static_cast<std::uint32_t>(p) % voice.length;
        }
    }
    return true;
}

// The mixer frame by frame, every position from the buffer's start in 32-bit
// arithmetic: used when a position wraps past 2^32 inside the buffer, where
// only this order of operations gives the mixer's defined result.
void mix_frames(OutFrame* out, int n) {
    for (int i = 0; i < n; ++i) {
        std::uint32_t sum = 0;
        for (Voice& voice : audio_voices) {
            if (voice.length == 0) continue;
            std::uint32_t p = voice.pos + static_cast<std::uint32_t>(i) * voice.step;
            if (p >= voice.length) {
                if (!voice.loop) {
                    end_voice(voice);
                    continue;
                }
                p %= voice.length;
            }
            sum += static_cast<std::uint32_t>(voice.data[p >> FRAC_BITS]) * voice.volume;
        }
        out[i] = finish_frame(sum);
    }
}

// Advances every voice by a buffer of n frames, from its position at the
// buffer's start in 32-bit arithmetic.
void advance_voices(int n) {
    for (Voice& voice : audio_voices) {
        if (voice.length == 0) continue;
        const std::uint32_t p = voice.pos + static_cast<std::uint32_t>(n) * voice.step;
        if (p < voice.length) {
            voice.pos = p;
        } else if (voice.loop) {
            // The remainder, not one subtraction: a loop shorter than the
            // buffer's advance would otherwise keep a position that creeps
            // up by the difference every buffer until it wraps past 2^32,
            // where the reads would jump. For every other loop both agree.
            voice.pos = p % voice.length;
        } else {
            end_voice(voice);
        }
    }
}

// Bytes per value of a format the loader reads, 0 for any other.
int value_bytes(Uint16 format) {
    switch (format) {
    case AUDIO_U8:
    case AUDIO_S8: return 1;
    case AUDIO_U16LSB:
    case AUDIO_U16MSB:
    case AUDIO_S16LSB:
    case AUDIO_S16MSB: return 2;
    default: return 0;
    }
}

// An 8-bit value widened to 16 bits: the byte on top, and below it all ones
// when its lowest bit is set, so that 0x7F reaches 32767 and 0x80 -32768.
std::int16_t widen(std::uint8_t b) {
    return static_cast<std::int16_t>(b << 8 | ((b & 1) ? 0xFF : 0x00));
}

constexpr std::uint8_t SIGN8 = 0x80;
constexpr std::uint16_t SIGN16 = 0x8000;

std::uint16_t lsb_first(const Uint8* at) { return static_cast<std::uint16_t>(at[0] | at[1] << 8); }
std::uint16_t msb_first(const Uint8* at) { return static_cast<std::uint16_t>(at[0] << 8 | at[1]); }

// Reads one value of the format at at: one byte for 8-bit formats, two for
// 16-bit ones (never more, the last value may end the buffer).
std::int16_t read_value(const Uint8* at, Uint16 format) {
    switch (format) {
    case AUDIO_U8: return widen(at[0] ^ SIGN8);
    case AUDIO_S8: return widen(at[0]);
    case AUDIO_U16LSB: return static_cast<std::int16_t>(lsb_first(at) ^ SIGN16);
    case AUDIO_U16MSB: return static_cast<std::int16_t>(msb_first(at) ^ SIGN16);
    case AUDIO_S16LSB: return static_cast<std::int16_t>(lsb_first(at));
    default: return static_cast<std::int16_t>(msb_first(at));  // AUDIO_S16MSB
    }
}

void free_sample(const char* name, void* value) {
    std::printf("\t%s\n", name);
    Sample* sample = static_cast<Sample*>(value);
    std::free(sample->data);
    std::free(sample);
}

// A desktop without a working sound device plays on in silence, after one
// warning line: the library's silent driver takes the mixer's buffers as a
// device would, so voices start and end as ever. Should even that fail, the
// voices are only never mixed.
void open_silent_device() {
    error(0, 0, "warning: %s; playing without sound", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) SDL_OpenAudio(&audio_device, nullptr);
}

}  // namespace

void audio_init(bool device_required) {
    const bool started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (!started && device_required) {
        fatal(FATAL_AUDIO_INIT, errno, SDL_GetError());
    }
    std::atexit(audio_shutdown);
    audio_device = SDL_AudioSpec{};
    audio_device.freq = AUDIO_RATE;
    audio_device.format = AUDIO_S16LSB;
    audio_device.channels = 1;
    audio_device.samples = AUDIO_BUFFER_FRAMES;
    audio_device.callback = audio_mix;
    audio_device.userdata = nullptr;
    // No record for the obtained format: the library then guarantees the
    // requested one and converts for hardware that runs another, so the mixer
    // never writes a format the device would misread.
    if (!started || SDL_OpenAudio(&audio_device, nullptr) != 0) {
        if (device_required) fatal(FATAL_AUDIO_OPEN, errno, SDL_GetError());
        open_silent_device();
    }
    audio_stop_all();
    SDL_PauseAudio(0);
}

void audio_mix(void* /*userdata*/, Uint8* stream, int len) {
    if (!audio_active) return;  // the library's silence stays in the buffer
    const int n = len / FRAME_BYTES;
    auto* out = reinterpret_cast<OutFrame*>(stream);
    if (!mix_runs(out, n)) {
        mix_frames(out, n);
        advance_voices(n);
    }
    std::uint8_t active = 0;
    for (const Voice& voice : audio_voices) active |= voice.length != 0;
    audio_active = active;
}

int audio_play(const Sample* sample, std::uint16_t volume, std::uint32_t pitch, std::uint8_t loop) {
    SDL_LockAudio();
    int chosen = -1;
    std::uint32_t best = UINT32_MAX;
    for (int v = 0; v < AUDIO_VOICES; ++v) {
        const Voice& voice = audio_voices[v];
        if (voice.length == 0) {
            chosen = v;
            break;
        }
        if (voice.loop) continue;
        const std::uint32_t score = (SCORE_BASE - (voice.step >> 8)) * (voice.length - voice.pos);
        if (score < best) {
            best = score;
            chosen = v;
        }
    }
    if (chosen >= 0) {
        Voice& voice = audio_voices[chosen];
        voice.data = sample->data;
        voice.step = (pitch * sample->step) >> 8;
        voice.length = voice_length(sample->frames, voice.step);
        voice.pos = 0;
        voice.volume = volume;
        voice.loop = loop;
        audio_active = 1;
    }
    SDL_UnlockAudio();
    return chosen;
}

void audio_modify(int voice, const Sample* sample, std::uint16_t volume, std::uint32_t pitch,
                  std::uint8_t loop) {
    if (static_cast<unsigned>(voice) >= AUDIO_VOICES) return;
    SDL_LockAudio();
    Voice& v = audio_voices[voice];
    if (v.data == sample->data) {
        if (volume != 0) v.volume = volume;
        v.loop = loop;
        if (pitch != 0) {
            v.step = (sample->step * pitch) >> 8;
            v.length = voice_length(sample->frames, v.step);
        }
    }
    SDL_UnlockAudio();
}

void audio_stop(int voice) {
    if (static_cast<unsigned>(voice) >= AUDIO_VOICES) return;
    SDL_LockAudio();
    end_voice(audio_voices[voice]);
    SDL_UnlockAudio();
}

void audio_stop_all() {
    SDL_LockAudio();
    for (Voice& voice : audio_voices) end_voice(voice);
    for (Repeat& repeat : repeats) repeat.data = nullptr;  // their samples may be freed next
    audio_active = 0;
    SDL_UnlockAudio();
}

void audio_shutdown() { SDL_QuitSubSystem(SDL_INIT_AUDIO); }

bool audio_sample_supported(const SDL_AudioSpec* file) {
    if (value_bytes(file->format) == 0 || file->channels == 0 || audio_device.freq <= 0) return false;
    const std::int64_t step = std::int64_t{file->freq} * AUDIO_UNITY / audio_device.freq;
    return step >= 1 && step <= UINT16_MAX;
}

namespace {

// Stops the game for a file audio_sample_supported refuses. A format outside
// the six gets the bare line; a rate the mixer cannot step also names the
// file and the rates it can, since the file is a sound like any other.
[[noreturn]] void refuse_sample(const char* name, const SDL_AudioSpec* file) {
    if (value_bytes(file->format) == 0 || file->channels == 0 || audio_device.freq <= 0) {
        fatal_plain("Unsupported audio format\n");
    }
    const std::int64_t device = audio_device.freq;
    const std::int64_t lowest = (device + AUDIO_UNITY - 1) / AUDIO_UNITY;                 // step 1
    const std::int64_t highest = ((std::int64_t{UINT16_MAX} + 1) * device - 1) / AUDIO_UNITY;  // step 65535
    const std::string text = std::string("Unsupported audio format: ") + name + " plays at " +
                             std::to_string(file->freq) + " Hz; the mixer plays " + std::to_string(lowest) + " to " +
                             std::to_string(highest) + " Hz\n";
    fatal_plain(text.c_str());
}

}  // namespace

Sample* audio_make_sample(const char* name, const SDL_AudioSpec* file, const Uint8* raw,
                          Uint32 bytes) {
    if (!audio_sample_supported(file)) refuse_sample(name, file);
    const int size = value_bytes(file->format);
    const int channels = file->channels;

    Sample* sample = static_cast<Sample*>(std::malloc(sizeof(Sample)));
    if (!sample) fatal_plain("malloc failed.\n");
    std::uint32_t frames = bytes / size / channels;
    if (frames > AUDIO_MAX_FRAMES) {
        std::printf("Sample cut to %u frames: %s\n", static_cast<unsigned>(AUDIO_MAX_FRAMES), name);
        frames = AUDIO_MAX_FRAMES;
    }
    // A sound with no frames has no block: a voice given it is free at once.
    sample->data = nullptr;
    if (frames > 0) {
        sample->data = static_cast<std::int16_t*>(std::malloc(std::size_t{frames} * 2));
        if (!sample->data) fatal_plain("malloc failed.\n");
    }
    sample->frames = frames;

    if (frames == 0) {
        // Nothing to copy: raw may be null.
    } else if (file->format == audio_device.format && file->channels == audio_device.channels &&
               size == 2) {
        // Only 16-bit values are copied: with a device of an 8-bit format,
        // 8-bit frames copied as 16-bit ones would read past the file's data.
        std::memcpy(sample->data, raw, std::size_t{frames} * 2);
    } else {
        const std::size_t frame_bytes = std::size_t{static_cast<unsigned>(size)} * channels;
        for (std::uint32_t f = 0; f < frames; ++f) {
            const Uint8* at = raw + f * frame_bytes;
            std::int32_t sum = 0;
            for (int c = 0; c < channels; ++c) sum += read_value(at + c * size, file->format);
            sample->data[f] = static_cast<std::int16_t>(sum / channels);
        }
    }
    sample->step = static_cast<std::uint16_t>(std::int64_t{file->freq} * AUDIO_UNITY / audio_device.freq);
    return sample;
}

Sample* audio_load_sample(const char* name) {
    if (!audio_samples) {
        audio_samples = cache_create();
        std::atexit(audio_free_samples);
    } else if (Sample* cached = static_cast<Sample*>(cache_lookup(audio_samples, name))) {
        return cached;
    }
    std::printf("Loading sample: %s\n", name);
    SDL_RWops* stream = SDL_RWFromFile(data_path(name), "rb");
    SDL_AudioSpec file;
    Uint8* raw = nullptr;
    Uint32 bytes = 0;
    if (!stream || !SDL_LoadWAV_RW(stream, 1, &file, &raw, &bytes)) {
        fatal(FATAL_AUDIO_LOAD, errno, SDL_GetError());
    }
    Sample* sample = audio_make_sample(name, &file, raw, bytes);
    SDL_FreeWAV(raw);
    cache_insert(audio_samples, name, sample);
    return sample;
}

void audio_free_samples() {
    audio_stop_all();
    std::puts("Free samples:");
    if (audio_samples) {
        cache_destroy(audio_samples, free_sample);
        audio_samples = nullptr;
    }
}
