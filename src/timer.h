// Fixed-rate frame pacer and the race stopwatch.
//
// The pacer clock T = timer_frame * timer_period milliseconds changes only in
// timer_tick, so every stopwatch reading within one frame agrees. Stopwatch
// values are milliseconds of pacer clock; 0 means unset.
#pragma once

#include <cstdint>

extern int timer_period;                  // frame period, milliseconds
extern std::uint32_t timer_start_ticks;   // millisecond clock at timer_init
extern int timer_frame;                   // number of the next frame deadline
extern int timer_base;                    // stopwatch start, moved on by pauses
extern int timer_stop_mark;               // pacer clock when stopped, or 0
extern int timer_pause_mark;              // pacer clock when paused, or 0

// Sets the period for rate frames a second (capped at 60; 1000 ms for rate
// <= 0), starts the pacer clock and sleeps one period.
void timer_init(int rate);

// Sleeps until the next frame deadline. Returns the frame periods passed: 1
// when on time, more when late (the game then advances by that many).
int timer_tick();

// Forgets periods of the frame periods that timer_tick just reported: the
// pacer clock goes back by as many and its start as much later, so neither the
// next deadline nor the stopwatch counts the time they stood for.
void timer_drop(int periods);

// Playback's tick: moves the pacer clock on by exactly frames periods (1 or
// more), sleeping until the last one's deadline when ahead of it. Behind it
// (the machine was slow, or playback was held), the deadlines move to now
// instead of running the frames that follow faster.
void timer_advance(int frames);

void timer_start();             // stopwatch running from 0
void timer_stop();              // stops it, unless already stopped
void timer_reset();             // clears it: it reads 0
void timer_pause(std::uint8_t paused);  // non-zero pauses, zero resumes
int timer_elapsed();            // the reading, milliseconds

// Test seam: the millisecond clock and the sleep behind the pacer. Null for
// either restores SDL_GetTicks / SDL_Delay.
using TimerTicksFunc = std::uint32_t (*)();
using TimerDelayFunc = void (*)(std::uint32_t ms);
void timer_set_clock(TimerTicksFunc ticks, TimerDelayFunc delay);
