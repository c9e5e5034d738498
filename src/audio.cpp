// Four-voice software mixer and sample loading.

#include "audio.h"

#include "cache.h"

#include <algorithm>
#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <error.h>

Voice audio_voices[AUDIO_VOICES];
std::uint8_t audio_active;
SDL_AudioSpec audio_device;
std::atomic<std::uint16_t> audio_volume{AUDIO_UNITY / 2};  // half level

namespace {

constexpr const char* SOURCE = "src/audio";
constexpr int LINE_INIT = 107;  // SDL_InitSubSystem failed
constexpr int LINE_OPEN = 117;  // SDL_OpenAudio failed
constexpr int LINE_LOAD = 198;  // the WAV file could not be opened or read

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

// The last two stages of an output frame: clip the 8.8 sum to 16 bits, then
// apply the master volume, read anew for every frame. Shifting first and then
// clipping to 16 bits gives the same values as clipping the sum to
// -32768 * 256 .. 32767 * 256 and shifting; one unsigned compare finds both
// overflows.
inline std::int16_t finish_frame(std::uint32_t sum) {
    std::int32_t value = static_cast<std::int32_t>(sum) >> GAIN_BITS;
    if (static_cast<std::uint32_t>(value - INT16_MIN) > UINT16_MAX) {
        value = value < 0 ? INT16_MIN : INT16_MAX;
    }
    const std::int32_t master = audio_volume.load(std::memory_order_relaxed);
    return static_cast<std::int16_t>((value * master) >> GAIN_BITS);
}

// One voice as the fast mixer carries it through a buffer.
struct Lane {
    const std::int16_t* data;
    std::uint32_t pos;     // 16.16, always below length between runs
    std::uint32_t step;
    std::uint32_t volume;
    int left;              // output frames before pos reaches length
    Voice* voice;
};

// Output frames a voice at pos (below length) plays before it reaches length:
// the smallest k with pos + k * step >= length, or INT_MAX when it never does.
int frames_to_end(std::uint32_t pos, std::uint32_t length, std::uint32_t step) {
    if (step == 0) return INT_MAX;
    const std::uint64_t k = (std::uint64_t{length - pos} + step - 1) / step;
    return static_cast<int>(std::min<std::uint64_t>(k, INT_MAX));
}

// Mixes frames output frames into out from N lanes, none of which reaches its
// end in the run; leaves each lane's pos one step past the run. Sums wrap in
// 32 bits. Positions and data pointers live in locals; step and volume are
// read from the lanes in place, where they become operands of the add and the
// multiply and leave the registers to the rest (four voices need them all);
// kept out of line so that the lanes stay memory the output may share.
template <int N>
[[gnu::noinline]] void mix_run(Lane* lanes, Uint8* out, int frames) {
    std::uint32_t pos[N];
    const std::int16_t* data[N];
#pragma GCC unroll 4
    for (int v = 0; v < N; ++v) {
        pos[v] = lanes[v].pos;
        data[v] = lanes[v].data;
    }
    for (Uint8* const end = out + frames * FRAME_BYTES; out != end; out += FRAME_BYTES) {
        std::uint32_t sum = 0;
#pragma GCC unroll 4
        for (int v = 0; v < N; ++v) {
            sum += static_cast<std::uint32_t>(data[v][pos[v] >> FRAC_BITS]) * lanes[v].volume;
            pos[v] += lanes[v].step;
        }
        const std::int16_t frame = finish_frame(sum);
        std::memcpy(out, &frame, FRAME_BYTES);
    }
#pragma GCC unroll 4
    for (int v = 0; v < N; ++v) lanes[v].pos = pos[v];
}

void mix_lanes(Lane* lanes, int count, Uint8* out, int frames) {
    switch (count) {
    case 0: std::memset(out, 0, std::size_t{static_cast<unsigned>(frames)} * FRAME_BYTES); break;
    case 1: mix_run<1>(lanes, out, frames); break;
    case 2: mix_run<2>(lanes, out, frames); break;
    case 3: mix_run<3>(lanes, out, frames); break;
    default: mix_run<4>(lanes, out, frames); break;
    }
}

// The fast mixer: runs of frames in which no voice reaches its end, each mixed
// by one straight loop; between runs a looping voice starts over and a
// one-shot voice ends. Position i of a voice is pos + i * step reduced modulo
// length, the same as the per-frame formula as long as pos + i * step stays
// below 2^32 for the whole buffer: when it would not, returns false before
// touching anything.
bool mix_runs(Uint8* out, int n) {
    const std::uint64_t last = n > 0 ? n - 1 : 0;
    for (const Voice& voice : audio_voices) {
        if (voice.length != 0 && voice.pos + last * voice.step >= POSITION_RANGE) return false;
    }
    Lane lanes[AUDIO_VOICES];
    int count = 0;
    for (Voice& voice : audio_voices) {
        if (voice.length == 0) continue;
        std::uint32_t pos = voice.pos;
        if (pos >= voice.length) {
            if (!voice.loop) {
                end_voice(voice);
                continue;
            }
            pos %= voice.length;
        }
        lanes[count++] = {voice.data, pos, voice.step, voice.volume,
                          frames_to_end(pos, voice.length, voice.step), &voice};
    }
    for (int i = 0; i < n;) {
        int run = n - i;
        for (int v = 0; v < count; ++v) run = std::min(run, lanes[v].left);
        mix_lanes(lanes, count, out + i * FRAME_BYTES, run);
        i += run;
        if (i == n) break;  // the voices' own positions advance after the buffer
        for (int v = 0; v < count; ++v) {
            Lane& lane = lanes[v];
            lane.left -= run;
            if (lane.left > 0) continue;
            Voice& voice = *lane.voice;
            if (voice.loop) {
                lane.pos %= voice.length;
                lane.left = frames_to_end(lane.pos, voice.length, lane.step);
            } else {
                end_voice(voice);
                lane = lanes[--count];  // the order of voices does not change a sum
                --v;
            }
        }
    }
    return true;
}

// The mixer frame by frame, every position from the buffer's start in 32-bit
// arithmetic: used when a position wraps past 2^32 inside the buffer, where
// only this order of operations gives the mixer's defined result.
void mix_frames(Uint8* out, int n) {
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
        const std::int16_t frame = finish_frame(sum);
        std::memcpy(out + i * FRAME_BYTES, &frame, FRAME_BYTES);
    }
}

