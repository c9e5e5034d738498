#include "replay.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

constexpr const char* MAGIC = "gyrotube replay";
constexpr const char* END = "end";
constexpr int FLAG_DIGITS = 2;
constexpr std::uint64_t FNV_OFFSET = 0xcbf29ce484222325ULL;
constexpr std::uint64_t FNV_PRIME = 0x100000001b3ULL;

// The words of a line, split at single spaces.
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t space = line.find(' ', start);
        out.push_back(line.substr(start, space - start));
        if (space == std::string::npos) return out;
        start = space + 1;
    }
}

// A whole decimal number from 0 to max: digits only, no sign, no spaces.
bool number(const std::string& word, long max, long* value) {
    if (word.empty() || (word.size() > 1 && word[0] == '0')) return false;
    unsigned long long v = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
    if (ec != std::errc() || end != word.data() + word.size() || v > static_cast<unsigned long long>(max)) {
        return false;
    }
    *value = static_cast<long>(v);
    return true;
}

bool hex(const std::string& word, std::size_t digits, std::uint64_t* value) {
    if (word.size() != digits) return false;
    for (const char c : word) {
        if (!(c >= '0' && c <= '9') && !(c >= 'a' && c <= 'f')) return false;
    }
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), *value, 16);
    return ec == std::errc() && end == word.data() + word.size();
}

// The parser's walk through the lines of one text.
class Reader {
public:
    Reader(const std::string& text, ReplayError* error) : text_(text), error_(error) {}

    // The next line without its newline; false at the end of the text or on a
    // last line without a newline (a cut file), with the error set.
    bool next(std::string* line) {
        ++line_;
        if (at_ >= text_.size()) return fail("the replay ends here, before its \"end\" line");
        const std::size_t newline = text_.find('\n', at_);
        if (newline == std::string::npos) return fail("the line has no line end: the replay is cut short");
        *line = text_.substr(at_, newline - at_);
        at_ = newline + 1;
        return true;
    }

    bool at_end() const { return at_ >= text_.size(); }
    int line() const { return line_; }

    bool fail(const std::string& message) {
        *error_ = {line_, message};
        return false;
    }

private:
    const std::string& text_;
    ReplayError* error_;
    std::size_t at_ = 0;
    int line_ = 0;
};

bool parse_header(Reader& in, Replay* replay) {
    std::string line;
    if (!in.next(&line)) return false;
    const std::string magic = std::string(MAGIC) + " ";
    if (line.compare(0, magic.size(), magic) != 0) return in.fail("not a Gyrotube replay");
    long version = 0;
    if (!number(line.substr(magic.size()), INT_MAX, &version)) {
        return in.fail("not a Gyrotube replay: no version number");
    }
    if (version != REPLAY_VERSION) {
        return in.fail("replay version " + std::to_string(version) + " is not known; this game plays version " +
                       std::to_string(REPLAY_VERSION));
    }

    if (!in.next(&line)) return false;
    if (line.compare(0, 4, "set ") != 0 || line.size() == 4) return in.fail("expected \"set LEVELSET\"");
    replay->level_set = line.substr(4);

    if (!in.next(&line)) return false;
    const std::vector<std::string> w = words(line);
    long level = 0;
    if (w.size() == 2 && w[0] == "start" && w[1] == "title") {
        replay->start = REPLAY_FROM_TITLE;
    } else if (w.size() == 3 && w[0] == "start" && w[1] == "level" && number(w[2], INT_MAX, &level) && level > 0) {
        replay->start = static_cast<int>(level);
    } else {
        return in.fail("expected \"start title\" or \"start level N\"");
    }
    replay->start_line = in.line();
    return true;
}

// A "level" line into the replay; false when the line is not one.
bool parse_level(Reader& in, const std::vector<std::string>& w, Replay* replay) {
    long number_value = 0, best = 0;
    std::uint64_t map = 0;
    if (w.size() != 6 || w[2] != "best" || w[4] != "map" || !number(w[1], INT_MAX, &number_value) ||
        number_value == 0 || !number(w[3], INT_MAX, &best) || !hex(w[5], 16, &map)) {
        return in.fail("expected \"level N best T map F\" (F: 16 hex digits)");
    }
    const int n = static_cast<int>(number_value);
    if (replay_level(*replay, n)) return in.fail("level " + w[1] + " is listed twice");
    replay->levels.push_back({n, static_cast<int>(best), map, in.line()});
    return true;
}

