// Contract tests of the generated content beside the test program: sheet
// geometry and colour keys, the font's code order, the clock digits, the
// sounds' format and seams, and the shipped level sets with their pictures.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

bool is_key(Rgb c) { return c.r == 255 && c.g == 0 && c.b == 255; }
int luma(Rgb c) { return (c.r * 3 + c.g * 6 + c.b) / 10; }

// The folder that holds this program, where the build puts data/ and levels/.
std::string game_dir() {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string path(buf, static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/'));
}

std::string source_dir() {
    const std::string self = __FILE__;
    return self.substr(0, self.rfind("/tests/unit/"));
}

// A picture decoded the way the game decodes it (IMG_Load), as RGB.
struct Picture {
    int w = 0, h = 0;
    std::vector<Rgb> px;
    Rgb at(int x, int y) const { return px[static_cast<std::size_t>(y) * w + x]; }
};

Picture load_picture(const std::string& name) {
    Picture pic;
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> s(IMG_Load((game_dir() + "/" + name).c_str()), SDL_FreeSurface);
    if (!s) {
        ADD_FAILURE() << name << ": " << IMG_GetError();
        return pic;
    }
    pic.w = s->w;
    pic.h = s->h;
    const int bpp = s->format->BytesPerPixel;
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) {
            const auto* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * bpp;
            Uint32 v = 0;
            for (int i = 0; i < bpp; ++i) v |= static_cast<Uint32>(p[i]) << (SDL_BYTEORDER == SDL_LIL_ENDIAN ? 8 * i : 8 * (bpp - 1 - i));
            Uint8 r, g, b;
            SDL_GetRGB(v, s->format, &r, &g, &b);
            pic.px.push_back(Rgb{r, g, b});
        }
    return pic;
}

std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

struct Frame {
    int x, y, w, h;
};

// Frame n of a sheet, laid out left to right, then top to bottom.
Frame frame_of(const Picture& sheet, int fw, int fh, int n) {
    const int per_row = sheet.w / fw;
    return Frame{(n % per_row) * fw, (n / per_row) * fh, fw, fh};
}

int ink_count(const Picture& pic, Frame f) {
    int n = 0;
    for (int y = f.y; y < f.y + f.h; ++y)
        for (int x = f.x; x < f.x + f.w; ++x) n += !is_key(pic.at(x, y));
    return n;
}

std::vector<Rgb> frame_pixels(const Picture& pic, Frame f) {
    std::vector<Rgb> out;
    for (int y = f.y; y < f.y + f.h; ++y)
        for (int x = f.x; x < f.x + f.w; ++x) out.push_back(pic.at(x, y));
    return out;
}

struct SheetCase {
    const char* file;
    int frame_w, frame_h, frames;
    int width, height;  // exact size the game's layout needs, or 0 for any
};

const SheetCase SHEETS[] = {
    {"data/splash.png", 320, 64, 5, 320, 320},
    {"data/throttler.png", 160, 50, 2, 160, 100},
    {"data/font.png", 8, 8, 95, 0, 0},
    {"data/numbers.png", 18, 20, 12, 0, 20},
};

TEST(Content, SheetsHoldWholeFramesOverAnExactMagentaKey) {
    for (const SheetCase& c : SHEETS) {
        SCOPED_TRACE(c.file);
        const Picture pic = load_picture(c.file);
        ASSERT_GT(pic.w, 0);
        if (c.width) {
            EXPECT_EQ(pic.w, c.width);
        }
        if (c.height) {
            EXPECT_EQ(pic.h, c.height);
        }
        ASSERT_EQ(pic.w % c.frame_w, 0);
        ASSERT_EQ(pic.h % c.frame_h, 0);
        const int slots = (pic.w / c.frame_w) * (pic.h / c.frame_h);
        ASSERT_GE(slots, c.frames);
        // A colour that only nearly matches the key would show as a pink fringe:
        // in the 16-bit drawing format it must not become the key either.
        for (const Rgb& p : pic.px) {
            const bool key565 = (p.r >> 3) == 31 && (p.g >> 2) == 0 && (p.b >> 3) == 31;
            ASSERT_TRUE(is_key(p) || !key565) << p.r << "," << p.g << "," << p.b;
        }
        for (int n = 0; n < slots; ++n) {
            const int ink = ink_count(pic, frame_of(pic, c.frame_w, c.frame_h, n));
            const bool blank = n >= c.frames || (std::string(c.file) == "data/font.png" && n == 0);  // space
            if (blank) {
                EXPECT_EQ(ink, 0) << "frame " << n;
            } else {
                EXPECT_GT(ink, 0) << "frame " << n;
            }
        }
    }
}

