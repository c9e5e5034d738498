// Spark particles: moving and drawing any array of sparks.
#pragma once

#include <SDL.h>

#include <cstdint>

struct Spark {
    std::int32_t x;     // 24.8 fixed point pixels
    std::int32_t y;     // 24.8 fixed point pixels, growing downwards
    std::int16_t vx;    // 8.8 pixels per frame period
    std::int16_t vy;    // 8.8 pixels per frame period
    std::int32_t life;  // frame periods left; alive while > 0
};
static_assert(sizeof(Spark) == 16, "Spark is x, y, vx, vy, life with no padding");

// The game's sparks: a fixed pool that throws overwrite in turn.
constexpr int SPARKS_POOL = 200;
struct SparkPool {
    Spark sparks[SPARKS_POOL];
    std::int32_t next;  // first spark of the latest throw
};

extern std::int32_t sparks_frame;  // calls of sparks_draw; its parity picks colours

// Moves the living sparks among the first count of pool by frames periods.
void sparks_update(Spark* pool, int count, int frames);

// Throws 20 sparks from the bottom centre of the screen into the pool's next
// slots; direction -2..2 (sign: the side they fly to, 0: both). The C
// library's rand gives their speeds.
void sparks_throw(SparkPool* pool, int direction);

// Plots the living sparks among the first count of pool that lie on target.
void sparks_draw(const Spark* pool, int count, SDL_Surface* target);
