/*
 * Turns a track's source lines into rows of 32 tiles, '#' for floor and '.' for a gap. Parser
 * reads the lines once, front to back, into a tree of Nodes, nesting repeat bodies and collecting
 * draw pictures. Builder then walks the tree, keeping a current lane width and offset from piece
 * to piece, and appends one 32-bit mask per ring, where bit t set means tile t is floor.
 * track_expand runs the two in that order and shares the Parser with Builder, so errors from both
 * name the file and line; it writes the rings out last first.
 */
#include "track.h"

#include <cstdint>
#include <sstream>
#include <stdexcept>

namespace content {

namespace {

// Every tile bit set: a ring that is floor all round.
constexpr std::uint32_t WHOLE_RING = 0xffffffffu;
constexpr int START_COLUMN = TRACK_TILES / 2;  // the craft rides columns 15 and 16: a lane centres between them
// Far beyond any map the generator accepts; it only stops a runaway repeat
// from filling the memory before the map's own length check.
constexpr std::size_t MAX_EXPANDED_RINGS = 100000;

// One line of the source: a piece with its words, or a block (repeat, draw)
// with the lines inside it.
struct Node {
    int line;  // 1-based, for messages
    // words[0] is the piece's name and the rest are its arguments; stored nodes never have empty
    // words, because blank lines are skipped.
    std::vector<std::string> words;
    std::vector<Node> body;           // repeat
    std::vector<std::string> drawn;   // draw: rows in picture order
};

// Drops everything from the first ';', then trims spaces, tabs and CR; for example "  floor 4 ;
// start\r" gives "floor 4", and a line that is only a comment gives "".
std::string strip(const std::string& s) {
    const std::string text = s.substr(0, s.find(';'));
    const std::size_t a = text.find_first_not_of(" \t\r"), b = text.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : text.substr(a, b - a + 1);
}

// block and drawing share the cursor next_, so a nested call consumes its lines through its own
// "end" and the caller carries on after them.
class Parser {
public:
    Parser(const std::vector<std::string>& lines, const std::string& name) : lines_(lines), name_(name) {}

    [[noreturn]] void fail(int line, const std::string& why) const {
        throw std::runtime_error(name_ + ":" + std::to_string(line) + ": " + why);
    }

    // The pieces up to the end of the file, or up to the "end" that closes
    // the block opened on line `opened` (0 for the whole file).
    std::vector<Node> block(int opened) {
        std::vector<Node> nodes;
        while (next_ < lines_.size()) {
            // next_ is advanced first, so line is 1-based and lines_[next_ - 1] is the line just
            // taken.
            const int line = static_cast<int>(++next_);
            std::istringstream in(strip(lines_[next_ - 1]));
            Node node{line, {}, {}, {}};
            for (std::string w; in >> w;) node.words.push_back(w);
            if (node.words.empty()) continue;
            const std::string& piece = node.words[0];
            if (piece == "end") {
                if (node.words.size() != 1) fail(line, "'end' takes nothing after it");
                if (opened == 0) fail(line, "'end' without a 'repeat' or 'draw' to close");
                return nodes;
            }
            // The repeat's body is parsed at once, recursively, so the outer loop resumes after
            // the body's "end"; the count after "repeat" is checked later, by Builder.
            if (piece == "repeat") node.body = block(line);
            if (piece == "draw") node.drawn = drawing(line);
            nodes.push_back(std::move(node));
        }
        // Running out of lines inside a block is reported at the line that opened it.
        if (opened != 0) fail(opened, "no 'end' closes this block");
        return nodes;
    }

private:
    // Each drawn row is kept whole, not split into words, and must be exactly TRACK_TILES
    // characters of '#' and '.'; blank and comment-only lines are skipped.
    std::vector<std::string> drawing(int opened) {
        std::vector<std::string> rows;
        while (next_ < lines_.size()) {
            const int line = static_cast<int>(++next_);
            const std::string row = strip(lines_[next_ - 1]);
            if (row.empty()) continue;
            if (row == "end") {
                if (rows.empty()) fail(opened, "a drawing needs at least one ring");
                return rows;
            }
            if (row.size() != TRACK_TILES || row.find_first_not_of("#.") != std::string::npos)
                fail(line, "a drawn ring is 32 tiles of '#' (floor) and '.' (gap)");
            rows.push_back(row);
        }
        fail(opened, "no 'end' closes this block");
    }