bool parse_run(Reader& in, const std::vector<std::string>& w, Replay* replay) {
    std::uint64_t flags = 0;
    long frames = 0, count = 0;
    if (w.size() != 3 || !hex(w[0], FLAG_DIGITS, &flags) || !number(w[1], REPLAY_MAX_FRAMES, &frames) ||
        !number(w[2], REPLAY_MAX_FRAMES, &count)) {
        return in.fail("expected \"FLAGS FRAMES COUNT\" (two hex digits, then two whole numbers)");
    }
    if (frames == 0 || count == 0) return in.fail("a run needs 1 or more updates of 1 or more frames");
    if (frames * count > REPLAY_MAX_FRAMES - replay->frames) {
        return in.fail("the replay is longer than a day of play");
    }
    replay->runs.push_back({static_cast<std::uint8_t>(flags), static_cast<int>(frames), static_cast<int>(count)});
    replay->frames += frames * count;
    return true;
}

}  // namespace

bool replay_append(Replay* replay, std::uint8_t flags, int frames) {
    if (frames < 1 || frames > REPLAY_MAX_FRAMES - replay->frames) return false;
    replay->frames += frames;
    if (!replay->runs.empty()) {
        ReplayRun& last = replay->runs.back();
        if (last.flags == flags && last.frames == frames) {
            ++last.count;
            return true;
        }
    }
    replay->runs.push_back({flags, frames, 1});
    return true;
}

const ReplayLevel* replay_level(const Replay& replay, int number) {
    for (const ReplayLevel& level : replay.levels) {
        if (level.number == number) return &level;
    }
    return nullptr;
}

std::string replay_write(const Replay& replay) {
    std::ostringstream out;
    out << MAGIC << ' ' << REPLAY_VERSION << '\n' << "set " << replay.level_set << '\n';
    if (replay.start == REPLAY_FROM_TITLE) {
        out << "start title\n";
    } else {
        out << "start level " << replay.start << '\n';
    }
    char text[64];
    for (const ReplayLevel& level : replay.levels) {
        std::snprintf(text, sizeof text, "level %d best %d map %016llx\n", level.number, level.best_time,
                      static_cast<unsigned long long>(level.map));
        out << text;
    }
    for (const ReplayRun& run : replay.runs) {
        std::snprintf(text, sizeof text, "%02x %d %d\n", run.flags, run.frames, run.count);
        out << text;
    }
    out << END << '\n';
    return out.str();
}

bool replay_parse(const std::string& text, Replay* replay, ReplayError* error) {
    *replay = Replay{};
    Reader in(text, error);
    if (!parse_header(in, replay)) return false;
    std::string line;
    for (;;) {
        if (!in.next(&line)) return false;
        if (line == END) break;
        const std::vector<std::string> w = words(line);
        if (w[0] == "level") {
            if (!replay->runs.empty()) return in.fail("a \"level\" line after the inputs");
            if (!parse_level(in, w, replay)) return false;
        } else if (!parse_run(in, w, replay)) {
            return false;
        }
    }
    if (!in.at_end()) {
        *error = {in.line() + 1, "text after the \"end\" line"};
        return false;
    }
    return true;
}

bool replay_load(const char* path, Replay* replay, ReplayError* error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        *error = {0, std::strerror(errno)};
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) {
        *error = {0, "cannot be read"};
        return false;
    }
    return replay_parse(text, replay, error);
}

bool replay_save(const char* path, const Replay& replay) {
    const std::string temporary = std::string(path) + ".new";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) return false;
    const std::string text = replay_write(replay);
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const int write_errno = errno;
    if (std::fclose(file) != 0 || !written) {
        if (!written) errno = write_errno;
        std::remove(temporary.c_str());
        return false;
    }
    if (std::rename(temporary.c_str(), path) != 0) {
        const int rename_errno = errno;
        std::remove(temporary.c_str());
        errno = rename_errno;
        return false;
    }
    return true;
}

std::uint64_t replay_map_fingerprint(const std::uint32_t* rings, int count) {
    std::uint64_t h = FNV_OFFSET;
    const auto mix = [&h](std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8) {
            h = (h ^ ((value >> shift) & 0xFF)) * FNV_PRIME;
        }
    };
    mix(static_cast<std::uint32_t>(count));
    for (int i = 0; i < count; ++i) mix(rings[i]);
    return h;
}
