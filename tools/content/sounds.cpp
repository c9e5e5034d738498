// The game's sounds, synthesised at the mixer's own rate and format.
#include "content.h"

#include <algorithm>
#include <cmath>

namespace content {

namespace {

constexpr double RATE = 22050.0;
constexpr double TAU = 6.283185307179586;
constexpr int FADE_IN = 64;     // frames of fade at the start: no click when a voice starts
constexpr int FADE_OUT = 441;   // 20 ms of fade at the end: no click when it ends

int frames_for(double seconds) { return static_cast<int>(seconds * RATE); }

// Scales the signal to the given peak, fades its ends to zero and rounds.
std::vector<std::int16_t> finish(std::vector<double> s, double peak, bool fade) {
    double top = 1e-9;
    for (double v : s) top = std::max(top, std::fabs(v));
    const int n = static_cast<int>(s.size());
    std::vector<std::int16_t> out(s.size());
    for (int i = 0; i < n; ++i) {
        double v = s[i] * peak / top;
        if (fade) {
            if (i < FADE_IN) v *= double(i) / FADE_IN;
            if (n - 1 - i < FADE_OUT) v *= double(n - 1 - i) / FADE_OUT;
        }
        out[i] = static_cast<std::int16_t>(std::lround(std::clamp(v, -32767.0, 32767.0)));
    }
    return out;
}

// One-pole low-pass, cutoff as a 0..1 coefficient.
struct LowPass {
    double y = 0;
    double operator()(double x, double k) { return y += (x - y) * k; }
};

}  // namespace

std::vector<std::int16_t> make_engine() {
    // The mixer loops the whole sample and plays it at 0.75 to 1.75 times
    // its rate. Every partial completes a whole number of periods in the
    // loop, so the end meets the start as smoothly as any two neighbours.
    constexpr int PERIOD = 300;                 // 73.5 Hz hum
    constexpr int LOOP = PERIOD * 10;           // 3000 frames: also ten beats of the rumble
    const double harmonic[] = {1.0, 0.7, 0.5, 0.36, 0.22, 0.15, 0.1, 0.06};
    Rng rng(0xe461e5u);
    std::vector<double> s(LOOP);
    double phase[8];
    for (double& p : phase) p = rng.unit() * TAU;
    // Rumble: partials on the loop's own frequency grid with fixed random phases.
    constexpr int RUMBLE_FIRST = 20, RUMBLE_LAST = 90;  // 147 Hz to 661 Hz
    double rumble_phase[RUMBLE_LAST + 1];
    for (double& p : rumble_phase) p = rng.unit() * TAU;
    for (int i = 0; i < LOOP; ++i) {
        const double t = double(i) / LOOP;
        double v = 0;
        for (int h = 0; h < 8; ++h) v += harmonic[h] * std::sin(TAU * (h + 1) * i / PERIOD + phase[h]);
        // Two firing pulses a loop swell the hum like a running motor.
        v *= 0.8 + 0.2 * std::cos(TAU * 2 * t);
        for (int k = RUMBLE_FIRST; k <= RUMBLE_LAST; ++k)
            v += 0.05 * std::sin(TAU * k * t + rumble_phase[k]) * 20.0 / k;
        s[i] = v;
    }
    // Start the loop where the wave crosses zero, so starting the voice is silent.
    int start = 0;
    for (int i = 0; i < LOOP; ++i)
        if (s[i] <= 0 && s[(i + 1) % LOOP] > 0 && std::fabs(s[(i + 1) % LOOP]) < std::fabs(s[(start + 1) % LOOP]))
            start = i;
    std::rotate(s.begin(), s.begin() + (start + 1) % LOOP, s.end());
    return finish(s, 12000, false);
}

std::vector<std::int16_t> make_bell() {
    // A struck bell: inharmonic partials, each dying away at its own rate.
    struct Partial {
        double ratio, amp, decay;
    };
    const Partial partials[] = {{0.5, 0.35, 1.3}, {1.0, 1.0, 1.0}, {2.0, 0.55, 0.7}, {2.76, 0.45, 0.5},
                                {4.07, 0.28, 0.35}, {5.4, 0.18, 0.25}};
    constexpr double BASE = 880.0;
    std::vector<double> s(frames_for(1.4));
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = i / RATE;
        double v = 0;
        for (const Partial& p : partials) v += p.amp * std::exp(-t / p.decay) * std::sin(TAU * BASE * p.ratio * t);
        s[i] = v;
    }
    return finish(s, 22000, true);
}

std::vector<std::int16_t> make_crash() {
    // Burst of noise darkening as it dies, a falling thump and a metal clang.
    Rng rng(0xc7a54u);
    LowPass lp, lp2;
    std::vector<double> s(frames_for(1.6));
    double thump_phase = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = i / RATE;
        const double noise = lp2(lp(rng.signed_unit(), 0.05 + 0.6 * std::exp(-t / 0.12)), 0.5);
        thump_phase += TAU * (40.0 + 90.0 * std::exp(-t / 0.08)) / RATE;
        const double thump = std::sin(thump_phase) * std::exp(-t / 0.18);
        const double clang = (std::sin(TAU * 311 * t) + 0.7 * std::sin(TAU * 467 * t) + 0.5 * std::sin(TAU * 733 * t)) *
                             std::exp(-t / 0.25);
        s[i] = 1.6 * noise * std::exp(-t / 0.4) + 0.9 * thump + 0.25 * clang;
    }
    return finish(s, 26000, true);
}

std::vector<std::int16_t> make_sparks() {
    // Short crackle: sharp clicks of bright noise over a hiss. Short, since
    // scraping an edge starts it again in every update.
    Rng rng(0x5a4b5u);
    LowPass lp;
    std::vector<double> s(frames_for(0.18));
    double crackle = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = i / RATE;
        const double white = rng.signed_unit();
        const double bright = white - lp(white, 0.3);  // high-passed
        if (rng.unit() < 0.03) crackle = 1.0;
        crackle *= 0.8;
        s[i] = (0.35 + crackle) * bright * std::exp(-t / 0.07);
    }
    return finish(s, 20000, true);
}

std::vector<std::int16_t> make_jump() {
    // A rising whistle with a breath of air under it.
    Rng rng(0x1ac9u);
    LowPass lp;
    std::vector<double> s(frames_for(0.45));
    double phase = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = i / RATE;
        const double f = 180.0 * std::pow(4.0, t / 0.45);
        phase += TAU * f / RATE;
        const double tone = std::sin(phase) + 0.3 * std::sin(2 * phase) + 0.15 * std::sin(3 * phase);
        const double air = lp(rng.signed_unit(), 0.2);
        const double env = std::min(1.0, t / 0.02) * std::exp(-t / 0.22);
        s[i] = env * (tone + 0.6 * air);
    }
    return finish(s, 20000, true);
}

}  // namespace content
