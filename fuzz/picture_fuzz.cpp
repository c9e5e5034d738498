// Fuzzes the picture reader and what the game makes of a picture: the first
// byte picks the format (PNG or TGA), the rest is the file, read from memory.
// A PNG goes through the game's own reader as a map and as a texture; a TGA
// through SDL_image's TGA decoder alone (the reader hands every format but
// PNG to SDL_image, and only its TGA decoder is fuzzed here). A picture that
// loads becomes a level map, and is fitted to 256x256 and copied into a
// texture block, as the game does.
#include "picture.h"
#include "tunnel.h"
#include "video.h"

#include <SDL_image.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// Pictures the reader would decode at a larger size are skipped: sizes up to
// this still reach every branch of the map and texture code (a 32-wide map
// of 2048 rings, a texture of 256x256 or one to shrink), and a bounded decode
// keeps each input well inside the test run's seconds (a picture of millions
// of pixels once held one input for minutes in the decoder under the
// sanitizers). Larger ones that the reader refuses from their header alone
// (a 69-byte PNG declaring 16383x65535) are kept.
constexpr std::uint64_t MAX_DECODED_PIXELS = 1u << 16;
constexpr std::uint8_t PNG_SIGNATURE[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// The size a file's header claims, or false when it is too short to say.
bool claimed_size(bool png, const std::uint8_t* data, std::size_t size, std::uint64_t* w, std::uint64_t* h) {
    if (png) {
        if (size < 24) return false;
        *w = be32(data + 16);
        *h = be32(data + 20);
    } else {
        if (size < 18) return false;
        *w = static_cast<unsigned>(data[12] | data[13] << 8);
        *h = static_cast<unsigned>(data[14] | data[15] << 8);
    }
    return true;
}

// Whether the reader would decode a PNG of this size for use: only within
// the use's limits.
bool decoded(PictureUse use, std::uint64_t w, std::uint64_t h) {
    if (use == PICTURE_MAP) return w == PICTURE_MAP_WIDTH && h <= PICTURE_MAX_HEIGHT;
    return w <= PICTURE_MAX_WIDTH && h <= PICTURE_MAX_HEIGHT && w * h <= std::uint64_t{PICTURE_MAX_PIXELS};
}

Texture texture;

void make_map(SDL_Surface* picture) {
    TunnelMapFault fault = TUNNEL_MAP_OK;
    if (LevelMap* map = tunnel_make_level_map(picture, &fault)) {
        if (map->count != picture->h) std::abort();
        std::free(map->rings);
        std::free(map);
    } else if (fault == TUNNEL_MAP_OK) {
        std::abort();
    }
}

void make_texture(SDL_Surface* picture) {
    int failed_line = 0;
    if (SDL_Surface* fitted = video_fit_image(picture, TEXTURE_SIZE, TEXTURE_SIZE, &failed_line)) {
        if (fitted->w != TEXTURE_SIZE || fitted->h != TEXTURE_SIZE) std::abort();
        video_copy_texels(fitted, &texture);
        SDL_FreeSurface(fitted);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (!video_init(0)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const bool png = (data[0] & 1) == 0;
    std::uint64_t w = 0, h = 0;
    if (!claimed_size(png, data + 1, size - 1, &w, &h)) return 0;
    if (!png) {
        if (w * h > MAX_DECODED_PIXELS) return 0;
        SDL_RWops* source = SDL_RWFromConstMem(data + 1, static_cast<int>(size - 1));
        SDL_Surface* picture = IMG_LoadTGA_RW(source);
        SDL_RWclose(source);
        if (!picture) return 0;
        make_map(picture);
        make_texture(picture);
        SDL_FreeSurface(picture);
        return 0;
    }
    // Other formats with a signature are SDL_image's own, never fuzzed here.
    if (std::memcmp(data + 1, PNG_SIGNATURE, sizeof PNG_SIGNATURE) != 0) return 0;
    for (const PictureUse use : {PICTURE_MAP, PICTURE_IMAGE}) {
        if (decoded(use, w, h) && w * h > MAX_DECODED_PIXELS) continue;
        std::FILE* stream = fmemopen(const_cast<std::uint8_t*>(data + 1), size - 1, "rb");
        if (!stream) std::abort();
        PictureResult result;
        SDL_Surface* picture = picture_read(stream, "fuzz.png", use, &result);
        std::fclose(stream);
        if (!picture) {
            if (result.fault == PICTURE_LOADED) std::abort();
            continue;
        }
        if (result.fault != PICTURE_LOADED) std::abort();
        // The reader's limits hold for whatever it decodes.
        if (use == PICTURE_MAP) {
            if (picture->w != PICTURE_MAP_WIDTH || picture->h > PICTURE_MAX_HEIGHT) std::abort();
            make_map(picture);
        } else {
            if (std::int64_t{picture->w} * picture->h > PICTURE_MAX_PIXELS) std::abort();
            make_texture(picture);
        }
        SDL_FreeSurface(picture);
    }
    return 0;
}
