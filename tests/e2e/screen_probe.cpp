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
#include <png.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Uint32 = std::uint32_t;

constexpr int SCREEN_W = 320;
constexpr int SCREEN_H = 240;
constexpr int CENTRE = 0xffff;
constexpr int TOLERANCE = 8;  // a channel's error from 16-bit colour and the display's scaling
constexpr int FONT_SIZE = 8, FONT_FIRST = 32;

// A picture as 0xBBGGRR values, row by row. Read with libpng alone (and the
// game's own BMP shots by hand): a wait runs a probe after every shot, and
// SDL's start-up cost several times the probe's own work.
struct Image {
    int w = 0, h = 0;
    std::vector<Uint32> pixels;
};

[[noreturn]] void unreadable(const char* path, const char* why) {
    std::fprintf(stderr, "screen_probe: %s: %s\n", path, why);
    std::exit(2);
}

Uint32 little(const unsigned char* p, int bytes) {
    Uint32 value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | p[i];
    return value;
}

// An uncompressed 24- or 32-bit BMP, as SDL saves a 16-bit screen.
Image load_bmp(const char* path) {
    FILE* file = std::fopen(path, "rb");
    if (!file) unreadable(path, std::strerror(errno));
    std::vector<unsigned char> data;
    unsigned char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) data.insert(data.end(), buffer, buffer + n);
    std::fclose(file);
    constexpr std::size_t HEADERS = 54;
    if (data.size() < HEADERS || data[0] != 'B' || data[1] != 'M') unreadable(path, "not a BMP");
    const Uint32 offset = little(&data[10], 4);
    const int width = static_cast<int>(little(&data[18], 4));
    const int rows = static_cast<std::int32_t>(little(&data[22], 4));
    const int bits = static_cast<int>(little(&data[28], 2));
    const Uint32 compression = little(&data[30], 4);
    if ((bits != 24 && bits != 32) || (compression != 0 && compression != 3) || width <= 0 || rows == 0)
        unreadable(path, "not an uncompressed 24- or 32-bit BMP");
    const int height = rows < 0 ? -rows : rows;
    const std::size_t pitch = (static_cast<std::size_t>(width) * (bits / 8) + 3) & ~std::size_t{3};
    if (offset + pitch * height > data.size()) unreadable(path, "cut short");
    Image image{width, height, std::vector<Uint32>(static_cast<std::size_t>(width) * height)};
    for (int y = 0; y < height; ++y) {
        // Bottom-up unless the height is negative; blue, green, red a pixel.
        const unsigned char* row = &data[offset + pitch * (rows < 0 ? y : height - 1 - y)];
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = row + x * (bits / 8);
            image.pixels[static_cast<std::size_t>(y) * width + x] = p[2] | p[1] << 8 | p[0] << 16;
        }
    }
    return image;
}

Image load_png(const char* path) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path)) unreadable(path, png.message);
    png.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) unreadable(path, png.message);
    Image image{static_cast<int>(png.width), static_cast<int>(png.height), {}};
    image.pixels.resize(static_cast<std::size_t>(image.w) * image.h);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        image.pixels[i] = rgb[i * 3] | rgb[i * 3 + 1] << 8 | rgb[i * 3 + 2] << 16;
    }
    return image;
}

Image load_rgb(const char* path) {
    const std::size_t n = std::strlen(path);
    return n > 4 && std::strcmp(path + n - 4, ".bmp") == 0 ? load_bmp(path) : load_png(path);
}

Uint32 at(const Image& s, int x, int y) { return s.pixels[static_cast<std::size_t>(y) * s.w + x]; }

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
    Image pixels;
    int fw, fh, first;
};

Sheet load_sheet(char** arg) {
    return {load_rgb(arg[0]), std::atoi(arg[1]), std::atoi(arg[2]), std::atoi(arg[3])};
}

// Compares one frame of the sheet with the screen at (x, y), clipped.
void compare_frame(const Image& shot, const Sheet& sheet, int index, int x, int y, Tally& t) {
    if (index < 0) return;
    const Image& s = sheet.pixels;
    const std::div_t d = std::div(sheet.fw * index, s.w);
    const int sx = d.rem, sy = d.quot * sheet.fh;
    for (int j = 0; j < sheet.fh; ++j) {
        for (int i = 0; i < sheet.fw; ++i) {
            const int px = x + i, py = y + j;
            if (px < 0 || py < 0 || px >= SCREEN_W || py >= SCREEN_H) continue;
            if (sx + i >= s.w || sy + j >= s.h) continue;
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

void compare_text(const Image& shot, const Sheet& sheet, const char* text, int x, int y, Tally& t) {
    const int n = static_cast<int>(std::strlen(text));
    x = place(x, n * sheet.fw);
    for (int i = 0; i < n; ++i, x += sheet.fw) {
        compare_frame(shot, sheet, static_cast<unsigned char>(text[i]) - sheet.first, x, y, t);
    }
}

// The characters of CHARS drawn one after another from x; a glyph with no
// drawn pixels (a space) never counts as found.
std::string read_text(const Image& shot, const Sheet& sheet, const char* chars, int x, int y) {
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

struct Rect {
    int x, y, w, h;
};

void compare_colour(const Image& shot, Rect r, Uint32 colour, Tally& t) {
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
    const Image shot = load_rgb(argv[1]);
    if (shot.w < SCREEN_W || shot.h < SCREEN_H) unreadable(argv[1], "smaller than the game's screen");
    Tally tally;
    const std::string mode = argv[2];
    if (mode == "sprite" && argc == 10) {
        const Sheet sheet = load_sheet(argv + 3);
        compare_frame(shot, sheet, std::atoi(argv[7]) - sheet.first, place(std::atoi(argv[8]), sheet.fw),
                      std::atoi(argv[9]), tally);
    } else if (mode == "text" && argc == 7) {
        const Sheet font = {load_rgb(argv[3]), FONT_SIZE, FONT_SIZE, FONT_FIRST};
        compare_text(shot, font, argv[4], std::atoi(argv[5]), std::atoi(argv[6]), tally);
    } else if (mode == "text" && argc == 10) {
        const Sheet sheet = load_sheet(argv + 3);
        compare_text(shot, sheet, argv[7], std::atoi(argv[8]), std::atoi(argv[9]), tally);
    } else if (mode == "read" && argc == 10) {
        const Sheet sheet = load_sheet(argv + 3);
        const std::string found = read_text(shot, sheet, argv[7], std::atoi(argv[8]), std::atoi(argv[9]));
        std::printf("%s\n", found.c_str());
        return found.empty() ? 1 : 0;
    } else if (mode == "colour" && argc == 10) {
        const Rect r = {std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6])};
        const Uint32 colour = std::atoi(argv[7]) | std::atoi(argv[8]) << 8 | std::atoi(argv[9]) << 16;
        compare_colour(shot, r, colour, tally);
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
