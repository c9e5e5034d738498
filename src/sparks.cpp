#include "sparks.h"

#include "video.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

std::int32_t sparks_frame;

namespace {

constexpr int FIXED_SHIFT = 8;  // 24.8 positions: pixels * 256

// Neighbouring sparks take opposite colours and every spark swaps colour from
// one drawn frame to the next, which makes the shower flicker.
constexpr SDL_Color BRIGHT = {200, 200, 255, 0};  // pale blue-white, 0xFFC8C8
constexpr SDL_Color DARK = {0, 0, 127, 0};        // dark blue, 0x7F0000

constexpr int SPARKS_PER_THROW = 20;
constexpr int RAND_LIMIT = 2147483647;    // largest value of the C library's rand
constexpr int SIDE_SPEED = 1280;          // 8.8: 5 pixels a frame period
constexpr int RISE_SPEED = 1280;          // 8.8: at most 5 pixels a frame period upwards
constexpr int RISE_DIVISOR = RAND_LIMIT / RISE_SPEED;
constexpr std::int32_t SPARK_START_X = 160 << FIXED_SHIFT;  // middle of the screen
constexpr std::int32_t SPARK_START_Y = 240 << FIXED_SHIFT;  // just below the last row
constexpr int SPARK_MIN_LIFE = 10;

}  // namespace

void sparks_throw(SparkPool* pool, int direction) {
    pool->next += SPARKS_PER_THROW;
    if (pool->next > SPARKS_POOL - 1) pool->next = 0;
    const int n = pool->next;

    int lo = -2 * SIDE_SPEED;
    int hi = 2 * SIDE_SPEED;
    if (direction > 0) {
        lo = -SIDE_SPEED * direction;
        hi = 2 * SIDE_SPEED * direction;
    } else if (direction < 0) {
        lo = 2 * SIDE_SPEED * direction;
        hi = -SIDE_SPEED * direction;
    }
    const int width = hi - lo;
    const int divisor = RAND_LIMIT / width;

    for (int i = n; i < n + SPARKS_PER_THROW; ++i) {
        // Rejection keeps both draws uniform over their ranges.
        int f;
        do f = std::rand() / divisor; while (f >= width);
        int g;
        do g = std::rand() / RISE_DIVISOR; while (g == RISE_SPEED);
        const int vx = lo + f;
        Spark& s = pool->sparks[i];
        s.x = SPARK_START_X + vx;
        s.y = SPARK_START_Y;
        s.vx = static_cast<std::int16_t>(vx);
        s.vy = static_cast<std::int16_t>(g - RISE_SPEED);
        s.life = i % 8 + SPARK_MIN_LIFE;
    }
}

namespace {

// A position moved by speed for frames periods. An update of a great many
// periods (a replay's, hours long) carries a spark far off the screen: it is
// held at the edge of the position's range instead of wrapping round.
std::int32_t moved(std::int32_t at, std::int16_t speed, int frames) {
    const std::int64_t to = std::int64_t{at} + std::int64_t{speed} * frames;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(to, INT32_MIN, INT32_MAX));
}

}  // namespace

void sparks_update(Spark* pool, int count, int frames) {
    for (int i = 0; i < count; ++i) {
        Spark& s = pool[i];
        if (s.life <= 0) continue;
        s.life -= frames;
        s.y = moved(s.y, s.vy, frames);
        s.x = moved(s.x, s.vx, frames);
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