// content/font.txt: ": <code> <char>" then six rows of five '#'/'.' cells.
std::map<int, std::vector<std::string>> font_source() {
    std::ifstream f(source_dir() + "/content/font.txt");
    std::map<int, std::vector<std::string>> glyphs;
    std::string line;
    int code = -1;
    while (std::getline(f, line)) {
        if (line.rfind(": ", 0) == 0) code = std::atoi(line.c_str() + 2);
        else if (!line.empty() && line[0] != ';' && code >= 0) glyphs[code].push_back(line);
    }
    return glyphs;
}

TEST(Content, FontFramesFollowCharacterCodesAndAreOutlined) {
    const Picture font = load_picture("data/font.png");
    ASSERT_EQ(font.w % 8, 0);
    const auto glyphs = font_source();
    ASSERT_EQ(glyphs.size(), 95u);
    std::set<std::vector<int>> seen;
    for (int code = 32; code <= 126; ++code) {
        SCOPED_TRACE(code);
        const Frame f = frame_of(font, 8, 8, code - 32);
        const std::vector<std::string>& rows = glyphs.at(code);
        ASSERT_EQ(rows.size(), 6u);
        std::vector<int> bright;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const Rgb p = font.at(f.x + x, f.y + y);
                const bool ink = y >= 1 && y <= 6 && x >= 1 && x <= 5 && rows[y - 1][x - 1] == '#';
                EXPECT_EQ(!is_key(p) && luma(p) >= 128, ink) << "at " << x << "," << y;
                if (!ink) continue;
                bright.push_back(y * 8 + x);
                // Dark all round, so a glyph reads on a bright wall as on a dark one.
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const Rgb q = font.at(f.x + x + dx, f.y + y + dy);
                        EXPECT_FALSE(is_key(q)) << "open edge at " << x + dx << "," << y + dy;
                    }
            }
        if (code > 32) {
            EXPECT_TRUE(seen.insert(bright).second) << "same glyph as another code";
        }
    }
}

TEST(Content, ClockDigitsAndALowDecimalPoint) {
    const Picture nums = load_picture("data/numbers.png");
    std::set<std::vector<int>> seen;
    auto ink_rows = [&](int n) {
        const Frame f = frame_of(nums, 18, 20, n);
        int top = 20, bottom = -1;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 18; ++x)
                if (!is_key(nums.at(f.x + x, f.y + y))) top = std::min(top, y), bottom = std::max(bottom, y);
        return std::make_pair(top, bottom);
    };
    for (int n = 0; n < 12; ++n) {
        std::vector<int> mask;
        for (const Rgb& p : frame_pixels(nums, frame_of(nums, 18, 20, n))) mask.push_back(is_key(p));
        EXPECT_TRUE(seen.insert(mask).second) << "frame " << n << " repeats another";
    }
    for (int n = 0; n < 10; ++n) {
        const auto [top, bottom] = ink_rows(n);
        EXPECT_LE(top, 2) << n;
        EXPECT_GE(bottom, 17) << n;
    }
    const auto colon = ink_rows(10), point = ink_rows(11);
    EXPECT_LT(colon.first, 10);
    EXPECT_GT(colon.second, 10);
    EXPECT_GE(point.first, 13) << "';' is the hundredths' point, on the baseline";
}

TEST(Content, BannersAreOutlinedAndDistinct) {
    const Picture splash = load_picture("data/splash.png");
    ASSERT_EQ(splash.w, 320);
    std::set<std::vector<int>> seen;
    for (int n = 0; n < 5; ++n) {
        SCOPED_TRACE(n);
        const Frame f = frame_of(splash, 320, 64, n);
        int bright = 0;
        std::vector<int> mask;
        for (int y = f.y; y < f.y + 64; ++y)
            for (int x = 0; x < 320; ++x) {
                const Rgb p = splash.at(x, y);
                mask.push_back(is_key(p));
                if (is_key(p) || luma(p) < 96) continue;
                ++bright;
                // Letters never touch the see-through background directly.
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        ASSERT_FALSE(is_key(splash.at(x + dx, y + dy))) << x << "," << y;
            }
        EXPECT_GT(bright, 2000);
        EXPECT_TRUE(seen.insert(mask).second);
    }
}

TEST(Content, ThrottleHalvesShareOneOutlineAndTheLowerIsLit) {
    const Picture t = load_picture("data/throttler.png");
    ASSERT_EQ(t.w, 160);
    ASSERT_EQ(t.h, 100);
    long empty = 0, full = 0;  // colourfulness: lit segments glow, unlit ones are grey
    auto chroma = [](Rgb c) { return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}); };
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 160; ++x) {
            const Rgb a = t.at(x, y), b = t.at(x, y + 50);
            ASSERT_EQ(is_key(a), is_key(b)) << "the two gauges must cover the same pixels at " << x << "," << y;
            if (!is_key(a)) empty += chroma(a), full += chroma(b);
        }
    EXPECT_GT(full, empty * 2);
}

