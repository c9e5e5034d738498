// The fixed-rate frame pacer.
//
// The pacer clock T = timer_frame * timer_period milliseconds since
// timer_start_ticks changes only in timer_tick, timer_drop and timer_advance.
// The race clock is the ride's own (ride.h), counted in the frame periods
// these report.
#pragma once

#include <cstdint>

extern int timer_period;                  // frame period, milliseconds
extern std::uint32_t timer_start_ticks;   // millisecond clock where the pacer clock counts from
extern int timer_frame;                   // number of the next frame deadline

// Sets the period for rate frames a second (capped at 60; 1000 ms for rate
// <= 0), starts the pacer clock and sleeps one period.
void timer_init(int rate);

// Sleeps until the next frame deadline. Returns the frame periods passed: 1
// when on time, more when late (the game then advances by that many).
int timer_tick();

// The tick of a pass that may not sleep (called once per display frame, so
// often several times a period): the frame deadlines passed by now, 1 for the
// next alone, 0 while it is still ahead (the pacer clock then stays).
int timer_due();

// Forgets periods of the frame periods that timer_tick just reported: the
// pacer clock goes back by as many and its start as much later, so the next
// deadline does not count the time they stood for.
void timer_drop(int periods);

// Playback's tick: moves the pacer clock on by exactly frames periods (1 or
// more), sleeping until the last one's deadline when ahead of it, in sleeps
// of at most a period each with poll called between them (a playback that
// covers hours in one update stays deaf to nothing; poll returns false to
// stop waiting). Behind it (the machine was slow, or playback was held), the
// deadlines move to now instead of running the frames that follow faster.
// Returns false when poll stopped the wait.
bool timer_advance(int frames, bool (*poll)() = nullptr);

// Test seam: the millisecond clock and the sleep behind the pacer. Null for
// either restores SDL_GetTicks / SDL_Delay.
using TimerTicksFunc = std::uint32_t (*)();
using TimerDelayFunc = void (*)(std::uint32_t ms);
void timer_set_clock(TimerTicksFunc ticks, TimerDelayFunc delay);