[[noreturn]] void fail_plain(const char* message) {
    std::fputs(message, stderr);
    std::exit(1);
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

}  // namespace

void audio_init() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error_at_line(1, errno, SOURCE, LINE_INIT, "%s", SDL_GetError());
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
    if (SDL_OpenAudio(&audio_device, nullptr) != 0) {
        error_at_line(1, errno, SOURCE, LINE_OPEN, "%s", SDL_GetError());
    }
    audio_stop_all();
    SDL_PauseAudio(0);
}

void audio_mix(void* /*userdata*/, Uint8* stream, int len) {
    if (!audio_active) return;  // the library's silence stays in the buffer
    const int n = len / FRAME_BYTES;
    if (!mix_runs(stream, n)) mix_frames(stream, n);

    std::uint8_t active = 0;
    for (Voice& voice : audio_voices) {
        if (voice.length == 0) continue;
        const std::uint32_t p = voice.pos + static_cast<std::uint32_t>(n) * voice.step;
        if (p < voice.length) {
            voice.pos = p;
            active = 1;
        } else if (voice.loop) {
            // The remainder, not one subtraction: a loop shorter than the
            // buffer's advance would otherwise keep a position that creeps
            // up by the difference every buffer until it wraps past 2^32,
            // where the reads would jump. For every other loop both agree.
            voice.pos = p % voice.length;
            active = 1;
        } else {
            end_voice(voice);
        }
    }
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
    audio_active = 0;
    SDL_UnlockAudio();
}

void audio_shutdown() { SDL_QuitSubSystem(SDL_INIT_AUDIO); }

bool audio_sample_supported(const SDL_AudioSpec* file) {
    if (value_bytes(file->format) == 0 || file->channels == 0 || audio_device.freq <= 0) return false;
    const std::int64_t step = std::int64_t{file->freq} * AUDIO_UNITY / audio_device.freq;
    return step >= 1 && step <= UINT16_MAX;
}

Sample* audio_make_sample(const char* name, const SDL_AudioSpec* file, const Uint8* raw,
                          Uint32 bytes) {
    if (!audio_sample_supported(file)) fail_plain("Unsupported audio format\n");
    const int size = value_bytes(file->format);
    const int channels = file->channels;

    Sample* sample = static_cast<Sample*>(std::malloc(sizeof(Sample)));
    if (!sample) fail_plain("malloc failed.\n");
    std::uint32_t frames = bytes / size / channels;
    if (frames > AUDIO_MAX_FRAMES) {
        std::printf("Sample cut to %u frames: %s\n", static_cast<unsigned>(AUDIO_MAX_FRAMES), name);
        frames = AUDIO_MAX_FRAMES;
    }
    // A sound with no frames has no block: a voice given it is free at once.
    sample->data = nullptr;
    if (frames > 0) {
        sample->data = static_cast<std::int16_t*>(std::malloc(std::size_t{frames} * 2));
        if (!sample->data) fail_plain("malloc failed.\n");
    }
    sample->frames = frames;

    if (frames == 0) {
        // Nothing to copy: raw may be null.
    } else if (file->format == audio_device.format && file->channels == audio_device.channels) {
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
        error_at_line(1, errno, SOURCE, LINE_LOAD, "%s", SDL_GetError());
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
