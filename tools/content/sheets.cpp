// The sprite sheets: HUD font, race clock digits, banners and throttle gauge.
// All are drawn over magenta, the colour the game keys out.
#include "content.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace content {

namespace {

constexpr Rgb OUTLINE{0, 0, 0};
constexpr Rgb SHADOW{8, 6, 16};

Rgb mix(Rgb a, Rgb b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    auto m = [t](int x, int y) { return static_cast<std::uint8_t>(x + (y - x) * t + 0.5); };
    return Rgb{m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

// A binary mask the size of a picture, for building outlines.
struct Mask {
    int w, h;
    std::vector<bool> bits;
    Mask(int width, int height) : w(width), h(height), bits(static_cast<std::size_t>(width) * height) {}
    bool get(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && bits[static_cast<std::size_t>(y) * w + x]; }
    void set(int x, int y) {
        if (x >= 0 && y >= 0 && x < w && y < h) bits[static_cast<std::size_t>(y) * w + x] = true;
    }
    // Every pixel within Chebyshev distance r of a set one.
    Mask grown(int r) const {
        Mask out(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (get(x, y))
                    for (int dy = -r; dy <= r; ++dy)
                        for (int dx = -r; dx <= r; ++dx) out.set(x + dx, y + dy);
        return out;
    }
};

const Glyph& glyph_for(const std::map<int, Glyph>& glyphs, int code, const char* sheet) {
    auto it = glyphs.find(code);
    if (it == glyphs.end())
        throw std::runtime_error(std::string(sheet) + ": no glyph for code " + std::to_string(code));
    return it->second;
}

// Paints an inked mask with a dark outline of the given width around it and
// a vertical gradient fill from top to bottom over rows y0..y1.
void paint_outlined(Image& img, const Mask& ink, int outline, Rgb top, Rgb bottom, int y0, int y1) {
    const Mask edge = ink.grown(outline);
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            if (ink.get(x, y)) {
                Rgb c = mix(top, bottom, y1 > y0 ? double(y - y0) / (y1 - y0) : 0.0);
                // A lit upper edge and a darker lower edge make the letters stand up.
                if (!ink.get(x, y - 1)) c = mix(c, Rgb{255, 255, 255}, 0.55);
                else if (!ink.get(x, y + 1)) c = mix(c, Rgb{0, 0, 0}, 0.35);
                img.at(x, y) = c;
            } else if (edge.get(x, y)) {
                img.at(x, y) = OUTLINE;
            }
        }
}

}  // namespace

Image make_font(const std::map<int, Glyph>& glyphs) {
    constexpr int CELL = 8, PER_ROW = 16, FIRST = 32, LAST = 126;
    constexpr int ROWS = (LAST - FIRST + PER_ROW) / PER_ROW;
    Image img(CELL * PER_ROW, CELL * ROWS, MAGENTA);
    for (int code = FIRST; code <= LAST; ++code) {
        const Glyph& g = glyph_for(glyphs, code, "font");
        const int n = code - FIRST;
        const int cx = (n % PER_ROW) * CELL, cy = (n / PER_ROW) * CELL;
        // Ink starts one texel in, so the outline fits inside the cell.
        Mask ink(CELL, CELL);
        for (int y = 0; y < g.h; ++y)
            for (int x = 0; x < g.w; ++x)
                if (g.at(x, y)) ink.set(x + 1, y + 1);
        const Mask edge = ink.grown(1);
        for (int y = 0; y < CELL; ++y)
            for (int x = 0; x < CELL; ++x) {
                if (ink.get(x, y)) img.at(cx + x, cy + y) = y <= 3 ? Rgb{255, 255, 255} : Rgb{214, 228, 255};
                else if (edge.get(x, y)) img.at(cx + x, cy + y) = OUTLINE;
            }
    }
    return img;
}

Image make_numbers(const std::map<int, Glyph>& digits) {
    constexpr int FW = 18, FH = 20, SCALE = 2;
    const std::string order = "0123456789:;";
    Image img(FW * static_cast<int>(order.size()), FH, MAGENTA);
    for (std::size_t n = 0; n < order.size(); ++n) {
        const Glyph& g = glyph_for(digits, order[n], "numbers");
        const int ox = static_cast<int>(n) * FW + (FW - g.w * SCALE) / 2, oy = (FH - g.h * SCALE) / 2;
        Mask ink(img.w, img.h);
        for (int y = 0; y < g.h * SCALE; ++y)
            for (int x = 0; x < g.w * SCALE; ++x)
                if (g.at(x / SCALE, y / SCALE)) ink.set(ox + x, oy + y);
        paint_outlined(img, ink, 1, Rgb{255, 255, 255}, Rgb{255, 196, 64}, oy, oy + g.h * SCALE - 1);
    }
    return img;
}

Image make_splash(const std::map<int, Glyph>& letters) {
    constexpr int W = 320, H = 64, TEXT_WIDTH = 300, MAX_SCALE = 6;
    struct Banner {
        const char* text;
        Rgb top, bottom;
    };
    // Title, game over, level complete, crashed, paused: one warm or cool
    // colour each, so the screen is told apart at a glance.
    const Banner banners[] = {
        {"GYROTUBE", {255, 255, 170}, {255, 128, 0}},
        {"GAME OVER", {255, 210, 200}, {215, 24, 24}},
        {"LEVEL COMPLETE", {220, 255, 210}, {30, 190, 60}},
        {"CRASHED", {255, 236, 150}, {250, 80, 0}},
        {"PAUSED", {220, 248, 255}, {30, 150, 255}},
    };
    Image img(W, H * 5, MAGENTA);
    int frame = 0;
    for (const Banner& b : banners) {
        const std::string text = b.text;
        const Glyph& probe = glyph_for(letters, 'A', "splash");
        const int n = static_cast<int>(text.size());
        const int sx = std::min(MAX_SCALE, TEXT_WIDTH / (n * (probe.w + 1) - 1));
        const int sy = std::min(MAX_SCALE, sx * 2);
        const int text_w = (n * (probe.w + 1) - 1) * sx, text_h = probe.h * sy;
        const int x0 = (W - text_w) / 2, y0 = frame * H + (H - text_h) / 2 - 1;
        const int cut = std::min(sx, sy) / 2;  // bevel on outer corners
        const int bridge = std::min(sx, sy);    // fill joining diagonal strokes
        Mask ink(img.w, img.h);
        for (int i = 0; i < n; ++i) {
            const Glyph& g = glyph_for(letters, static_cast<unsigned char>(text[i]), "splash");
            const int gx = x0 + i * (g.w + 1) * sx;
            for (int cy = 0; cy < g.h; ++cy)
                for (int cx = 0; cx < g.w; ++cx) {
                    const bool up = g.at(cx, cy - 1), down = g.at(cx, cy + 1);
                    const bool left = g.at(cx - 1, cy), right = g.at(cx + 1, cy);
                    const bool ul = g.at(cx - 1, cy - 1), ur = g.at(cx + 1, cy - 1);
                    const bool dl = g.at(cx - 1, cy + 1), dr = g.at(cx + 1, cy + 1);
                    for (int py = 0; py < sy; ++py)
                        for (int px = 0; px < sx; ++px) {
                            const int fx = sx - 1 - px, fy = sy - 1 - py;
                            bool on;
                            if (g.at(cx, cy)) {
                                // Round off corners that stick out on their own.
                                on = !((!up && !left && !ul && px + py < cut) || (!up && !right && !ur && fx + py < cut) ||
                                       (!down && !left && !dl && px + fy < cut) || (!down && !right && !dr && fx + fy < cut));
                            } else {
                                // Cells touching only by a corner are joined into one stroke.
                                on = (up && left && !ul && px + py < bridge) || (up && right && !ur && fx + py < bridge) ||
                                     (down && left && !dl && px + fy < bridge) || (down && right && !dr && fx + fy < bridge);
                            }
                            if (on) ink.set(gx + cx * sx + px, y0 + cy * sy + py);
                        }
                }
        }
        // A drop shadow down and right, then the outlined letters over it.
        const Mask shadow = ink.grown(2);
        for (int y = frame * H; y < (frame + 1) * H; ++y)
            for (int x = 0; x < W; ++x)
                if (shadow.get(x - 3, y - 3)) img.at(x, y) = SHADOW;
        paint_outlined(img, ink, 2, b.top, b.bottom, y0, y0 + text_h - 1);
        ++frame;
    }
    return img;
}

Image make_throttler() {
    constexpr int W = 160, H = 50, SEGMENTS = 16, LEFT = 2, RIGHT = 152, BOTTOM = 47;
    constexpr int SEG_X = 7, SEG_STEP = 9, SEG_W = 7;
    // A wedge that grows to the right, like the throttle it shows.
    auto top_of = [](int x) { return BOTTOM - 12 - (x - LEFT) * 32 / (RIGHT - LEFT); };
    Image img(W, 2 * H, MAGENTA);
    for (int half = 0; half < 2; ++half) {
        const bool full = half == 1;
        for (int x = LEFT; x <= RIGHT; ++x)
            for (int y = top_of(x); y <= BOTTOM; ++y) {
                const bool border = x < LEFT + 2 || x > RIGHT - 2 || y < top_of(x) + 2 || y > BOTTOM - 2;
                img.at(x, half * H + y) = border ? Rgb{12, 12, 20} : Rgb{46, 52, 66};
            }
        for (int s = 0; s < SEGMENTS; ++s) {
            const double t = s / double(SEGMENTS - 1);
            const Rgb lit = t < 0.5 ? mix(Rgb{40, 230, 70}, Rgb{255, 230, 40}, t * 2)
                                    : mix(Rgb{255, 230, 40}, Rgb{255, 50, 30}, t * 2 - 1);
            const Rgb colour = full ? lit : mix(Rgb{70, 78, 92}, lit, 0.22);
            const int x0 = SEG_X + s * SEG_STEP;
            for (int x = x0; x < x0 + SEG_W; ++x)
                for (int y = top_of(x) + 4; y <= BOTTOM - 4; ++y) {
                    Rgb c = colour;
                    if (y == top_of(x) + 4) c = mix(c, Rgb{255, 255, 255}, full ? 0.5 : 0.2);
                    else if (y == BOTTOM - 4) c = mix(c, Rgb{0, 0, 0}, 0.4);
                    img.at(x, half * H + y) = c;
                }
        }
    }
    return img;
}

Image make_ghost() {
    constexpr int FRAME = 32, TURNS = 16;
    constexpr double CENTRE = FRAME / 2.0, PI = 3.14159265358979323846;
    constexpr Rgb OUTLINE_WHITE{255, 255, 255};  // drawn as it is; every other colour is blended
    // The craft upright, its base's centre at the origin, y down: a low hull
    // a tile wide with a canopy on top.
    auto hull = [](double x, double y) {
        if (y > 0 || y < -7) return false;
        const double half = y >= -3 ? 12 : 12 - (-3 - y) * 1.2;
        return std::abs(x) <= half;
    };
    auto canopy = [](double x, double y) { return y <= -6 && x * x + (y + 6) * (y + 6) <= 4.5 * 4.5; };
    Image img(FRAME * TURNS, FRAME, MAGENTA);
    for (int turn = 0; turn < TURNS; ++turn) {
        // Frame k shows the craft on the wall at angle 16 k (256ths of a turn
        // from straight up, towards the left): its base faces away from the
        // tube's centre, along (-sin, -cos) on the screen.
        const double a = turn * 2 * PI / TURNS;
        const double down_x = -std::sin(a), down_y = -std::cos(a);
        const double right_x = down_y, right_y = -down_x;
        Mask body(FRAME, FRAME), top(FRAME, FRAME);
        for (int py = 0; py < FRAME; ++py)
            for (int px = 0; px < FRAME; ++px) {
                const double u = px + 0.5 - CENTRE, v = py + 0.5 - CENTRE;
                const double x = u * right_x + v * right_y, y = u * down_x + v * down_y;
                if (hull(x, y) || canopy(x, y)) body.set(px, py);
                if (canopy(x, y)) top.set(px, py);
            }
        for (int py = 0; py < FRAME; ++py)
            for (int px = 0; px < FRAME; ++px) {
                if (!body.get(px, py)) continue;
                const bool edge = !body.get(px - 1, py) || !body.get(px + 1, py) || !body.get(px, py - 1) ||
                                  !body.get(px, py + 1);
                img.at(turn * FRAME + px, py) =
                    edge ? OUTLINE_WHITE : top.get(px, py) ? Rgb{170, 240, 255} : Rgb{70, 200, 250};
            }
    }
    return img;
}

}  // namespace content
