#include "video.h"

#include "cache.h"

#include <cerrno>
#include <cstdlib>
#include <error.h>

SDL_Surface* video_screen;
SDL_Surface* video_shadow;
SDL_Surface* (*video_set_mode)(int, int, int, Uint32) = SDL_SetVideoMode;

namespace {

constexpr int DRAWING_BPP = 16;
constexpr Uint32 RGB565_RED = 0xf800;
constexpr Uint32 RGB565_GREEN = 0x07e0;
constexpr Uint32 RGB565_BLUE = 0x001f;
constexpr int BAD_BYTES_PER_PIXEL = 255;  // exit status for a pixel size we cannot handle

[[noreturn]] void fatal(int line) {
    error_at_line(1, errno, "src/video", line, "%s", SDL_GetError());
    std::abort();  // not reached: error_at_line exits with a non-zero status
}

// Three bits of red or green widened to 0..255 by repeating the bit pattern.
constexpr Uint8 expand3(int v) { return static_cast<Uint8>((v << 5) | (v << 2) | (v >> 1)); }

void load_332_palette(SDL_Surface* screen) {
    SDL_Color palette[256];
    for (int i = 0; i < 256; ++i) {
        palette[i].r = expand3(i >> 5);
        palette[i].g = expand3((i >> 2) & 7);
        palette[i].b = static_cast<Uint8>((i & 3) * 85);
        palette[i].unused = 0;
    }
    SDL_SetColors(screen, palette, 0, 256);
}

SDL_Color colour_of(SDL_Surface* surface, Uint32 value) {
    SDL_Color c{};
    SDL_GetRGB(value, surface->format, &c.r, &c.g, &c.b);
    return c;
}

Uint32 value_of(SDL_Surface* surface, SDL_Color c) {
    return SDL_MapRGB(surface->format, c.r, c.g, c.b);
}

Uint8* row(SDL_Surface* surface, int y) { return static_cast<Uint8*>(surface->pixels) + y * surface->pitch; }

SDL_Color get_pixel8(SDL_Surface* s, int x, int y) { return colour_of(s, row(s, y)[x]); }

SDL_Color get_pixel16(SDL_Surface* s, int x, int y) {
    return colour_of(s, static_cast<Uint16*>(s->pixels)[y * (s->pitch / 2) + x]);
}

SDL_Color get_pixel24(SDL_Surface* s, int x, int y) {
    const Uint8* p = row(s, y) + 3 * x;
    return colour_of(s, p[0] | p[1] << 8 | p[2] << 16);
}

SDL_Color get_pixel32(SDL_Surface* s, int x, int y) {
    return colour_of(s, static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x]);
}

void put_pixel8(SDL_Surface* s, int x, int y, SDL_Color c) {
    row(s, y)[x] = static_cast<Uint8>(value_of(s, c));
}

void put_pixel16(SDL_Surface* s, int x, int y, SDL_Color c) {
    static_cast<Uint16*>(s->pixels)[y * (s->pitch / 2) + x] = static_cast<Uint16>(value_of(s, c));
}

void put_pixel24(SDL_Surface* s, int x, int y, SDL_Color c) {
    const Uint32 value = value_of(s, c);
    Uint8* p = row(s, y) + 3 * x;
    p[0] = static_cast<Uint8>(value);
    p[1] = static_cast<Uint8>(value >> 8);
    p[2] = static_cast<Uint8>(value >> 16);
}

void put_pixel32(SDL_Surface* s, int x, int y, SDL_Color c) {
    static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x] = value_of(s, c);
}

}  // namespace

SDL_Surface* video_init(int fullscreen) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) fatal(59);
        std::atexit(video_shutdown);
    }
    Uint32 flags = SDL_HWSURFACE | SDL_ANYFORMAT | SDL_DOUBLEBUF;
    if (fullscreen & 0xff) flags |= SDL_FULLSCREEN;
    video_screen = video_set_mode(VIDEO_WIDTH, VIDEO_HEIGHT, DRAWING_BPP, flags);
    if (!video_screen) fatal(69);
    if (video_screen->format->BytesPerPixel == 1) load_332_palette(video_screen);
    if (video_screen->format->BitsPerPixel == DRAWING_BPP) return video_screen;

    puts("Warning: Not using native pixel format");
    if (!video_shadow) {
        video_shadow = SDL_CreateRGBSurface(SDL_HWSURFACE, VIDEO_WIDTH, VIDEO_HEIGHT, DRAWING_BPP,
                                            RGB565_RED, RGB565_GREEN, RGB565_BLUE, 0);
        if (!video_shadow) fatal(94);
    }
    return video_shadow;
}

void video_present() {
    if (video_screen->format->BitsPerPixel != DRAWING_BPP) {
        SDL_BlitSurface(video_shadow, nullptr, video_screen, nullptr);
    }
    SDL_Flip(video_screen);
}

void video_shutdown() {
    if (video_shadow) {
        SDL_FreeSurface(video_shadow);
        video_shadow = nullptr;
    }
    if (video_screen) {
        // Both buffers of the double-buffered display end black.
        for (int buffer = 0; buffer < 2; ++buffer) {
            SDL_FillRect(video_screen, nullptr, 0);
            SDL_Flip(video_screen);
        }
        video_screen = nullptr;
    }
}

PutPixelFunc video_put_pixel_func(SDL_Surface* surface) {
    switch (surface->format->BytesPerPixel) {
    case 1: return put_pixel8;
    case 2: return put_pixel16;
    case 3: return put_pixel24;
    case 4: return put_pixel32;
    }
    error_at_line(BAD_BYTES_PER_PIXEL, errno, "src/video", 362, "%s", "Invalid BytesPerPixel");
    std::abort();  // not reached
}

GetPixelFunc video_get_pixel_func(SDL_Surface* surface) {
    switch (surface->format->BytesPerPixel) {
    case 1: return get_pixel8;
    case 2: return get_pixel16;
    case 3: return get_pixel24;
    case 4: return get_pixel32;
    }
    error_at_line(BAD_BYTES_PER_PIXEL, errno, "src/video", 378, "%s", "Invalid BytesPerPixel");
    std::abort();  // not reached
}
