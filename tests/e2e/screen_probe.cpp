// Checks a screenshot of the game for a sprite frame or a line of text drawn
// with one of the game's sheets: every pixel the sheet would draw (all but its
// magenta key) must be on screen, within what the 16-bit display keeps of it.
//
//   screen_probe SHOT sprite SHEET FRAME_W FRAME_H FIRST FRAME X Y
//   screen_probe SHOT text FONT "TEXT" X Y      (8x8 glyphs from code 32)
//
// X follows the game's rule: 65535 centres, a negative x right-aligns. Exits 0
// when everything matches, 1 otherwise (with a count on standard error).
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr int SCREEN_W = 320;
constexpr int SCREEN_H = 240;
constexpr int CENTRE = 0xffff;
constexpr int TOLERANCE = 8;  // a channel's error from 16-bit colour and the display's scaling

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

Surface load_rgb(const char* path) {
    Surface loaded(IMG_Load(path));
    if (!loaded) {
        std::fprintf(stderr, "screen_probe: %s: %s\n", path, SDL_GetError());
        std::exit(2);
    }
    // One known layout for reading: 32-bit, red in the low byte, no blending.
    SDL_SetAlpha(loaded.get(), 0, SDL_ALPHA_OPAQUE);
    Surface rgb(SDL_CreateRGBSurface(SDL_SWSURFACE, loaded->w, loaded->h, 32, 0xff, 0xff00, 0xff0000, 0));
    SDL_BlitSurface(loaded.get(), nullptr, rgb.get(), nullptr);
    return rgb;
}

Uint32 at(SDL_Surface* s, int x, int y) { return static_cast<Uint32*>(s->pixels)[y * s->pitch / 4 + x] & 0xffffff; }

// The colour as the 16-bit drawing surface holds it, widened back to 8 bits.
Uint32 as_drawn(Uint32 c) {
    const int r = c & 0xf8, g = (c >> 8) & 0xfc, b = (c >> 16) & 0xf8;
    return (r | r >> 5) | (g | g >> 6) << 8 | (b | b >> 5) << 16;
}

bool close(Uint32 a, Uint32 b) {
    for (int shift = 0; shift < 24; shift += 8) {
        if (std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff)) > TOLERANCE)
            return false;
    }
    return true;
}

struct Tally {
    int checked = 0;
    int wrong = 0;
};

// Compares one frame of the sheet with the screen at (x, y), clipped.
void compare_frame(SDL_Surface* shot, SDL_Surface* sheet, int fw, int fh, int index, int x, int y, Tally& t) {
    if (index < 0) return;
    const std::div_t d = std::div(fw * index, sheet->w);
    const int sx = d.rem, sy = d.quot * fh;
    for (int j = 0; j < fh; ++j) {
        for (int i = 0; i < fw; ++i) {
            const int px = x + i, py = y + j;
            if (px < 0 || py < 0 || px >= SCREEN_W || py >= SCREEN_H) continue;
            if (sx + i >= sheet->w || sy + j >= sheet->h) continue;
            const Uint32 c = at(sheet, sx + i, sy + j);
            if (c == 0xff00ff) continue;  // the key: not drawn
            ++t.checked;
            if (!close(as_drawn(c), at(shot, px, py))) ++t.wrong;
        }
    }
}

int place(int x, int width) {
    if (x == CENTRE) return (SCREEN_W - width) / 2;
    if (x < 0) return SCREEN_W - width + x;
    return x;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: screen_probe SHOT sprite|text ...\n");
        return 2;
    }
    Surface shot = load_rgb(argv[1]);
    Tally tally;
    const std::string mode = argv[2];
    if (mode == "sprite" && argc == 10) {
        Surface sheet = load_rgb(argv[3]);
        const int fw = std::atoi(argv[4]), fh = std::atoi(argv[5]), first = std::atoi(argv[6]);
        const int frame = std::atoi(argv[7]);
        compare_frame(shot.get(), sheet.get(), fw, fh, frame - first, place(std::atoi(argv[8]), fw),
                      std::atoi(argv[9]), tally);
    } else if (mode == "text" && argc == 7) {
        Surface font = load_rgb(argv[3]);
        const char* text = argv[4];
        const int n = static_cast<int>(std::strlen(text));
        int x = std::atoi(argv[5]);
        x = x == CENTRE ? (SCREEN_W - n * 8) >> 1 : place(x, n * 8);
        for (int i = 0; i < n; ++i, x += 8) {
            compare_frame(shot.get(), font.get(), 8, 8, static_cast<unsigned char>(text[i]) - 32, x,
                          std::atoi(argv[6]), tally);
        }
    } else {
        std::fprintf(stderr, "screen_probe: bad arguments\n");
        return 2;
    }
    if (tally.checked == 0 || tally.wrong > 0) {
        std::fprintf(stderr, "screen_probe: %d of %d pixels differ\n", tally.wrong, tally.checked);
        return 1;
    }
    return 0;
}
