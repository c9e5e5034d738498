// Checks a screenshot of the game for a sprite frame or a line of text drawn
// with one of the game's sheets: every pixel the sheet would draw (all but its
// magenta key) must be on screen, within what the 16-bit display keeps of it.
//
//   screen_probe SHOT sprite SHEET FRAME_W FRAME_H FIRST FRAME X Y
//   screen_probe SHOT text FONT "TEXT" X Y      (8x8 glyphs from code 32)
//   screen_probe SHOT text SHEET FRAME_W FRAME_H FIRST "TEXT" X Y
//   screen_probe SHOT read SHEET FRAME_W FRAME_H FIRST CHARS X Y
//   screen_probe SHOT colour X Y W H R G B
//
// X follows the game's rule: 65535 centres, a negative x right-aligns. Exits 0
// when everything matches, 1 otherwise (with a count on standard error).
// "read" prints the characters of CHARS found one after another from the left
// edge X (say the race time) and exits 0 when it found at least one.
// "colour" checks that every pixel of the rectangle shows the colour as the
// 16-bit display keeps it.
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
constexpr int FONT_SIZE = 8, FONT_FIRST = 32;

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

struct Sheet {
    Surface pixels;
    int fw, fh, first;
};

Sheet load_sheet(char** arg) {
    return {load_rgb(arg[0]), std::atoi(arg[1]), std::atoi(arg[2]), std::atoi(arg[3])};
}

// Compares one frame of the sheet with the screen at (x, y), clipped.
void compare_frame(SDL_Surface* shot, const Sheet& sheet, int index, int x, int y, Tally& t) {
    if (index < 0) return;
    SDL_Surface* s = sheet.pixels.get();
    const std::div_t d = std::div(sheet.fw * index, s->w);
    const int sx = d.rem, sy = d.quot * sheet.fh;
    for (int j = 0; j < sheet.fh; ++j) {
        for (int i = 0; i < sheet.fw; ++i) {
            const int px = x + i, py = y + j;
            if (px < 0 || py < 0 || px >= SCREEN_W || py >= SCREEN_H) continue;
            if (sx + i >= s->w || sy + j >= s->h) continue;
            const Uint32 c = at(s, sx + i, sy + j);
            if (c == 0xff00ff) continue;  // the key: not drawn
            ++t.checked;
            if (!close(as_drawn(c), at(shot, px, py))) ++t.wrong;
        }
    }
}

int place(int x, int width) {
    if (x == CENTRE) return (SCREEN_W - width) >> 1;
    if (x < 0) return SCREEN_W - width + x;
    return x;
}

void compare_text(SDL_Surface* shot, const Sheet& sheet, const char* text, int x, int y, Tally& t) {
    const int n = static_cast<int>(std::strlen(text));
    x = place(x, n * sheet.fw);
    for (int i = 0; i < n; ++i, x += sheet.fw) {
        compare_frame(shot, sheet, static_cast<unsigned char>(text[i]) - sheet.first, x, y, t);
    }
}

// The characters of CHARS drawn one after another from x; a glyph with no
// drawn pixels (a space) never counts as found.
std::string read_text(SDL_Surface* shot, const Sheet& sheet, const char* chars, int x, int y) {
    std::string found;
    for (; x + sheet.fw <= SCREEN_W; x += sheet.fw) {
        const char* c = chars;
        for (; *c; ++c) {
            Tally t;
            compare_frame(shot, sheet, static_cast<unsigned char>(*c) - sheet.first, x, y, t);
            if (t.checked > 0 && t.wrong == 0) break;
        }
        if (!*c) break;
        found += *c;
    }
    return found;
}

void compare_colour(SDL_Surface* shot, SDL_Rect r, Uint32 colour, Tally& t) {
    for (int y = r.y; y < r.y + r.h && y < SCREEN_H; ++y) {
        for (int x = r.x; x < r.x + r.w && x < SCREEN_W; ++x) {
            ++t.checked;
            if (!close(as_drawn(colour), at(shot, x, y))) ++t.wrong;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: screen_probe SHOT sprite|text|read|colour ...\n");
        return 2;
    }
    Surface shot = load_rgb(argv[1]);
    Tally tally;
    const std::string mode = argv[2];
    if (mode == "sprite" && argc == 10) {
        const Sheet sheet = load_sheet(argv + 3);
        compare_frame(shot.get(), sheet, std::atoi(argv[7]) - sheet.first, place(std::atoi(argv[8]), sheet.fw),
                      std::atoi(argv[9]), tally);
    } else if (mode == "text" && argc == 7) {
        const Sheet font = {load_rgb(argv[3]), FONT_SIZE, FONT_SIZE, FONT_FIRST};
        compare_text(shot.get(), font, argv[4], std::atoi(argv[5]), std::atoi(argv[6]), tally);
    } else if (mode == "text" && argc == 10) {
        const Sheet sheet = load_sheet(argv + 3);
        compare_text(shot.get(), sheet, argv[7], std::atoi(argv[8]), std::atoi(argv[9]), tally);
    } else if (mode == "read" && argc == 10) {
        const Sheet sheet = load_sheet(argv + 3);
        const std::string found = read_text(shot.get(), sheet, argv[7], std::atoi(argv[8]), std::atoi(argv[9]));
        std::printf("%s\n", found.c_str());
        return found.empty() ? 1 : 0;
    } else if (mode == "colour" && argc == 10) {
        const SDL_Rect r = {static_cast<Sint16>(std::atoi(argv[3])), static_cast<Sint16>(std::atoi(argv[4])),
                            static_cast<Uint16>(std::atoi(argv[5])), static_cast<Uint16>(std::atoi(argv[6]))};
        const Uint32 colour = std::atoi(argv[7]) | std::atoi(argv[8]) << 8 | std::atoi(argv[9]) << 16;
        compare_colour(shot.get(), r, colour, tally);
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
