// Fuzzes level maps and textures from pictures decoded from memory: the
// first byte picks the decoder (PNG or TGA), the rest is the file. Each
// picture becomes a level map and a 256x256 texture as the game makes them.
#include "tunnel.h"
#include "video.h"

#include <SDL_image.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Larger pictures are skipped before decoding: sizes up to this still reach
// every branch of the map and texture code (a 32-wide map of 2048 rings, a
// texture of 256x256 or one to shrink), and a bounded decode keeps each
// input well inside the test run's seconds (a picture of millions of pixels
// once held one input for minutes in the decoder under the sanitizers).
constexpr std::uint64_t MAX_PIXELS = 1u << 16;

std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// The size a file's header claims, or false when it is too short to say.
bool claimed_size(bool png, const std::uint8_t* data, std::size_t size, std::uint64_t* pixels) {
    if (png) {
        if (size < 24) return false;
        *pixels = std::uint64_t{be32(data + 16)} * be32(data + 20);
    } else {
        if (size < 18) return false;
        *pixels = std::uint64_t{static_cast<unsigned>(data[12] | data[13] << 8)} * (data[14] | data[15] << 8);
    }
    return true;
}

Texture texture;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (!video_init(0)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const bool png = (data[0] & 1) == 0;
    std::uint64_t pixels = 0;
    if (!claimed_size(png, data + 1, size - 1, &pixels) || pixels > MAX_PIXELS) return 0;
    SDL_RWops* stream = SDL_RWFromConstMem(data + 1, static_cast<int>(size - 1));
    SDL_Surface* picture = png ? IMG_LoadPNG_RW(stream) : IMG_LoadTGA_RW(stream);
    SDL_RWclose(stream);
    if (!picture) return 0;

    TunnelMapFault fault = TUNNEL_MAP_OK;
    if (LevelMap* map = tunnel_make_level_map(picture, &fault)) {
        if (map->count != picture->h) std::abort();
        std::free(map->rings);
        std::free(map);
    } else if (fault == TUNNEL_MAP_OK) {
        std::abort();
    }
    int failed_line = 0;
    if (SDL_Surface* fitted = video_fit_image(picture, TEXTURE_SIZE, TEXTURE_SIZE, &failed_line)) {
        if (fitted->w != TEXTURE_SIZE || fitted->h != TEXTURE_SIZE) std::abort();
        video_copy_texels(fitted, &texture);
        SDL_FreeSurface(fitted);
    }
    SDL_FreeSurface(picture);
    return 0;
}