// The window and desktop icon: a round picture over clear corners, so it sits
// on any panel or title bar; its alpha must survive the PNG round trip.
TEST(Content, IconIsARoundThirtyTwoSquarePictureOverClearCorners) {
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> s(IMG_Load((game_dir() + "/data/icon.png").c_str()), SDL_FreeSurface);
    ASSERT_TRUE(s) << IMG_GetError();
    ASSERT_EQ(s->w, 32);
    ASSERT_EQ(s->h, 32);
    ASSERT_EQ(s->format->BytesPerPixel, 4);
    ASSERT_NE(s->format->Amask, 0u);
    std::set<Uint32> colours;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            Uint32 v;
            std::memcpy(&v, static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4, 4);
            Uint8 r, g, b, a;
            SDL_GetRGBA(v, s->format, &r, &g, &b, &a);
            const double dx = x + 0.5 - 16, dy = y + 0.5 - 16, d = std::sqrt(dx * dx + dy * dy);
            if (d > 16.5) {
                EXPECT_EQ(a, 0);
            }
            if (d < 14) {
                EXPECT_EQ(a, 255);
            }
            if (a == 255) colours.insert(v);
        }
    EXPECT_GT(colours.size(), 20u) << "a picture, not a flat disc";
}

struct Wav {
    int format, channels, rate, bits;
    std::vector<std::int16_t> frames;
};

Wav read_wav(const std::string& name) {
    const std::string bytes = read_file(game_dir() + "/" + name);
    auto u16 = [&](std::size_t at) { return static_cast<int>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8); };
    auto u32 = [&](std::size_t at) { return static_cast<std::uint32_t>(u16(at)) | static_cast<std::uint32_t>(u16(at + 2)) << 16; };
    Wav w{};
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") || bytes.compare(8, 8, "WAVEfmt ") || bytes.compare(36, 4, "data")) {
        ADD_FAILURE() << name << ": not a plain RIFF WAVE file";
        return w;
    }
    EXPECT_EQ(u32(4), bytes.size() - 8);
    EXPECT_EQ(u32(16), 16u);
    w.format = u16(20);
    w.channels = u16(22);
    w.rate = static_cast<int>(u32(24));
    w.bits = u16(34);
    const std::uint32_t size = u32(40);
    EXPECT_EQ(size, bytes.size() - 44);
    for (std::size_t i = 44; i + 1 < 44 + size && i + 1 < bytes.size(); i += 2)
        w.frames.push_back(static_cast<std::int16_t>(u16(i)));
    return w;
}

TEST(Content, SoundsAreShortMonoSixteenBitAtTheMixersRateWithQuietEnds) {
    for (const char* name : {"data/engine.wav", "data/bell.wav", "data/crash.wav", "data/sparks.wav", "data/jump.wav"}) {
        SCOPED_TRACE(name);
        const Wav w = read_wav(name);
        EXPECT_EQ(w.format, 1);
        EXPECT_EQ(w.channels, 1);
        EXPECT_EQ(w.rate, 22050);
        EXPECT_EQ(w.bits, 16);
        ASSERT_GT(w.frames.size(), 1000u);
        EXPECT_LT(w.frames.size(), 65536u);
        int peak = 0;
        for (std::int16_t v : w.frames) peak = std::max(peak, std::abs(static_cast<int>(v)));
        EXPECT_GT(peak, 6000) << "audible";
        // A voice starting or ending on a large value clicks.
        EXPECT_LE(std::abs(w.frames.front()), 600);
        if (std::string(name) != "data/engine.wav") {
            EXPECT_LE(std::abs(w.frames.back()), 64);
        }
        // The game's loader takes the file as the mixer's own format.
        SDL_AudioSpec wav_format;
        Uint8* buf = nullptr;
        Uint32 len = 0;
        ASSERT_NE(SDL_LoadWAV((game_dir() + "/" + name).c_str(), &wav_format, &buf, &len), nullptr) << SDL_GetError();
        EXPECT_EQ(wav_format.format, AUDIO_S16LSB);
        EXPECT_EQ(wav_format.channels, 1);
        EXPECT_EQ(wav_format.freq, 22050);
        EXPECT_EQ(len, w.frames.size() * 2);
        SDL_FreeWAV(buf);
    }
}

TEST(Content, EngineLoopSeamIsAsSmoothAsItsInside) {
    const Wav w = read_wav("data/engine.wav");
    const auto& s = w.frames;
    ASSERT_GT(s.size(), 2u);
    // Played at any pitch the mixer steps through neighbouring frames and
    // from the last frame back to the first: that step is no jump.
    int inside = 0;
    for (std::size_t i = 1; i < s.size(); ++i) inside = std::max(inside, std::abs(s[i] - s[i - 1]));
    const int seam = std::abs(s.front() - s.back());
    EXPECT_LE(seam, inside);
    // And the seam continues the wave's slope rather than folding it back.
    const int slope_end = s[s.size() - 1] - s[s.size() - 2], slope_start = s[1] - s[0];
    EXPECT_LE(std::abs(seam - std::abs(slope_end)), inside / 2);
    EXPECT_LE(std::abs(slope_start - slope_end), inside / 2);
}