    // Both are references, so the lines and the name must outlive the Parser; track_expand keeps
    // them alive for the whole expansion.
    const std::vector<std::string>& lines_;
    const std::string& name_;
    std::size_t next_ = 0;
};

// Nearest integer to a / b (b > 0), halves away from zero.
long round_div(long a, long b) { return a >= 0 ? (2 * a + b) / (2 * b) : -((-2 * a + b) / (2 * b)); }

// The tiles first, first + 1, ... (count of them), wrapping round the tube.
std::uint32_t span_mask(long first, long count) {
    if (count >= TRACK_TILES) return WHOLE_RING;
    std::uint32_t mask = 0;
    // The double modulo wraps negative positions too: first -2 with count 3 gives tiles 30, 31 and
    // 0.
    for (long i = 0; i < count; ++i) mask |= 1u << (((first + i) % TRACK_TILES + TRACK_TILES) % TRACK_TILES);
    return mask;
}

// The first tile of a lane `width` wide whose centre lies `offset` columns to
// the right of the start line's.
long lane_first(long width, long offset) { return START_COLUMN - width / 2 + offset; }

// Width 4 at offset 0 starts at 16 - 2 = 14 and covers tiles 14..17, centred between columns 15
// and 16.
std::uint32_t lane_mask(long width, long offset) { return span_mask(lane_first(width, offset), width); }

// width_ and offset_ carry over from each piece to the next and across repeat passes, so a "move"
// inside a repeat accumulates on every pass.
class Builder {
public:
    Builder(const Parser& parser) : parser_(parser) {}

    void run(const std::vector<Node>& nodes) {
        for (const Node& n : nodes) piece(n);
    }

    std::vector<std::uint32_t> rings;  // ring 0 first

private:
    void piece(const Node& n) {
        const std::string& p = n.words[0];
        if (p == "repeat") {
            const long times = arg(n, 1, 1, 1000);
            for (long i = 0; i < times; ++i) run(n.body);
        } else if (p == "draw") {
            args(n, 0);
            // Picture rows are pushed bottom first, so the bottom row becomes the earliest ring;
            // track_expand's reversed output restores picture order.
            for (auto row = n.drawn.rbegin(); row != n.drawn.rend(); ++row) {
                std::uint32_t mask = 0;
                for (int t = 0; t < TRACK_TILES; ++t)
                    if ((*row)[t] == '#') mask |= 1u << t;
                push(n, mask);
            }
        } else if (p == "width") {
            args(n, 1);
            width_ = static_cast<int>(arg(n, 1, 1, TRACK_TILES));
        } else if (p == "at") {
            args(n, 1);
            // "at" sets the offset outright; "move" below adds to it.
            offset_ = arg(n, 1, -TRACK_TILES * 100, TRACK_TILES * 100);
        } else if (p == "move") {
            args(n, 1);
            offset_ += arg(n, 1, -TRACK_TILES * 100, TRACK_TILES * 100);
        } else if (p == "floor" || p == "gap" || p == "lane") {
            args(n, 1);
            const std::uint32_t mask = p == "floor" ? WHOLE_RING : p == "gap" ? 0 : lane_mask(width_, offset_);
            for (long i = arg(n, 1, 1, MAX_EXPANDED_RINGS); i > 0; --i) push(n, mask);
        } else if (p == "drift") {
            args(n, 2);
            const long count = arg(n, 1, 1, MAX_EXPANDED_RINGS), by = arg(n, 2, -TRACK_TILES * 100, TRACK_TILES * 100);
            // The shift grows with i and reaches the full amount on the last ring: count 4 with by
            // 2 gives offsets +1, +1, +2, +2, since round_div rounds the halves up.
            for (long i = 1; i <= count; ++i) push(n, lane_mask(width_, offset_ + round_div(by * i, count)));
            offset_ += by;
        } else if (p == "wave") {
            args(n, 3);
            const long count = arg(n, 1, 1, MAX_EXPANDED_RINGS), swing = arg(n, 2, -TRACK_TILES, TRACK_TILES);
            const long waves = arg(n, 3, 1, 1000);
            // Each half wave is a parabola 4f(1-f), near enough a sine and
            // exact in integers; the sign turns every half wave.
            for (long i = 0; i < count; ++i) {
                // Across all count rings the phase spans 2 * waves half waves. For count 8, waves
                // 1 and swing 4: ring 2 has half 0, f 4, side 256 / 64 = 4; ring 6 has half 1 and
                // so -4. offset_ is left unchanged.
                const long phase = i * 2 * waves, half = phase / count, f = phase % count;
                const long side = round_div(swing * 4 * f * (count - f), count * count);
                push(n, lane_mask(width_, offset_ + (half % 2 ? -side : side)));
            }
        } else if (p == "taper") {
            args(n, 2);
            const long count = arg(n, 1, 1, MAX_EXPANDED_RINGS), to = arg(n, 2, 1, TRACK_TILES);
            for (long i = 1; i <= count; ++i)
                push(n, lane_mask(width_ + round_div((to - width_) * i, count), offset_));
            width_ = static_cast<int>(to);
        } else if (p == "edge") {
            args(n, 3);
            const long count = arg(n, 1, 1, MAX_EXPANDED_RINGS);
            const std::string& side = n.words[2];
            if (side != "left" && side != "right") parser_.fail(n.line, "'edge' cuts the 'left' or the 'right' edge");
            // cut is at most width_ - 1, so at least one tile stays; a left cut moves the lane's
            // first tile, a right cut keeps it and shortens the span.
            const long cut = arg(n, 3, 1, width_ - 1);
            const long first = lane_first(width_, offset_) + (side == "left" ? cut : 0);
            const std::uint32_t mask = span_mask(first, width_ - cut);
            for (long i = 0; i < count; ++i) push(n, mask);
        } else if (p == "hole") {
            if (n.words.size() != 3 && n.words.size() != 4) parser_.fail(n.line, "'hole' takes 2 or 3 numbers");
            const long count = arg(n, 1, 1, MAX_EXPANDED_RINGS), wide = arg(n, 2, 1, TRACK_TILES);
            const long at = n.words.size() == 4 ? arg(n, 3, -TRACK_TILES, TRACK_TILES) : 0;
            // Clears a span `wide` tiles wide, centred `at` columns from the lane's centre, out of
            // the lane for these rings only; width_ and offset_ stay as they were.
            const std::uint32_t mask = lane_mask(width_, offset_) & ~lane_mask(wide, offset_ + at);
            for (long i = 0; i < count; ++i) push(n, mask);
        } else {
            parser_.fail(n.line, "unknown piece '" + p + "'");
        }
    }

