// Four-voice software mixer and sample loading.
//
// Fixed point throughout: positions and steps 16.16 (65536 = one frame),
// gains 8.8 (256 = unity). Voice operations take the audio lock, so voices
// change only between mixed buffers.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>

// A loaded sound: signed 16-bit mono frames and its playback step.
struct Sample {
    std::int16_t* data;    // owned, frames * 2 bytes, machine byte order; never changed
                           // while a voice plays it (the mixer may keep a copy)
    std::uint32_t frames;  // frame count
    std::uint16_t step;    // file rate / device rate in 8.8, truncated
};

struct Voice {
    const std::int16_t* data;  // frames of the sample playing; null when free
    std::uint32_t length;      // frames * 65536; 0 marks a free voice
    std::uint32_t pos;         // play position, 16.16 frames from the start
    std::uint32_t step;        // advance per output frame, 16.16
    std::uint16_t volume;      // gain, 8.8
    std::uint8_t loop;         // non-zero: start over at the end
};

constexpr int AUDIO_VOICES = 4;
constexpr int AUDIO_RATE = 22050;          // output frames a second
constexpr int AUDIO_BUFFER_FRAMES = 256;   // frames per mixed buffer
constexpr std::uint16_t AUDIO_UNITY = 256; // 8.8 gain of 1.0

// Longest sample in frames: a voice's 16.16 length must fit 32 bits. Longer
// files are cut to this when loaded, with a warning line.
constexpr std::uint32_t AUDIO_MAX_FRAMES = 65535;

extern Voice audio_voices[AUDIO_VOICES];  // under the audio lock
extern std::uint8_t audio_active;         // some voice may play; under the audio lock
extern SDL_AudioSpec audio_device;        // the format the mixer writes (the library
                                          // converts it when the hardware runs another)

// Master volume, 8.8, 0..256, 128 at start. Written by the main loop only,
// read by the mixer once per output frame.
extern std::atomic<std::uint16_t> audio_volume;

// Opens the device (22050 Hz, S16LSB, mono, 256-frame buffers) and starts the
// mixer. The mixer always writes that format; the library converts it for a
// device that runs another. With device_required, failures are fatal
// (src/audio 107, 117); without, a device that cannot be opened gives one
// warning line on standard error and the library's silent driver, so voices
// still start and end.
void audio_init(bool device_required);

// The device callback: mixes the voices into stream (len bytes, two per
// frame). Leaves stream untouched when nothing is active.
void audio_mix(void* userdata, Uint8* stream, int len);

// Starts sample on a voice (a free one, else the non-looping one nearest its
// end). Returns the voice number 0..3, or -1 when all four loop. The voice's
// length is cut short of the last frames when a buffer's advance at its step
// would carry a position past 2^32 (only near AUDIO_MAX_FRAMES).
int audio_play(const Sample* sample, std::uint16_t volume, std::uint32_t pitch, std::uint8_t loop);

// Changes a voice still playing sample: volume and pitch unless 0, loop always
// (a new pitch re-applies the length limit of audio_play). Out-of-range
// voices and voices playing something else are left alone.
void audio_modify(int voice, const Sample* sample, std::uint16_t volume, std::uint32_t pitch,
                  std::uint8_t loop);

void audio_stop(int voice);  // frees one voice (out of range: nothing)
void audio_stop_all();       // frees every voice, clears audio_active, forgets the mixer's
                             // copies of loops (their samples may be freed next)

// Exit handler registered by audio_init: shuts the audio subsystem down.
void audio_shutdown();

// The sample for name (resolved with data_path), loaded on the first request
// and cached by name; owned by the cache. Requires audio_init. Never null:
// failures end the program (src/audio 198, "Unsupported audio format",
// "malloc failed.").
Sample* audio_load_sample(const char* name);

// True when audio_make_sample takes a file of this format: U8, S8,
// U16LSB/MSB or S16LSB/MSB, at least one channel, and a rate whose 8.8 step
// at audio_device's rate is 1..65535 (about 87 Hz to 5.6 MHz at 22050): a
// step of 0 would never end a sound, a wider one would not fit.
bool audio_sample_supported(const SDL_AudioSpec* file);

// Turns raw audio as the WAV reader gives it (file->format, file->channels,
// file->freq; bytes of data at raw, which stays the caller's) into a new
// Sample: copied when format and channels equal audio_device's, otherwise
// converted frame by frame to signed 16-bit mono, channels averaged toward
// zero; an incomplete last frame is dropped; more than AUDIO_MAX_FRAMES are
// cut with the line "Sample cut to 65535 frames: <name>"; no frames at all
// give a sample with no data that plays as silence. A file that is not
// audio_sample_supported ends the program with "Unsupported audio format"
// (for a rate the mixer cannot step, followed by ": <name> plays at <rate>
// Hz; the mixer plays <lowest> to <highest> Hz"); memory shortage with
// "malloc failed.".
Sample* audio_make_sample(const char* name, const SDL_AudioSpec* file, const Uint8* raw,
                          Uint32 bytes);

// Exit handler: stops all voices, prints "Free samples:" and the names, frees
// every sample.
void audio_free_samples();
