#include "timer.h"

#include <SDL.h>

int timer_period;
std::uint32_t timer_start_ticks;
int timer_frame;

namespace {

constexpr int MAX_RATE = 60;             // frames a second; faster rates are capped
constexpr int IDLE_PERIOD_MS = 1000;     // period for a rate of 0 or less
constexpr int MS_PER_SECOND = 1000;
// The pacer clock counts from a start moved on now and then, so that neither
// the frame number times the period nor the tick difference ever nears the
// limits of their types, however long the game runs.
constexpr int REBASE_MS = 3600 * MS_PER_SECOND;

std::uint32_t sdl_ticks() { return SDL_GetTicks(); }
void sdl_delay(std::uint32_t ms) { SDL_Delay(ms); }

TimerTicksFunc ticks = sdl_ticks;
TimerDelayFunc delay = sdl_delay;

// The pacer clock: the time of the next deadline since timer_start_ticks.
std::int64_t pacer_clock() { return std::int64_t{timer_frame} * timer_period; }

// Milliseconds from the pacer clock's start to now, as the clock's wrapping
// difference (the start is never an hour behind for long).
std::int64_t since_start() { return static_cast<std::int32_t>(ticks() - timer_start_ticks); }

void rebase() {
    if (pacer_clock() < REBASE_MS) return;
    const int frames = REBASE_MS / timer_period;
    timer_start_ticks += static_cast<std::uint32_t>(frames * timer_period);
    timer_frame -= frames;
}

}  // namespace

void timer_set_clock(TimerTicksFunc ticks_func, TimerDelayFunc delay_func) {
    ticks = ticks_func ? ticks_func : sdl_ticks;
    delay = delay_func ? delay_func : sdl_delay;
}

void timer_init(int rate) {
    timer_period = rate <= 0 ? IDLE_PERIOD_MS : MS_PER_SECOND / (rate < MAX_RATE ? rate : MAX_RATE);
    timer_start_ticks = ticks();
    timer_frame = 1;
    delay(static_cast<std::uint32_t>(timer_period));
}

int timer_tick() {
    std::int64_t lead = pacer_clock() - since_start();
    if (lead > 0) {
        delay(static_cast<std::uint32_t>(lead));
        timer_frame += 1;
        rebase();
        return 1;
    }
    // Late: report every period that has gone by instead of running extra updates.
    const std::int64_t late = (-lead + timer_period - 1) / timer_period;
    const int frames = 1 + static_cast<int>(late);
    timer_frame += frames;
    rebase();
    return frames;
}

int timer_due() {
    // Called more often than the period, a pass must not count the period it
    // is in as timer_tick counts a late one, or every update would cover two.
    const std::int64_t behind = since_start() - pacer_clock();
    if (behind < 0) return 0;
    const int frames = 1 + static_cast<int>(behind / timer_period);
    timer_frame += frames;
    rebase();
    return frames;
}

void timer_drop(int periods) {
    timer_frame -= periods;
    timer_start_ticks += static_cast<std::uint32_t>(periods) * static_cast<std::uint32_t>(timer_period);
}

bool timer_advance(int frames, bool (*poll)()) {
    // The clock moves on whole; only the wait for it is cut into slices.
    const std::int64_t lead = pacer_clock() + std::int64_t{frames - 1} * timer_period - since_start();
    bool waited = true;
    if (lead > 0 && !poll) {
        delay(static_cast<std::uint32_t>(lead));
    } else if (lead > 0) {
        for (std::int64_t left = lead; left > 0 && waited; left -= timer_period) {
            delay(static_cast<std::uint32_t>(left < timer_period ? left : timer_period));
            waited = poll();
        }
    } else {
        timer_start_ticks += static_cast<std::uint32_t>(-lead);
    }
    // A long update's frames are counted a rebase's worth at a time.
    const int most = REBASE_MS / timer_period;
    for (int remaining = frames; remaining > 0;) {
        const int step = remaining < most ? remaining : most;
        timer_frame += step;
        remaining -= step;
        rebase();
    }
    return waited;
}