struct LevelLine {
    std::string name, map, texture;
};

// The levels of a shipped set, "default" or "expert".
std::vector<LevelLine> set_levels(const std::string& set) {
    const std::string text = read_file(game_dir() + "/levels/" + set + ".txt");
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n') << "the last level line ends with a newline too";
    const std::regex line_re(R"(([^|\s][^|]*)\|Gyrotube team\|(levels/[a-z0-9_]+\.png)\|(levels/[a-z0-9_]+\.png))");
    std::vector<LevelLine> levels;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::smatch m;
        EXPECT_TRUE(std::regex_match(line, m, line_re)) << "'" << line << "'";
        EXPECT_LE(line.size() + 1, 242u) << "the game reads a level line in one piece";
        if (m.size() == 4) levels.push_back(LevelLine{m[1], m[2], m[3]});
    }
    return levels;
}

TEST(Content, ShippedSetsListTheirLevelsEachWithAMapOfItsOwn) {
    std::set<std::string> maps;
    for (const auto& [set, least] : {std::pair<std::string, std::size_t>{"default", 16}, {"expert", 12}}) {
        const std::vector<LevelLine> levels = set_levels(set);
        EXPECT_GE(levels.size(), least) << set;
        for (const LevelLine& l : levels) {
            SCOPED_TRACE(set + ": " + l.name);
            EXPECT_TRUE(maps.insert(l.map).second) << "map shared";
            EXPECT_NE(l.map, l.texture);
            const Picture map = load_picture(l.map);
            EXPECT_EQ(map.w, 32);
            EXPECT_GE(map.h, 150);
            EXPECT_LE(map.h, 8400) << "at most 90 seconds at top speed";
            if (map.h == 0) continue;
            // Ring 0 is the bottom row: the craft starts on columns 15 and 16.
            auto floor = [&](int t, int ring) {
                const Rgb p = map.at(t, map.h - 1 - ring);
                return p.r >= 128 || p.g >= 128 || p.b >= 128;
            };
            EXPECT_TRUE(floor(15, 0) && floor(16, 0));
            const Picture tex = load_picture(l.texture);
            EXPECT_EQ(tex.w, 256);
            EXPECT_EQ(tex.h, 256);
        }
    }
}

TEST(Content, TexturesDrawTilesOnTheRenderersTileGridAndLookDistinct) {
    std::vector<Picture> looks;
    std::set<std::string> seen;
    std::vector<LevelLine> levels = set_levels("default");
    for (const LevelLine& l : set_levels("expert")) levels.push_back(l);
    for (const LevelLine& l : levels) {
        if (!seen.insert(l.texture).second) continue;  // levels may share a wall style
        SCOPED_TRACE(l.texture);
        const Picture t = load_picture(l.texture);
        ASSERT_EQ(t.w, 256);
        ASSERT_EQ(t.h, 256);
        // Tile column c covers texels 8c..8c+7; a ring's rows are 8m-1..8m+6.
        // Steps in brightness across those borders must stand out from the
        // steps within a tile, or the tiles would not read as tiles.
        long border[2] = {0, 0}, inner[2] = {0, 0};  // [0] around the tube, [1] along it
        for (int v = 0; v < 256; ++v)
            for (int u = 0; u < 256; ++u) {
                const Rgb p = t.at(u, v);
                const int across = std::abs(luma(p) - luma(t.at((u + 1) & 255, v)));
                const int along = std::abs(luma(p) - luma(t.at(u, (v + 1) & 255)));
                (u % 8 == 7 ? border : inner)[0] += across;
                (v % 8 == 6 ? border : inner)[1] += along;
            }
        // A border pair is one of eight neighbour pairs: compare the means.
        for (int d = 0; d < 2; ++d)
            EXPECT_GT(border[d] * 7, 2 * inner[d]) << (d ? "rings" : "tile columns") << ": border step "
                                                    << border[d] / 8192 << ", inner " << inner[d] / (7 * 8192);
        looks.push_back(t);
    }
    // Each wall style has a look of its own: no two textures nearly the same.
    for (std::size_t i = 0; i < looks.size(); ++i)
        for (std::size_t j = i + 1; j < looks.size(); ++j) {
            long d = 0;
            for (std::size_t k = 0; k < looks[i].px.size(); ++k) {
                const Rgb a = looks[i].px[k], b = looks[j].px[k];
                d += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
            }
            EXPECT_GT(d / 65536, 60) << "textures " << i << " and " << j << " look alike";
        }
}

}  // namespace
