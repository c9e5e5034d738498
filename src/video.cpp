#include "video.h"

#include "cache.h"
#include "fatal.h"
#include "picture.h"
#include "platform.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <error.h>

SDL_Surface* video_screen;
SDL_Surface* video_shadow;
SDL_Surface* (*video_set_mode)(int, int, int, Uint32) = platform_set_video_mode;

namespace {

constexpr int DRAWING_BPP = 16;
constexpr Uint32 RGB565_RED = 0xf800;
constexpr Uint32 RGB565_GREEN = 0x07e0;
constexpr Uint32 RGB565_BLUE = 0x001f;
// The system's error text follows the library's only when error_number is
// the cause (0: none).
[[noreturn]] void fail(const FatalSite& site, int error_number = errno) {
    fatal(site, error_number, SDL_GetError());
}

// The site of a line video_fit_image reports.
const FatalSite& fit_site(int line) {
    if (line == FATAL_VIDEO_RESAMPLE_TARGET.line) return FATAL_VIDEO_RESAMPLE_TARGET;
    if (line == FATAL_VIDEO_CONVERT.line) return FATAL_VIDEO_CONVERT;
    return FATAL_VIDEO_NO_IMAGE;
}

// Three bits of red or green widened to 0..255 by repeating the bit pattern.
constexpr Uint8 expand3(int v) { return static_cast<Uint8>((v << 5) | (v << 2) | (v >> 1)); }

void load_332_palette(SDL_Surface* screen) {
    SDL_Color palette[256];
    for (int i = 0; i < 256; ++i) {
        palette[i] = {expand3(i >> 5), expand3((i >> 2) & 7), static_cast<Uint8>((i & 3) * 85), 0};
    }
    platform_set_colours(screen, palette, 256);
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

void video_open() {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        // The library's reason is the whole story: whatever system call
        // failed on its way (a display socket it looked for) is not.
        errno = 0;
        fail(FATAL_VIDEO_INIT);
    }
    std::atexit(video_shutdown);
}

SDL_Surface* video_init(int fullscreen) {
    video_open();
    const Uint32 flags = platform_display_flags((fullscreen & 0xff) != 0);
    video_screen = video_set_mode(VIDEO_WIDTH, VIDEO_HEIGHT, DRAWING_BPP, flags);
    if (!video_screen) fail(FATAL_VIDEO_MODE);
    if (video_screen->format->BytesPerPixel == 1) load_332_palette(video_screen);
    if (video_screen->format->BitsPerPixel == DRAWING_BPP) return video_screen;

    puts("Warning: Not using native pixel format");
    if (!video_shadow) {
        video_shadow = SDL_CreateRGBSurface(platform_surface_flags, VIDEO_WIDTH, VIDEO_HEIGHT, DRAWING_BPP,
                                            RGB565_RED, RGB565_GREEN, RGB565_BLUE, 0);
        if (!video_shadow) fail(FATAL_VIDEO_SHADOW);
    }
    return video_shadow;
}

SDL_Surface* video_surface() {
    return video_screen->format->BitsPerPixel == DRAWING_BPP ? video_screen : video_shadow;
}

void video_present() {
    if (video_screen->format->BitsPerPixel != DRAWING_BPP) {
        SDL_BlitSurface(video_shadow, nullptr, video_screen, nullptr);
    }
    platform_flip(video_screen);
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
            platform_flip(video_screen);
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
    fatal(FATAL_VIDEO_PUT_PIXEL_SIZE, errno, "Invalid BytesPerPixel");
}

GetPixelFunc video_get_pixel_func(SDL_Surface* surface) {
    switch (surface->format->BytesPerPixel) {
    case 1: return get_pixel8;
    case 2: return get_pixel16;
    case 3: return get_pixel24;
    case 4: return get_pixel32;
    }
    fatal(FATAL_VIDEO_GET_PIXEL_SIZE, errno, "Invalid BytesPerPixel");
}

namespace {

constexpr int FIXED_SHIFT = 16;  // resampling positions and steps are 16.16 fixed point

// A 16.16 position or step. Sources of 32768 pixels or more on a side do not
// fit 32 bits (sw * 65536 overflows), so positions are kept in 64 bits; below
// that size every value is the one the 32-bit form gives.
using Fixed = std::int64_t;

Fixed fixed_step(int source, int target) { return (static_cast<Fixed>(source) << FIXED_SHIFT) / target; }

SDL_Color mean2(SDL_Color a, SDL_Color b) {
    SDL_Color c{};
    c.r = static_cast<Uint8>((a.r + b.r) >> 1);
    c.g = static_cast<Uint8>((a.g + b.g) >> 1);
    c.b = static_cast<Uint8>((a.b + b.b) >> 1);
    return c;
}

SDL_Color mean4(SDL_Color a, SDL_Color b, SDL_Color c, SDL_Color d) {
    SDL_Color m{};
    m.r = static_cast<Uint8>((a.r + b.r + c.r + d.r) >> 2);
    m.g = static_cast<Uint8>((a.g + b.g + c.g + d.g) >> 2);
    m.b = static_cast<Uint8>((a.b + b.b + c.b + d.b) >> 2);
    return m;
}

// The drawing surface's format: every picture is converted into it.
SDL_PixelFormat* drawing_format() {
    return video_screen->format->BitsPerPixel == DRAWING_BPP ? video_screen->format : video_shadow->format;
}

Cache* sprite_cache;
Cache* texture_cache;

void free_sheet(const char* name, void* value) {
    printf("\t%s\n", name);
    Sprites* sprites = static_cast<Sprites*>(value);
    for (int n = 0; n < sprites->count; ++n) SDL_FreeSurface(sprites->frames[n]);
    std::free(sprites->frames);
    SDL_FreeSurface(sprites->sheet);
    std::free(sprites);
}

void free_texture(const char* name, void* value) {
    printf("\t%s\n", name);
    std::free(value);
}


// Where frame n >= 0 lies in the sheet: frames follow one another left to
// right, then top to bottom, frame_w pixels apart. The rectangle may reach
// past the sheet's right or bottom edge.
SDL_Rect frame_rect(const Sprites* sprites, int n) {
    const div_t at = std::div(sprites->frame_w * n, sprites->sheet->w);
    return SDL_Rect{static_cast<Sint16>(at.rem), static_cast<Sint16>(at.quot * sprites->frame_h),
                    static_cast<Uint16>(sprites->frame_w), static_cast<Uint16>(sprites->frame_h)};
}

// Frames cut out at most: enough for any character of a font. A sheet may be
// as large as a player makes it, and its further frames, if any are drawn,
// come from the sheet itself.
constexpr long long MAX_CUT_FRAMES = 256;

// Cuts the frames the sheet holds a part of (the first MAX_CUT_FRAMES) onto
// surfaces of their own, transparent where the sheet ends.
void cut_frames(Sprites* sprites, Uint32 key) {
    SDL_Surface* sheet = sprites->sheet;
    const int rows = (sheet->h + sprites->frame_h - 1) / sprites->frame_h;
    const long long row_pixels = static_cast<long long>(rows) * sheet->w;
    sprites->count = static_cast<int>(std::min(MAX_CUT_FRAMES, (row_pixels + sprites->frame_w - 1) / sprites->frame_w));
    sprites->frames = static_cast<SDL_Surface**>(std::calloc(sprites->count, sizeof(SDL_Surface*)));
    if (!sprites->frames) fatal_out_of_memory(FATAL_VIDEO_SPRITES_MEMORY);
    const SDL_PixelFormat* f = sheet->format;
    for (int n = 0; n < sprites->count; ++n) {
        SDL_Surface* frame = SDL_CreateRGBSurface(SDL_SWSURFACE, sprites->frame_w, sprites->frame_h,
                                                  f->BitsPerPixel, f->Rmask, f->Gmask, f->Bmask, f->Amask);
        if (!frame) fail(FATAL_VIDEO_SPRITES_MEMORY);
        sprites->frames[n] = frame;
        SDL_Rect from = frame_rect(sprites, n);
        SDL_Rect to = {0, 0, 0, 0};
        if (SDL_FillRect(frame, nullptr, key) != 0 || SDL_BlitSurface(sheet, &from, frame, &to) != 0) {
            fail(FATAL_VIDEO_SPRITES_MEMORY);
        }
        if (platform_set_colour_key(frame, key) != 0) fail(FATAL_VIDEO_COLOUR_KEY);
    }
}

// Blits one frame with its top-left at the plain position (x, y). A frame
// number outside the sheet draws nothing (before the first, nothing is cut
// out; past the cut ones, the blit's clipping leaves nothing to draw).
void draw_frame(const Sprites* sprites, int frame, int x, int y, SDL_Surface* dst) {
    const int n = frame - sprites->first;
    if (n < 0) return;
    SDL_Rect target = {static_cast<Sint16>(x), static_cast<Sint16>(y), 0, 0};
    if (n < sprites->count) {
        SDL_BlitSurface(sprites->frames[n], nullptr, dst, &target);
    } else {
        SDL_Rect source = frame_rect(sprites, n);
        SDL_BlitSurface(sprites->sheet, &source, dst, &target);
    }
}

}  // namespace

void video_resample(SDL_Surface* src, SDL_Surface* dst) {
    if (src->w == dst->w && src->h == dst->h) {
        SDL_BlitSurface(src, nullptr, dst, nullptr);
        return;
    }
    const bool lock_src = SDL_MUSTLOCK(src);
    const bool lock_dst = SDL_MUSTLOCK(dst);
    if (lock_src) SDL_LockSurface(src);
    if (lock_dst) SDL_LockSurface(dst);
    const GetPixelFunc get = video_get_pixel_func(src);
    const PutPixelFunc put = video_put_pixel_func(dst);

    const unsigned sw = static_cast<unsigned>(src->w), sh = static_cast<unsigned>(src->h);
    const Fixed xstep = fixed_step(src->w, dst->w);
    const Fixed ystep = fixed_step(src->h, dst->h);
    const bool shrink_x = src->w > dst->w;
    const bool shrink_y = src->h > dst->h;

    // Each target pixel samples the source at the start of its footprint and,
    // along a shrinking axis, once more half a step further on.
    Fixed fy = 0;
    for (int y = 0; y < dst->h; ++y, fy += ystep) {
        const int sy = static_cast<int>(fy >> FIXED_SHIFT);
        int sy2 = static_cast<int>((fy + (ystep >> 1)) >> FIXED_SHIFT);
        const bool below_inside = static_cast<unsigned>(sy2) < sh;
        if (!below_inside) sy2 = sy;
        Fixed fx = 0;
        for (int x = 0; x < dst->w; ++x, fx += xstep) {
            const int sx = static_cast<int>(fx >> FIXED_SHIFT);
            int sx2 = static_cast<int>((fx + (xstep >> 1)) >> FIXED_SHIFT);
            const bool right_inside = static_cast<unsigned>(sx2) < sw;
            if (!right_inside) sx2 = sx;

            // A second sample falling outside the source takes the primary's
            // place, so its colour is reused instead of read again.
            SDL_Color colour = get(src, sx, sy);
            if (shrink_x && shrink_y) {
                const SDL_Color below = below_inside ? get(src, sx, sy2) : colour;
                const SDL_Color right = right_inside ? get(src, sx2, sy) : colour;
                const SDL_Color across = right_inside ? (below_inside ? get(src, sx2, sy2) : right) : below;
                colour = mean4(colour, below, right, across);
            } else if (shrink_x) {
                colour = mean2(colour, right_inside ? get(src, sx2, sy) : colour);
            } else if (shrink_y) {
                colour = mean2(colour, below_inside ? get(src, sx, sy2) : colour);
            }
            put(dst, x, y, colour);
        }
    }

    if (lock_src) SDL_UnlockSurface(src);
    if (lock_dst) SDL_UnlockSurface(dst);
}

SDL_Surface* video_fit_image(SDL_Surface* image, int width, int height, int* failed_line) {
    // A picture without a row or column (a TGA header may say so) has
    // nothing to resample from.
    if (image->w <= 0 || image->h <= 0) {
        SDL_SetError("The picture has no pixels");
        *failed_line = FATAL_VIDEO_NO_IMAGE.line;
        return nullptr;
    }
    if (width <= 0) width = image->w;
    if (height <= 0) height = image->h;
    SDL_PixelFormat* format = drawing_format();
    if (width == image->w && height == image->h) {
        SDL_Surface* result = SDL_ConvertSurface(image, format, platform_surface_flags);
        if (!result) *failed_line = FATAL_VIDEO_CONVERT.line;
        return result;
    }
    SDL_Surface* result = SDL_CreateRGBSurface(platform_surface_flags, width, height, format->BitsPerPixel, format->Rmask,
                                               format->Gmask, format->Bmask, format->Amask);
    if (!result) {
        *failed_line = FATAL_VIDEO_RESAMPLE_TARGET.line;
        return nullptr;
    }
    video_resample(image, result);
    return result;
}

SDL_Surface* video_load_image(const char* name, int width, int height) {
    PictureResult loaded;
    SDL_Surface* image = picture_load(data_path(name), PICTURE_IMAGE, &loaded);
    if (!image) fatal(FATAL_VIDEO_NO_IMAGE, loaded.error_number, loaded.reason.c_str());
    int failed_line = 0;
    errno = 0;  // what the library leaves, if it fails for the system's reason
    SDL_Surface* result = video_fit_image(image, width, height, &failed_line);
    if (!result) fail(fit_site(failed_line));
    SDL_FreeSurface(image);
    return result;
}

Sprites* video_load_sprites(const char* name, int frame_w, int frame_h, int first) {
    if (!sprite_cache) {
        sprite_cache = cache_create();
        std::atexit(video_free_sprites);
    } else if (void* cached = cache_lookup(sprite_cache, name)) {
        return static_cast<Sprites*>(cached);
    }
    printf("Loading sprites: %s\n", name);

    SDL_Surface* sheet = video_load_image(name, 0, 0);
    // Magenta is transparent; run-length encoding the key makes each draw a
    // plain blit that skips the transparent runs.
    const Uint32 key = SDL_MapRGB(sheet->format, 255, 0, 255);
    if (platform_set_colour_key(sheet, key) != 0) fail(FATAL_VIDEO_COLOUR_KEY);
    Sprites* sprites = static_cast<Sprites*>(std::malloc(sizeof(Sprites)));
    if (!sprites) fatal_out_of_memory(FATAL_VIDEO_SPRITES_MEMORY);
    sprites->sheet = sheet;
    sprites->frame_w = frame_w;
    sprites->frame_h = frame_h;
    sprites->first = first;
    cut_frames(sprites, key);
    cache_insert(sprite_cache, name, sprites);
    return sprites;
}

void video_draw_sprite(const Sprites* sprites, int frame, int x, int y, SDL_Surface* dst) {
    if (x == VIDEO_CENTRE) {
        x = (dst->w - sprites->frame_w) / 2;
    } else if (x < 0) {
        x = dst->w - sprites->frame_w + x;
    }
    draw_frame(sprites, frame, x, y, dst);
}

void video_draw_text(const Sprites* font, const char* text, int x, int y, SDL_Surface* dst) {
    const int width = static_cast<int>(std::strlen(text)) * font->frame_w;
    if (x == VIDEO_CENTRE) {
        // Halved rounding down, so a string wider than the surface by an odd
        // amount keeps the extra pixel on the left as well as any other.
        const int excess = dst->w - width;
        x = excess / 2 - (excess < 0 && excess % 2 != 0);
    } else if (x < 0) {
        x = dst->w - width + x;
    }
    for (const char* p = text; *p; ++p, x += font->frame_w) {
        draw_frame(font, static_cast<unsigned char>(*p), x, y, dst);
    }
}

void video_free_sprites() {
    puts("Free sprites:");
    if (sprite_cache) {
        cache_destroy(sprite_cache, free_sheet);
        sprite_cache = nullptr;
    }
}

void video_copy_texels(SDL_Surface* surface, Texture* texture) {
    // The surface is already in the drawing format: a raw copy of each row.
    const int w = surface->w < TEXTURE_SIZE ? surface->w : TEXTURE_SIZE;
    const int h = surface->h < TEXTURE_SIZE ? surface->h : TEXTURE_SIZE;
    const bool lock = SDL_MUSTLOCK(surface);
    if (lock) SDL_LockSurface(surface);
    for (int v = 0; v < h; ++v) {
        std::memcpy(&texture->texels[v * TEXTURE_SIZE], row(surface, v), w * sizeof(std::uint16_t));
    }
    if (lock) SDL_UnlockSurface(surface);
}

Texture* video_load_texture(const char* name) {
    if (!texture_cache) {
        texture_cache = cache_create();
        std::atexit(video_free_textures);
    } else if (void* cached = cache_lookup(texture_cache, name)) {
        return static_cast<Texture*>(cached);
    }
    printf("Loading texture: %s\n", name);

    SDL_Surface* surface = video_load_image(name, TEXTURE_SIZE, TEXTURE_SIZE);
    Texture* texture = static_cast<Texture*>(std::malloc(sizeof(Texture)));
    if (!texture) fatal_out_of_memory(FATAL_VIDEO_TEXTURE_MEMORY);

    video_copy_texels(surface, texture);
    SDL_FreeSurface(surface);
    cache_insert(texture_cache, name, texture);
    return texture;
}

void video_free_textures() {
    puts("Free textures:");
    if (texture_cache) {
        cache_destroy(texture_cache, free_texture);
        texture_cache = nullptr;
    }
}
