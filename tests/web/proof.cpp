// A proof page for the browser build's toolchain: SDL2 and SDL2_image as
// scripts/web-deps.sh builds them, doing in a browser what the game's
// platform layer needs, and publishing what it saw for tests/web/check.mjs.
//
// - a 320x240 RGB565 screen surface, filled with known colours and shown
//   through the window's own surface;
// - a PNG sprite converted to RGB565, colour-keyed and RLE-encoded, blitted;
// - an audio callback at 22050 Hz, signed 16-bit mono, the format held
//   exactly (SDL converts for the browser);
// - keys read from SDL's events, and a pad's buttons through SDL's game
//   controller interface (the browser's standard layout mapped to SDL's);
// - updates paced at 37 a second by the clock, whatever the display's rate,
//   from one call per display frame (emscripten_set_main_loop);
// - the window's focus events;
// - a file kept in the browser's storage (IndexedDB through Emscripten's
//   IDBFS), written as the game writes its files (a temporary file renamed
//   over the old one): the page counts its own loads there.
//
// Everything the test reads is in the global `proof` object.
#include <SDL.h>
#include <SDL_image.h>
#include <emscripten.h>

#include <cstdio>

namespace {

constexpr int SCREEN_WIDTH = 320;
constexpr int SCREEN_HEIGHT = 240;
constexpr int UPDATES_PER_SECOND = 37;
constexpr Uint32 MILLISECONDS_PER_SECOND = 1000;
// More updates than this in one display frame means the page stalled: the
// rest are dropped (and counted), as the game's pacer does.
constexpr int MAX_UPDATES_PER_FRAME = 5;

constexpr int AUDIO_RATE = 22050;      // Hz
constexpr Uint16 AUDIO_SAMPLES = 512;  // per callback
constexpr int TONE_HALF_PERIOD = 50;   // samples: a 220.5 Hz square wave
constexpr Sint16 TONE_AMPLITUDE = 2000;

// The background: eight vertical bands of these RGB565 values, chosen so
// that each channel's bit pattern shows a conversion that is not exact.
constexpr int BAND_COUNT = 8;
constexpr Uint16 BAND_COLOURS[BAND_COUNT] = {0xF800, 0x07E0, 0x001F, 0xFFFF,
                                             0x0841, 0x8410, 0x52AA, 0x0000};
constexpr int BAND_WIDTH = SCREEN_WIDTH / BAND_COUNT;

// Where the sprite goes on the screen (its size is the PNG's).
constexpr int SPRITE_X = 150;
constexpr int SPRITE_Y = 100;
// The sprite PNG's transparent colour (8 bits a channel).
constexpr Uint8 KEY_RED = 255, KEY_GREEN = 0, KEY_BLUE = 255;

// The page's load count, in the folder kept in IndexedDB.
constexpr const char* LOADS_PATH = "/save/loads";
constexpr const char* LOADS_TEMPORARY_PATH = "/save/loads.new";

struct Proof {
    SDL_Window* window = nullptr;
    SDL_Surface* screen = nullptr;  // owned; the game's 16-bit picture
    SDL_Surface* sprite = nullptr;  // owned; RGB565, colour-keyed, RLE
    Uint32 start_ticks = 0;
    long frames = 0;
    long updates = 0;
    long dropped_updates = 0;
    long key_downs = 0;
    long key_ups = 0;
    SDL_Keycode last_key = 0;
    SDL_GameController* pad = nullptr;  // owned; the first pad seen
    long pad_button_downs = 0;
    long pad_button_ups = 0;
    int last_pad_button = SDL_CONTROLLER_BUTTON_INVALID;
    long focus_losses = 0;
    double busy_ms = 0;  // time spent in frame(), all frames together
    bool sprite_rle = false;
    // Loads of this page counted in storage: 0 until storage is read, -1 if
    // it could not be read or written.
    long loads = 0;
};

// Written by the audio callback, read by the frame: both run on the
// browser's main thread (no threads in this build).
struct AudioCounters {
    long calls = 0;
    long samples = 0;
    Uint32 last_ticks = 0;
    int phase = 0;
};

Proof g_proof;
AudioCounters g_audio;
SDL_AudioSpec g_audio_spec;

void audio_callback(void*, Uint8* stream, int length) {
    Sint16* samples = reinterpret_cast<Sint16*>(stream);
    const int count = length / static_cast<int>(sizeof(Sint16));
    for (int i = 0; i < count; ++i) {
        samples[i] = g_audio.phase < TONE_HALF_PERIOD ? TONE_AMPLITUDE : -TONE_AMPLITUDE;
        g_audio.phase = (g_audio.phase + 1) % (2 * TONE_HALF_PERIOD);
    }
    g_audio.last_ticks = SDL_GetTicks();
    ++g_audio.calls;
    g_audio.samples += count;
}

// clang-format off
EM_JS(void, proof_publish, (double frames, double updates, double dropped, double ticks,
                            double key_downs, double key_ups, double last_key,
                            double pad_button_downs, double pad_button_ups,
                            int last_pad_button, double focus_losses, double busy_ms,
                            double audio_calls, double audio_samples,
                            double audio_last, int audio_freq, int audio_format,
                            int audio_channels, int bits, int rle, double loads), {
    globalThis.proof = {
        frames: frames, updates: updates, dropped: dropped, ticks: ticks,
        keyDowns: key_downs, keyUps: key_ups, lastKey: last_key,
        padButtonDowns: pad_button_downs, padButtonUps: pad_button_ups,
        lastPadButton: last_pad_button, focusLosses: focus_losses,
        busyMs: busy_ms,
        audioCalls: audio_calls, audioSamples: audio_samples,
        audioLastTicks: audio_last, audioFreq: audio_freq, audioFormat: audio_format,
        audioChannels: audio_channels, screenBits: bits, spriteRle: rle, loads: loads,
        saved: Module.storageState === 'saved'
    };
});

// Mounts /save from IndexedDB. Reading it in is asynchronous: the frames
// wait for storage_read().
EM_JS(void, storage_mount, (), {
    Module.storageState = 'reading';
    FS.mkdir('/save');
    FS.mount(IDBFS, {}, '/save');
    FS.syncfs(true, function (error) { Module.storageState = error ? 'failed' : 'read'; });
});

// Writes /save back to IndexedDB; the published `saved` says when done.
EM_JS(void, storage_save, (), {
    Module.storageState = 'saving';
    FS.syncfs(false, function (error) { Module.storageState = error ? 'failed' : 'saved'; });
});

EM_JS(bool, storage_read, (), { return Module.storageState === 'read'; });
EM_JS(bool, storage_failed, (), { return Module.storageState === 'failed'; });

EM_JS(void, proof_fail, (const char* what), {
    globalThis.proof = { failed: UTF8ToString(what) };
});
// clang-format on

void fail(const char* what) {
    char message[256];
    std::snprintf(message, sizeof message, "%s: %s", what, SDL_GetError());
    proof_fail(message);
}

void update() { ++g_proof.updates; }

// Counts this load in storage, once storage has been read in.
void count_load() {
    long loads = 0;
    if (std::FILE* file = std::fopen(LOADS_PATH, "r")) {
        if (std::fscanf(file, "%ld", &loads) != 1) loads = 0;
        std::fclose(file);
    }
    ++loads;
    std::FILE* file = std::fopen(LOADS_TEMPORARY_PATH, "w");
    const bool written = file && std::fprintf(file, "%ld\n", loads) > 0;
    if (!file || std::fclose(file) != 0 || !written ||
        std::rename(LOADS_TEMPORARY_PATH, LOADS_PATH) != 0) {
        g_proof.loads = -1;
        return;
    }
    g_proof.loads = loads;
    storage_save();
}

void draw() {
    for (int band = 0; band < BAND_COUNT; ++band) {
        SDL_Rect rect = {band * BAND_WIDTH, 0, BAND_WIDTH, SCREEN_HEIGHT};
        SDL_FillRect(g_proof.screen, &rect, BAND_COLOURS[band]);
    }
    SDL_Rect where = {SPRITE_X, SPRITE_Y, 0, 0};
    SDL_BlitSurface(g_proof.sprite, nullptr, g_proof.screen, &where);
    // SDL encodes a colour-keyed RLE surface on its first blit.
    g_proof.sprite_rle = (g_proof.sprite->flags & SDL_RLEACCEL) != 0;

    SDL_Surface* window_surface = SDL_GetWindowSurface(g_proof.window);
    SDL_BlitSurface(g_proof.screen, nullptr, window_surface, nullptr);
    SDL_UpdateWindowSurface(g_proof.window);
}

void frame() {
    const double started_ms = emscripten_get_now();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_KEYDOWN && !event.key.repeat) {
            ++g_proof.key_downs;
            g_proof.last_key = event.key.keysym.sym;
        } else if (event.type == SDL_KEYUP) {
            ++g_proof.key_ups;
        } else if (event.type == SDL_CONTROLLERDEVICEADDED && !g_proof.pad) {
            g_proof.pad = SDL_GameControllerOpen(event.cdevice.which);
        } else if (event.type == SDL_CONTROLLERBUTTONDOWN) {
            ++g_proof.pad_button_downs;
            g_proof.last_pad_button = event.cbutton.button;
        } else if (event.type == SDL_CONTROLLERBUTTONUP) {
            ++g_proof.pad_button_ups;
        } else if (event.type == SDL_WINDOWEVENT &&
                   event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            ++g_proof.focus_losses;
        }
    }
    if (g_proof.loads == 0 && storage_read()) {
        count_load();
    } else if (storage_failed()) {
        g_proof.loads = -1;
    }

    const Uint32 now = SDL_GetTicks();
    const long due = static_cast<long>(static_cast<Uint64>(now - g_proof.start_ticks) *
                                       UPDATES_PER_SECOND / MILLISECONDS_PER_SECOND);
    int ran = 0;
    while (g_proof.updates + g_proof.dropped_updates < due) {
        if (ran == MAX_UPDATES_PER_FRAME) {
            g_proof.dropped_updates = due - g_proof.updates;
            break;
        }
        update();
        ++ran;
    }
    draw();
    ++g_proof.frames;
    g_proof.busy_ms += emscripten_get_now() - started_ms;

    proof_publish(g_proof.frames, g_proof.updates, g_proof.dropped_updates, now,
                  g_proof.key_downs, g_proof.key_ups, g_proof.last_key, g_proof.pad_button_downs,
                  g_proof.pad_button_ups, g_proof.last_pad_button, g_proof.focus_losses,
                  g_proof.busy_ms, g_audio.calls,
                  g_audio.samples, g_audio.last_ticks, g_audio_spec.freq,
                  g_audio_spec.format, g_audio_spec.channels,
                  g_proof.screen->format->BitsPerPixel, g_proof.sprite_rle, g_proof.loads);
}

