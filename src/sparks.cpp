#include "sparks.h"

#include "video.h"

std::int32_t sparks_frame;

namespace {

constexpr int FIXED_SHIFT = 8;  // 24.8 positions: pixels * 256

// Neighbouring sparks take opposite colours and every spark swaps colour from
// one drawn frame to the next, which makes the shower flicker.
constexpr SDL_Color BRIGHT = {200, 200, 255, 0};  // pale blue-white, 0xFFC8C8
constexpr SDL_Color DARK = {0, 0, 127, 0};        // dark blue, 0x7F0000

}  // namespace

void sparks_update(Spark* pool, int count, int frames) {
    for (int i = 0; i < count; ++i) {
        Spark& s = pool[i];
        if (s.life <= 0) continue;
        s.life -= frames;
        s.y += s.vy * frames;
        s.x += s.vx * frames;
    }
}

void sparks_draw(const Spark* pool, int count, SDL_Surface* target) {
    ++sparks_frame;
    if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
    const PutPixelFunc put = video_put_pixel_func(target);
    for (int i = 0; i < count; ++i) {
        const Spark& s = pool[i];
        if (s.life <= 0) continue;
        // Arithmetic shifts floor the position, so a spark just left of or
        // above the surface lands on -1 and is skipped, not drawn on the edge.
        const int px = s.x >> FIXED_SHIFT;
        const int py = s.y >> FIXED_SHIFT;
        if (px < 0 || px >= target->w || py < 0 || py >= target->h) continue;
        const bool odd = ((count - 1 - i) ^ sparks_frame) & 1;
        put(target, px, py, odd ? DARK : BRIGHT);
    }
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
}
