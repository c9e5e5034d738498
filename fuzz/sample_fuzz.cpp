// Fuzzes sample conversion: any format, channel count, file rate and device
// format, then the raw bytes. Header: format (2 bytes), channels (1), rate
// (4), device (1: format, channels and rate chosen from a few).
#include "audio.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
constexpr std::size_t HEADER = 8;
constexpr Uint16 DEVICE_FORMATS[] = {AUDIO_S16LSB, AUDIO_S16MSB, AUDIO_U8, AUDIO_S8};
constexpr int DEVICE_RATES[] = {22050, 44100, 11025, 8000};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();  // "Sample cut to ..." lines
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < HEADER) return 0;
    SDL_AudioSpec file{};
    file.format = static_cast<Uint16>(data[0] | data[1] << 8);
    file.channels = data[2];
    std::uint32_t rate;
    std::memcpy(&rate, data + 3, sizeof rate);
    file.freq = static_cast<int>(rate);
    const std::uint8_t device = data[7];
    audio_device.format = DEVICE_FORMATS[device & 3];
    audio_device.channels = static_cast<Uint8>(1 + (device >> 2 & 1));
    audio_device.freq = DEVICE_RATES[device >> 3 & 3];
    if (!audio_sample_supported(&file)) return 0;  // refused with "Unsupported audio format"

    const std::size_t bytes = size - HEADER;
    // The raw data in a block of its own size, so that any read past it is seen.
    std::uint8_t* raw = bytes ? static_cast<std::uint8_t*>(std::malloc(bytes)) : nullptr;
    if (bytes) std::memcpy(raw, data + HEADER, bytes);
    Sample* sample = audio_make_sample("fuzz.wav", &file, raw, static_cast<Uint32>(bytes));
    if (sample->frames > AUDIO_MAX_FRAMES || sample->step == 0) std::abort();
    if ((sample->frames == 0) != (sample->data == nullptr)) std::abort();
    std::int32_t sum = 0;
    for (std::uint32_t f = 0; f < sample->frames; ++f) sum += sample->data[f];  // every frame written
    if (sum == INT32_MIN) std::printf("%d\n", sum);
    std::free(sample->data);
    std::free(sample);
    std::free(raw);
    return 0;
}