bool load_sprite(const char* path) {
    SDL_Surface* loaded = IMG_Load(path);
    if (!loaded) {
        fail("IMG_Load");
        return false;
    }
    g_proof.sprite = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB565, 0);
    SDL_FreeSurface(loaded);
    if (!g_proof.sprite) {
        fail("SDL_ConvertSurfaceFormat");
        return false;
    }
    const Uint32 key = SDL_MapRGB(g_proof.sprite->format, KEY_RED, KEY_GREEN, KEY_BLUE);
    if (SDL_SetColorKey(g_proof.sprite, SDL_TRUE, key) != 0 ||
        SDL_SetSurfaceRLE(g_proof.sprite, 1) != 0) {
        fail("colour key");
        return false;
    }
    return true;
}

bool open_audio() {
    SDL_AudioSpec wanted = {};
    wanted.freq = AUDIO_RATE;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = AUDIO_SAMPLES;
    wanted.callback = audio_callback;
    // No changes allowed: SDL converts to whatever the browser plays.
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &g_audio_spec, 0);
    if (device == 0) {
        fail("SDL_OpenAudioDevice");
        return false;
    }
    SDL_PauseAudioDevice(device, 0);
    return true;
}

}  // namespace

int main() {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_TIMER | SDL_INIT_GAMECONTROLLER) != 0) {
        fail("SDL_Init");
        return 1;
    }
    g_proof.window = SDL_CreateWindow("Gyrotube proof", SDL_WINDOWPOS_UNDEFINED,
                                      SDL_WINDOWPOS_UNDEFINED, SCREEN_WIDTH, SCREEN_HEIGHT, 0);
    g_proof.screen = g_proof.window
                         ? SDL_CreateRGBSurfaceWithFormat(0, SCREEN_WIDTH, SCREEN_HEIGHT, 16,
                                                          SDL_PIXELFORMAT_RGB565)
                         : nullptr;
    if (!g_proof.screen) {
        fail("screen");
        return 1;
    }
    if (!load_sprite("/sprite.png") || !open_audio()) {
        return 1;
    }
    storage_mount();
    g_proof.start_ticks = SDL_GetTicks();
    // One call per display frame; main returns and the browser drives.
    emscripten_set_main_loop(frame, 0, 0);
    return 0;
}
