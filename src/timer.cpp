#include "timer.h"

#include <SDL.h>

int timer_period;
std::uint32_t timer_start_ticks;
int timer_frame;
int timer_base;
int timer_stop_mark;
int timer_pause_mark;

namespace {

constexpr int MAX_RATE = 60;             // frames a second; faster rates are capped
constexpr int IDLE_PERIOD_MS = 1000;     // period for a rate of 0 or less
constexpr int MS_PER_SECOND = 1000;

std::uint32_t sdl_ticks() { return SDL_GetTicks(); }
void sdl_delay(std::uint32_t ms) { SDL_Delay(ms); }

TimerTicksFunc ticks = sdl_ticks;
TimerDelayFunc delay = sdl_delay;

// The pacer clock: the time of the next deadline since timer_init.
int pacer_clock() { return timer_frame * timer_period; }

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
    const std::uint32_t now = ticks();
    int lead = pacer_clock() - static_cast<int>(now - timer_start_ticks);
    if (lead > 0) {
        delay(static_cast<std::uint32_t>(lead));
        timer_frame += 1;
        return 1;
    }
    // Late: report every period that has gone by instead of running extra updates.
    int frames = 1;
    while (lead < 0) {
        lead += timer_period;
        frames += 1;
    }
    timer_frame += frames;
    return frames;
}

void timer_drop(int periods) {
    timer_frame -= periods;
    timer_start_ticks += static_cast<std::uint32_t>(periods * timer_period);
}

void timer_advance(int frames) {
    timer_frame += frames - 1;
    const int lead = pacer_clock() - static_cast<int>(ticks() - timer_start_ticks);
    if (lead > 0) {
        delay(static_cast<std::uint32_t>(lead));
    } else {
        timer_start_ticks += static_cast<std::uint32_t>(-lead);
    }
    timer_frame += 1;
}

void timer_start() {
    timer_base = pacer_clock();
    timer_stop_mark = 0;
    timer_pause_mark = 0;
}

void timer_stop() {
    if (timer_stop_mark == 0) timer_stop_mark = pacer_clock();
}

void timer_reset() { timer_pause_mark = timer_base = timer_stop_mark = 0; }

void timer_pause(std::uint8_t paused) {
    if (paused) {
        if (timer_pause_mark == 0) timer_pause_mark = pacer_clock();
    } else {
        timer_base += pacer_clock() - timer_pause_mark;
        timer_pause_mark = 0;
    }
}

int timer_elapsed() {
    if (timer_pause_mark != 0) return timer_pause_mark - timer_base;
    if (timer_stop_mark != 0) return timer_stop_mark - timer_base;
    if (timer_base == 0) return 0;
    return pacer_clock() - timer_base;
}
