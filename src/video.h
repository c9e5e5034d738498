// Display, image loading and resampling, pixel access, sprite sheets and
// text, and 256x256 textures.
//
// The drawing surface is 320x240 at 16 bits per pixel (RGB565 on a display of
// another depth), rows 640 bytes apart; every drawing routine writes into it.
#pragma once

#include <SDL.h>

#include <cstdint>

constexpr int VIDEO_WIDTH = 320;
constexpr int VIDEO_HEIGHT = 240;
constexpr int VIDEO_CENTRE = 0xffff;  // as an x position: centre horizontally

extern SDL_Surface* video_screen;  // the display surface (not owned), or null
extern SDL_Surface* video_shadow;  // owned RGB565 surface, only on a non-16-bit display

// How the display mode is set; platform_set_video_mode by default. A seam for the
// tests.
extern SDL_Surface* (*video_set_mode)(int width, int height, int bpp, Uint32 flags);

// Starts the video subsystem (once; later calls do nothing), so that the
// desktop can be looked at before the first mode. Failures are fatal
// (src/video 59).
void video_open();

// Opens the display (full screen when the low byte of fullscreen is non-zero)
// and returns the drawing surface. Failures are fatal (src/video 59, 69, 94).
SDL_Surface* video_init(int fullscreen);

// The drawing surface of the mode set last: the display when it is 16-bit,
// else the shadow.
SDL_Surface* video_surface();

// Shows the frame drawn into the drawing surface.
void video_present();

// Exit handler registered by video_init: frees the shadow, blanks both display
// buffers.
void video_shutdown();

// Colour value: an SDL_Color (red, green, blue, and a byte that carries
// nothing). Readers and writers neither clip nor lock.
using GetPixelFunc = SDL_Color (*)(SDL_Surface* surface, int x, int y);
using PutPixelFunc = void (*)(SDL_Surface* surface, int x, int y, SDL_Color colour);

// Reader / writer for the surface's bytes per pixel (1 to 4). Any other size
// is fatal with status 255 (src/video 378 / 362).
GetPixelFunc video_get_pixel_func(SDL_Surface* surface);
PutPixelFunc video_put_pixel_func(SDL_Surface* surface);

// Fills all of dst from all of src (both owned by the caller): nearest sample
// when enlarging, means of two or four samples when shrinking.
void video_resample(SDL_Surface* src, SDL_Surface* dst);

// Loads a picture (name resolved with data_path, read by picture_load as a
// PICTURE_IMAGE: at most 4096x4096 pixels in all, a damaged PNG or a path
// that is no regular file refused before decoding) into a new surface in the
// drawing format, resampled to width x height (<= 0: the picture's own). The
// caller frees it. Requires video_init. Failures are fatal (src/video 114
// with picture_load's reason, 129, 134), with the system's error text only
// when the system failed.
SDL_Surface* video_load_image(const char* name, int width, int height);

// What video_load_image does with a decoded picture (which stays the
// caller's): a new surface in the drawing format at width x height (<= 0:
// the picture's own), resampled when the size differs. Null when the library
// cannot make it, with *failed_line set to the src/video line (129, 134) and
// the reason in SDL_GetError; a picture with no pixels fails at 114.
// Requires video_init.
SDL_Surface* video_fit_image(SDL_Surface* image, int width, int height, int* failed_line);

// A sprite sheet: equal frames read left to right, top to bottom; magenta is
// transparent. Each frame is also cut out onto a surface of its own and drawn
// from there: a blit of a part of a run-length encoded sheet walks every run
// of the sheet's rows above it and of its own rows' full width, a frame of its
// own only its own runs.
struct Sprites {
    SDL_Surface* sheet;    // owned, drawing format, colour key set
    int frame_w;           // frame width, pixels
    int frame_h;           // frame height, pixels
    int first;             // number (for fonts: character code) of frame 0
    int count;             // frames cut from the sheet (those it holds a part of, at most 256)
    SDL_Surface** frames;  // owned, count surfaces frame_w x frame_h in the sheet's
                           // format, colour key set; what the sheet lacks is transparent
};

// The sheet for name, loaded on the first request and cached by name (later
// requests return the same record whatever the geometry). Owned by the cache.
// Failures are fatal (src/video 242 for a colour key, 246 for memory).
Sprites* video_load_sprites(const char* name, int frame_w, int frame_h, int first);

// Draws frame number frame with its top-left at (x, y): x VIDEO_CENTRE
// centres, a negative x right-aligns -x pixels from the right edge.
void video_draw_sprite(const Sprites* sprites, int frame, int x, int y, SDL_Surface* dst);

// Draws text on one line, one frame per byte, the x convention applied to the
// whole string.
void video_draw_text(const Sprites* font, const char* text, int x, int y, SDL_Surface* dst);

// Exit handler: prints "Free sprites:" and the names, frees every sheet.
void video_free_sprites();

constexpr int TEXTURE_SIZE = 256;  // texels on a side

// 256 rows of 256 texels in the drawing format; texel (u, v) is v * 256 + u.
struct Texture {
    std::uint16_t texels[TEXTURE_SIZE * TEXTURE_SIZE];
};
static_assert(sizeof(Texture) == 0x20000, "a texture is one 128 KiB block");

// Copies a surface in the drawing format into a texture, row by row (at most
// 256 of each; video_fit_image makes it exactly 256x256).
void video_copy_texels(SDL_Surface* surface, Texture* texture);

// The texture for name, resampled to 256x256, loaded on the first request and
// cached by name; owned by the cache. Failures are fatal (src/video 181).
Texture* video_load_texture(const char* name);

// Exit handler: prints "Free textures:" and the names, frees every texture.
void video_free_textures();