    void args(const Node& n, std::size_t count) const {
        if (n.words.size() != count + 1)
            parser_.fail(n.line, "'" + n.words[0] + "' takes " + std::to_string(count) +
                                     (count == 1 ? " number" : " numbers"));
    }

    // The whole word must convert, so "12x" fails; a word stol rejects or cannot fit in a long is
    // reported as not a whole number.
    long arg(const Node& n, std::size_t i, long lo, long hi) const {
        if (i >= n.words.size()) parser_.fail(n.line, "'" + n.words[0] + "' needs more numbers");
        const std::string& w = n.words[i];
        std::size_t used = 0;
        long v = 0;
        try {
            v = std::stol(w, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used != w.size() || w.empty())
            parser_.fail(n.line, "'" + w + "' is not a whole number");
        if (v < lo || v > hi)
            parser_.fail(n.line, "'" + n.words[0] + "': " + w + " is not in " + std::to_string(lo) + ".." +
                                     std::to_string(hi));
        return v;
    }

    void push(const Node& n, std::uint32_t mask) {
        // Checked before every append, so a runaway repeat stops at the cap rather than filling
        // memory.
        if (rings.size() >= MAX_EXPANDED_RINGS)
            parser_.fail(n.line, "the track grows past " + std::to_string(MAX_EXPANDED_RINGS) + " rings");
        rings.push_back(mask);
    }

    const Parser& parser_;
    int width_ = TRACK_TILES;
    long offset_ = 0;
};

}  // namespace

std::vector<std::string> track_expand(const std::vector<std::string>& lines, const std::string& name) {
    Parser parser(lines, name);
    const std::vector<Node> nodes = parser.block(0);
    Builder builder(parser);
    builder.run(nodes);
    std::vector<std::string> rows;
    rows.reserve(builder.rings.size());
    for (auto ring = builder.rings.rbegin(); ring != builder.rings.rend(); ++ring) {
        std::string row(TRACK_TILES, '.');
        for (int t = 0; t < TRACK_TILES; ++t)
            if (*ring & (1u << t)) row[t] = '#';
        rows.push_back(row);
    }
    return rows;
}

}  // namespace content
