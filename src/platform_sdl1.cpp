// The handheld's and the desktop's library: SDL 1.2 (or the SDL 1.2 library
// over SDL2), its display double-buffered and in video memory where it can be.
#include "platform.h"

const Uint32 platform_surface_flags = SDL_HWSURFACE;

Uint32 platform_display_flags(bool full_screen) {
    const Uint32 flags = SDL_HWSURFACE | SDL_ANYFORMAT | SDL_DOUBLEBUF;
    return full_screen ? flags | SDL_FULLSCREEN : flags;
}

SDL_Surface* platform_set_video_mode(int width, int height, int bits_per_pixel, Uint32 flags) {
    return SDL_SetVideoMode(width, height, bits_per_pixel, flags);
}

void platform_flip(SDL_Surface* screen) { SDL_Flip(screen); }

int platform_set_colour_key(SDL_Surface* surface, Uint32 key) {
    return SDL_SetColorKey(surface, SDL_SRCCOLORKEY | SDL_RLEACCEL, key);
}

void platform_set_colours(SDL_Surface* surface, const SDL_Color* colours, int count) {
    // The library takes the colours as writable but only reads them.
    SDL_SetColors(surface, const_cast<SDL_Color*>(colours), 0, count);
}

void platform_run_loop(bool (*pass)(bool wait)) {
    while (pass(true)) {
    }
}
