// The content generator: the game's pictures, sounds and default level set,
// made from the readable sources in content/ and from fixed recipes here.
//
// Everything is deterministic: fixed seeds, no clock, every byte written.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace content {

struct Rgb {
    std::uint8_t r, g, b;
};

constexpr Rgb MAGENTA{255, 0, 255};  // the sprite sheets' transparent colour

// An 8-bit RGB picture, row-major.
struct Image {
    int w, h;
    std::vector<Rgb> px;
    Image(int width, int height, Rgb fill) : w(width), h(height), px(static_cast<std::size_t>(width) * height, fill) {}
    Rgb& at(int x, int y) { return px[static_cast<std::size_t>(y) * w + x]; }
    const Rgb& at(int x, int y) const { return px[static_cast<std::size_t>(y) * w + x]; }
};

// Writes a 24-bit PNG through a temporary file in path's folder, renamed
// over path once whole; a path that exists and is no regular file is
// refused. Throws std::runtime_error on failure.
void write_png(const std::string& path, const Image& image);

// Writes a 32-bit PNG: image's colours with alpha (0 clear .. 255 opaque, one
// per pixel, row-major); throws std::runtime_error on failure.
void write_png_rgba(const std::string& path, const Image& image, const std::vector<std::uint8_t>& alpha);

// Writes 22050 Hz signed 16-bit mono PCM; throws std::runtime_error on failure.
void write_wav(const std::string& path, const std::vector<std::int16_t>& frames);

// Reads the whole text file; throws std::runtime_error when it cannot.
std::vector<std::string> read_lines(const std::string& path);

// One glyph of a glyph source file: a grid of ink cells.
struct Glyph {
    int w = 0, h = 0;
    std::vector<bool> ink;  // row-major, w * h
    bool at(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && ink[static_cast<std::size_t>(y) * w + x]; }
};

// Parses a glyph source (": <code> <char>" then rows of '#'/'.'); every glyph
// must be w x h when those are positive. Throws with "file:line: why".
std::map<int, Glyph> read_glyphs(const std::string& path, int w, int h);

// Sprite sheets.
Image make_font(const std::map<int, Glyph>& glyphs);       // 128x48, 8x8 cells, codes 32..126
Image make_numbers(const std::map<int, Glyph>& digits);     // 216x20, "0".."9", ":", ";"
Image make_splash(const std::map<int, Glyph>& letters);     // 320x320, five 320x64 banners
Image make_throttler();                                     // 160x100, empty above, full below
// The ghost's craft: 512x32, sixteen 32x32 frames, frame k the craft on the
// tube's wall at 16 k 256ths of a turn, its base's centre at the frame's
// centre; a white outline, drawn as it is, round a body the game blends in.
Image make_ghost();

// The window and desktop icon: 32x32, the tube seen end-on, with its alpha.
Image make_icon(std::vector<std::uint8_t>* alpha);

// Sounds, 22050 frames a second.
std::vector<std::int16_t> make_engine();
std::vector<std::int16_t> make_bell();
std::vector<std::int16_t> make_crash();
std::vector<std::int16_t> make_sparks();
std::vector<std::int16_t> make_jump();

// A 256x256 wall texture in the named style; throws for an unknown style.
Image make_texture(const std::string& style);

// A level map picture (32 wide, ring 0 at the bottom) from a layout file whose
// last line is ring 0. Throws with "file:line: why" for a malformed layout.
Image make_map(const std::string& layout_path);

// The rows of a map source: a ".track" file expanded (track.h), any other
// read as it stands, one line per ring. Throws with "file:line: why".
std::vector<std::string> read_layout(const std::string& path);

// Writes every shipped level set (levels/default.txt, levels/expert.txt) with
// its maps and textures from the lists in content/; throws with "file:line: why".
void make_level_sets(const std::string& src, const std::string& out);

// Small deterministic generator (xorshift32) for noise and variation.
class Rng {
public:
    explicit Rng(std::uint32_t seed) : s_(seed ? seed : 0x9e3779b9u) {}
    std::uint32_t next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return s_;
    }
    double unit() { return (next() >> 8) * (1.0 / 16777216.0); }  // 0 <= u < 1
    double signed_unit() { return unit() * 2.0 - 1.0; }           // -1 <= u < 1

private:
    std::uint32_t s_;
};

// Stateless integer hash of a few values, for per-tile variation.
std::uint32_t hash3(std::uint32_t a, std::uint32_t b, std::uint32_t c);

}  // namespace content
