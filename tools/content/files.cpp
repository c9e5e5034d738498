// Reading the readable sources and writing WAV files.
#include "content.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace content {

namespace {

constexpr int SAMPLE_RATE = 22050;
constexpr std::size_t MAX_FRAMES = 65535;  // every game sound stays below 65536 frames

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Appends v as two bytes, low byte first, the little-endian order RIFF uses; only the low 16 bits
// of v are kept, so 0x1234 gives 0x34 then 0x12.
void put_u16(std::string& out, unsigned v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>((v >> 8) & 0xff);
}

// The low half goes first, so the four bytes come out little-endian, lowest byte first.
void put_u32(std::string& out, std::uint32_t v) {
    put_u16(out, v & 0xffff);
    put_u16(out, v >> 16);
}

}  // namespace

// Builds the 44-byte header and every sample in one string before opening the file. The RIFF size
// counts all bytes after its own 8: the 36 header bytes that follow plus the data. For 1000
// frames, data_bytes is 2000, the RIFF size is 2036 and the file is 2044 bytes. The MAX_FRAMES
// bound keeps data_bytes at most 131070, well inside 32 bits.
void write_wav(const std::string& path, const std::vector<std::int16_t>& frames) {
    if (frames.empty() || frames.size() > MAX_FRAMES) throw std::runtime_error(path + ": bad sound length");
    const std::uint32_t data_bytes = static_cast<std::uint32_t>(frames.size() * 2);
    std::string out = "RIFF";
    put_u32(out, 36 + data_bytes);
    out += "WAVEfmt ";
    put_u32(out, 16);              // size of the format chunk
    put_u16(out, 1);               // PCM
    put_u16(out, 1);               // mono
    put_u32(out, SAMPLE_RATE);
    // Bytes a second are the rate times 2 bytes a frame: 44100.
    put_u32(out, SAMPLE_RATE * 2);  // bytes a second
    put_u16(out, 2);               // bytes a frame
    put_u16(out, 16);              // bits a sample
    out += "data";
    put_u32(out, data_bytes);
    // The cast keeps the two's complement bits, so -1 is written as 0xff 0xff.
    for (std::int16_t v : frames) put_u16(out, static_cast<std::uint16_t>(v));
    // The file is written in place, with no temporary file. A failed open leaves the stream
    // failed, so the flush check below also reports it.
    std::ofstream file(path, std::ios::binary);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    if (!file.flush()) throw std::runtime_error(path + ": write failed");
}

// Reads in binary mode and strips one trailing '\r' itself, so CRLF and LF files give the same
// lines. An empty file gives no lines, and a final newline adds no empty line.
std::vector<std::string> read_lines(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error(path + ": cannot read");
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Glyphs are separated by blank lines, and lines starting with ';' are skipped between them. A
// header's rows run to the next blank line or the end of the file. A w or h of 0 or less accepts
// any size, but all rows of one glyph must still be as wide as its first.
std::map<int, Glyph> read_glyphs(const std::string& path, int w, int h) {
    const std::vector<std::string> lines = read_lines(path);
    std::map<int, Glyph> glyphs;
    auto fail = [&](std::size_t i, const std::string& why) {
        throw std::runtime_error(path + ":" + std::to_string(i + 1) + ": " + why);
    };
    for (std::size_t i = 0; i < lines.size();) {
        const std::string& line = lines[i];
        if (line.empty() || line[0] == ';') {
            ++i;
            continue;
        }
        int code = 0;
        // The space in the format skips any whitespace after ':'; the character after the code is
        // not checked.
        if (std::sscanf(line.c_str(), ": %d", &code) != 1 || code < 32 || code > 126)
            fail(i, "expected ': <code 32..126> <char>'");
        if (glyphs.count(code)) fail(i, "glyph defined twice");
        // The header's index is kept so that errors about a glyph's size point at its header; i
        // moves on to the first row.
        const std::size_t header = i++;
        Glyph g;
        while (i < lines.size() && !lines[i].empty()) {
            const std::string& row = lines[i];
            if (g.h > 0 && static_cast<int>(row.size()) != g.w) fail(i, "rows of a glyph differ in width");
            if (row.find_first_not_of("#.") != std::string::npos) fail(i, "only '#' and '.' draw a glyph");
            g.w = static_cast<int>(row.size());
            for (char c : row) g.ink.push_back(c == '#');
            ++g.h;
            ++i;
        }
        // This happens when a header is followed at once by a blank line or the end of the file.
        if (g.h == 0) fail(header, "glyph without rows");
        if ((w > 0 && g.w != w) || (h > 0 && g.h != h))
            fail(header, "glyph must be " + std::to_string(w) + "x" + std::to_string(h));
        glyphs[code] = g;
    }
    return glyphs;
}

// XORs three differently weighted products, then runs shift-XOR-multiply rounds so that
// neighbouring inputs spread into unrelated bits.
std::uint32_t hash3(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    std::uint32_t h = a * 0x9e3779b1u ^ (b + 0x7f4a7c15u) * 0x85ebca6bu ^ (c + 0x165667b1u) * 0xc2b2ae35u;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

Image make_map(const std::string& layout_path) {
    constexpr int TILES = 32;
    // Up to 90 seconds at top speed (2.5 rings a frame at 37 frames a second).
    constexpr int MIN_RINGS = 150, MAX_RINGS = 8400;
    const std::vector<std::string> lines = read_layout(layout_path);
    const int rings = static_cast<int>(lines.size());
    if (rings < MIN_RINGS || rings > MAX_RINGS)
        throw std::runtime_error(layout_path + ": " + std::to_string(rings) + " rings, not " + std::to_string(MIN_RINGS) + ".." + std::to_string(MAX_RINGS));
    // The layout reads like the picture: its first line is the top row (the
    // last ring), its last line ring 0 where the race starts.
    Image map(TILES, rings, Rgb{0, 0, 0});
    for (int y = 0; y < rings; ++y) {
        const std::string& row = lines[y];
        const std::string where = layout_path + ":" + std::to_string(y + 1) + ": ";
        if (row.size() != TILES) throw std::runtime_error(where + "a ring is 32 tiles wide");
        for (int t = 0; t < TILES; ++t) {
            // Row y of the picture is line y of the layout, so ring 0, the last line, lands on the
            // bottom row.
            if (row[t] == '#') map.at(t, y) = Rgb{255, 255, 255};
            else if (row[t] != '.') throw std::runtime_error(where + "'#' is floor, '.' a gap");
        }
    }
    return map;
}

}  // namespace content
