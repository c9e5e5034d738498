/*
 * Reads, writes, checks and fingerprints replay files. replay_write turns a Replay into text,
 * choosing the escaped version only when the set path holds a control character; replay_parse
 * walks such text line by line through a Reader, taking the three header lines, then level lines,
 * then run lines up to "end", and the first refusal stores its line and reason in the ReplayError.
 * replay_load checks the file's kind and size before and after opening it, reads it whole and
 * hands the text to replay_parse. replay_save and replay_can_save share one symlink walk to find
 * the real target; replay_save writes a uniquely named temporary beside it, syncs it and renames
 * it over the target. replay_map_fingerprint hashes a map with 64-bit FNV-1a.
 */
#include "replay.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* MAGIC = "gyrotube replay";
constexpr const char* SET = "set ";
constexpr const char* END = "end";
constexpr int FLAG_DIGITS = 2;
constexpr std::size_t ESCAPE_DIGITS = 2;    // "\xHH"
constexpr unsigned char FIRST_PRINTABLE = 0x20;
constexpr unsigned char DELETE_CHARACTER = 0x7f;
constexpr long LONGEST_INPUT_LINE = 7;       // "01 1 1\n": the most bytes one frame period takes
// Worked: 3,196,800 frame periods times 7 bytes is 22,377,600, below three quarters of 33,554,432,
// which is 25,165,824.
static_assert(REPLAY_MAX_FRAMES * LONGEST_INPUT_LINE < REPLAY_MAX_BYTES * 3 / 4,
              "a day of inputs leaves room in a replay file for the levels and the set's path");
constexpr std::size_t READ_CHUNK = 16 * 1024;  // bytes read at a time
constexpr int MAX_SYMLINK_HOPS = 40;           // as the kernel follows them (Linux's limit)
constexpr int TEMPORARY_NAME_TRIES = 100;      // names tried before giving up with EEXIST
constexpr mode_t NEW_FILE_MODE = 0666;         // as fopen makes files, before the umask
constexpr std::uint64_t FNV_OFFSET = 0xcbf29ce484222325ULL;
constexpr std::uint64_t FNV_PRIME = 0x100000001b3ULL;

// Tells the temporary files of one process's saves apart, threads included.
std::atomic<unsigned> temporary_serial{0};

// The words of a line, split at single spaces.
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t space = line.find(' ', start);
        // With no space left, npos - start reaches the line's end, so the last word is taken
        // whole. A double, leading or trailing space gives an empty word, which fails every word
        // test below, and an empty line still gives one empty word, so the result is never empty.
        out.push_back(line.substr(start, space - start));
        if (space == std::string::npos) return out;
        start = space + 1;
    }
}

// A whole decimal number from 0 to max: digits only, no sign, no spaces.
bool number(const std::string& word, long max, long* value) {
    // A leading zero is refused so each value has one spelling: "0" passes, "07" does not.
    if (word.empty() || (word.size() > 1 && word[0] == '0')) return false;
    unsigned long long v = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
    // A value too large for unsigned long long fails in from_chars; a smaller one above max fails
    // the last test.
    if (ec != std::errc() || end != word.data() + word.size() || v > static_cast<unsigned long long>(max)) {
        return false;
    }
    *value = static_cast<long>(v);
    return true;
}

// Exactly digits lower-case hex digits, as replay_write prints them.
bool hex(const std::string& word, std::size_t digits, std::uint64_t* value) {
    if (word.size() != digits) return false;
    for (const char c : word) {
        // from_chars would also take upper-case digits, so this loop narrows it to the written
        // form.
        if (!(c >= '0' && c <= '9') && !(c >= 'a' && c <= 'f')) return false;
    }
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), *value, 16);
    return ec == std::errc() && end == word.data() + word.size();
}

// The parser's walk through the lines of one text.
class Reader {
public:
    // The Reader keeps a reference to text, which must outlive it.
    Reader(const std::string& text, ReplayError* error) : text_(text), error_(error) {}

    // The next line without its newline; false at the end of the text or on a
    // last line without a newline (a cut file), with the error set.
    bool next(std::string* line) {
        // Counted before any check, so a refusal at the end names the line after the last one.
        ++line_;
        if (at_ >= text_.size()) return fail("the replay ends here, before its \"end\" line");
        const std::size_t newline = text_.find('\n', at_);
        if (newline == std::string::npos) return fail("the line has no line end: the replay is cut short");
        // newline > at_ keeps an empty line from looking back at the previous line's end.
        const bool crlf = newline > at_ && text_[newline - 1] == '\r';
        *line = text_.substr(at_, newline - at_ - (crlf ? 1 : 0));
        at_ = newline + 1;
        return true;
    }

    bool at_end() const { return at_ >= text_.size(); }
    int line() const { return line_; }

    // Every refusal goes through here, tagged with the line last asked for.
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

// Bytes 0 to 31 and 127; bytes from 128 up are not control bytes, so UTF-8 paths stay version 1.
bool control(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < FIRST_PRINTABLE || byte == DELETE_CHARACTER;
}

// The set path of a version 2 file.
std::string escape(const std::string& path) {
    std::string out;
    // Room for "\xHH" and its NUL.
    char code[8];
    for (const char c : path) {
        // Doubling a backslash keeps it apart from the start of an escape: "a\tb" with a real tab
        // becomes "a\x09b", and "a\b" becomes "a\\b".
        if (c == '\\') {
            out += "\\\\";
        } else if (control(c)) {
            std::snprintf(code, sizeof code, "\\x%02x", static_cast<unsigned char>(c));
            out += code;
        } else {
            out += c;
        }
    }
    return out;
}

// Reverses escape; false for a raw control character, an escaped byte that
// is not one, or a backslash that starts no escape.
bool unescape(const std::string& text, std::string* path) {
    path->clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A raw control byte cannot be in escaped text.
        if (control(c)) return false;
        if (c != '\\') {
            *path += c;
        } else if (text.compare(i + 1, 1, "\\") == 0) {
            *path += '\\';
            ++i;
        } else {
            std::uint64_t byte = 0;
            // At the text's end compare sees an empty tail and substr an empty or short word, so a
            // trailing "\" or "\x4" is refused, not read past the end.
            if (text.compare(i + 1, 1, "x") != 0 || !hex(text.substr(i + 2, ESCAPE_DIGITS), ESCAPE_DIGITS, &byte) ||
                byte == 0 || !control(static_cast<char>(byte))) {
                return false;
            }
            *path += static_cast<char>(byte);
            // With the loop's own step this skips all four characters of "\xHH".
            i += 1 + ESCAPE_DIGITS;
        }
    }
    return true;
}

bool parse_header(Reader& in, Replay* replay) {
    std::string line;
    if (!in.next(&line)) return false;
    // The space after the magic words keeps "gyrotube replay1" from passing.
    const std::string magic = std::string(MAGIC) + " ";
    if (line.compare(0, magic.size(), magic) != 0) return in.fail("not a Gyrotube replay");
    long version = 0;
    if (!number(line.substr(magic.size()), INT_MAX, &version)) {
        return in.fail("not a Gyrotube replay: no version number");
    }
    if (version != REPLAY_VERSION && version != REPLAY_VERSION_ESCAPED) {
        return in.fail("replay version " + std::to_string(version) + " is not known; this game plays versions " +
                       std::to_string(REPLAY_VERSION) + " and " + std::to_string(REPLAY_VERSION_ESCAPED));
    }

    if (!in.next(&line)) return false;
    const std::size_t set = std::strlen(SET);
    // A "set " line with nothing after it is refused, so the path is never empty.
    if (line.compare(0, set, SET) != 0 || line.size() == set) return in.fail("expected \"set LEVELSET\"");
    // A version 1 path is taken byte for byte, backslashes included.
    if (version == REPLAY_VERSION) {
        replay->level_set = line.substr(set);
    } else if (!unescape(line.substr(set), &replay->level_set)) {
        return in.fail("the level set's path is not escaped right: a control character is written \"\\xHH\" "
                       "and a backslash \"\\\\\"");
    }
    // Only a version 1 path can reach here with a NUL, since unescape refuses raw and escaped
    // NULs.
    if (replay->level_set.find('\0') != std::string::npos) return in.fail("the level set's path holds a NUL byte");
    replay->set_line = in.line();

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
    // A level number of 0 is refused; a best time of 0 is allowed.
    if (w.size() != 6 || w[2] != "best" || w[4] != "map" || !number(w[1], INT_MAX, &number_value) ||
        number_value == 0 || !number(w[3], INT_MAX, &best) || !hex(w[5], 16, &map)) {
        return in.fail("expected \"level N best T map F\" (F: 16 hex digits)");
    }
    const int n = static_cast<int>(number_value);
    // A linear search through the levels read so far.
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
    // Compared with what is left under the limit: with 3,196,000 frame periods read, "01 100 9"
    // adds 900 where only 800 remain, and is refused.
    if (frames * count > REPLAY_MAX_FRAMES - replay->frames) {
        return in.fail("the replay is longer than a day of play");
    }
    replay->runs.push_back({static_cast<std::uint8_t>(flags), static_cast<int>(frames), static_cast<int>(count)});
    replay->frames += frames * count;
    return true;
}

// Refuses, with its kind, a file that is not a regular one.
bool regular(const struct stat& status, ReplayError* error) {
    if (S_ISREG(status.st_mode)) return true;
    const char* kind = S_ISDIR(status.st_mode)                               ? "a folder"
                       : S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode) ? "a device"
                       : S_ISFIFO(status.st_mode)                           ? "a FIFO"
                       : S_ISSOCK(status.st_mode)                           ? "a socket"
                                                                            : "a file of no known kind";
    *error = {0, std::string(kind) + ", not a replay file"};
    return false;
}

// Refuses a file longer than a replay may be.
bool small(off_t bytes, ReplayError* error) {
    if (bytes <= REPLAY_MAX_BYTES) return true;
    *error = {0, "longer than a replay may be (" + std::to_string(REPLAY_MAX_BYTES) + " bytes)"};
    return false;
}

// The file path names once every symlink on its end is followed: path itself
// when it is not a symlink or does not exist yet. False with errno set when a
// link cannot be read, the chain does not end, or the file is not a regular
// one.
bool follow_symlinks(std::string path, std::string* file) {
    // Up to MAX_SYMLINK_HOPS links are followed; one more link ends in ELOOP.
    for (int hop = 0; hop <= MAX_SYMLINK_HOPS; ++hop) {
        struct stat status;
        if (lstat(path.c_str(), &status) != 0) {
            // A missing file is a target to create, so its path is the answer.
            if (errno != ENOENT) return false;
            *file = path;
            return true;
        }
        if (!S_ISLNK(status.st_mode)) {
            if (!S_ISREG(status.st_mode)) {
                errno = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
                return false;
            }
            *file = path;
            return true;
        }
        char link[PATH_MAX];
        const ssize_t length = readlink(path.c_str(), link, sizeof link);
        if (length < 0) return false;
        // readlink does not end the text with a NUL, and a link that fills the whole buffer may
        // have been cut, so it is refused.
        if (static_cast<std::size_t>(length) == sizeof link) {
            errno = ENAMETOOLONG;
            return false;
        }
        const std::string to(link, static_cast<std::size_t>(length));
        // A relative link is relative to the folder that holds it.
        const std::size_t slash = path.rfind('/');
        // For example "saves/r" linking to "old/r" leads to "saves/old/r"; a link with no slash in
        // its own path is taken as it stands.
        path = to.compare(0, 1, "/") == 0 || slash == std::string::npos ? to : path.substr(0, slash + 1) + to;
    }
    errno = ELOOP;
    return false;
}

bool write_all(int file, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t put = write(file, text.data() + done, text.size() - done);
        // A write cut by a signal is tried again; a short write goes round for the rest.
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

}  // namespace

bool replay_append(Replay* replay, std::uint8_t flags, int frames) {
    // Measured against what is left, and checked before anything changes, so a refused update
    // leaves the replay as it was.
    if (frames < 1 || frames > REPLAY_MAX_FRAMES - replay->frames) return false;
    replay->frames += frames;
    if (!replay->runs.empty()) {
        ReplayRun& last = replay->runs.back();
        // Appending flags 01 with 1 frame three times in a row gives one run "01 1 3".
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
        // The first entry with that number; parse_level keeps numbers unique.
        if (level.number == number) return &level;
    }
    return nullptr;
}

std::string replay_write(const Replay& replay) {
    std::ostringstream out;
    bool plain = true;
    // One control byte anywhere makes the whole file version 2.
    for (const char c : replay.level_set) plain = plain && !control(c);
    out << MAGIC << ' ' << (plain ? REPLAY_VERSION : REPLAY_VERSION_ESCAPED) << '\n'
        << SET << (plain ? replay.level_set : escape(replay.level_set)) << '\n';
    if (replay.start == REPLAY_FROM_TITLE) {
        out << "start title\n";
    } else {
        out << "start level " << replay.start << '\n';
    }
    char text[64];
    for (const ReplayLevel& level : replay.levels) {
        // Sixteen lower-case hex digits, the form hex() accepts when it is read back.
        std::snprintf(text, sizeof text, "level %d best %d map %016llx\n", level.number, level.best_time,
                      static_cast<unsigned long long>(level.map));
        out << text;
    }
    for (const ReplayRun& run : replay.runs) {
        // Two lower-case hex digits, as parse_run expects.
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
        // Only the whole line "end" ends the replay; "end " or "end\r\r" are tried as run lines
        // and refused.
        if (line == END) break;
        const std::vector<std::string> w = words(line);
        if (w[0] == "level") {
            // Level lines must all come before the first run line.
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
    // The empty-path check comes before any system call sees the path.
    if (!*path) {
        *error = {0, "'' is not a replay file: the path is empty"};
        return false;
    }
    // A look before the open keeps devices closed (opening some has effects);
    // the look at the open file catches one swapped in between.
    struct stat status;
    // stat follows symlinks, so a link to a regular file passes.
    if (stat(path, &status) != 0) {
        *error = {0, std::strerror(errno)};
        return false;
    }
    if (!regular(status, error) || !small(status.st_size, error)) return false;
    // Not blocking: a FIFO swapped in after the look opens at once, and is
    // refused below.
    const int file = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file < 0) {
        *error = {0, std::strerror(errno)};
        return false;
    }
    // The open file's own status, the one that will be read.
    if (fstat(file, &status) != 0 || !regular(status, error) || !small(status.st_size, error)) {
        close(file);
        return false;
    }
    std::string text;
    // Reserves the size seen by fstat; the loop still reads until read returns 0.
    text.reserve(static_cast<std::size_t>(status.st_size));
    char chunk[READ_CHUNK];
    for (;;) {
        const ssize_t got = read(file, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            *error = {0, std::string("cannot be read: ") + std::strerror(errno)};
            close(file);
            return false;
        }
        if (got == 0) break;
        text.append(chunk, static_cast<std::size_t>(got));
        // A file that grows while it is read is held to the same limit.
        if (!small(static_cast<off_t>(text.size()), error)) {
            close(file);
            return false;
        }
    }
    close(file);
    return replay_parse(text, replay, error);
}

bool replay_save(const char* path, const Replay& replay) {
    const std::string text = replay_write(replay);
    // Refused before anything is touched on disk.
    if (text.size() > static_cast<std::size_t>(REPLAY_MAX_BYTES)) {
        errno = EFBIG;
        return false;
    }
    std::string target;
    // Writing beside the file the link leads to keeps the link itself in place.
    if (!follow_symlinks(path, &target)) return false;

    std::string temporary;
    int file = -1;
    for (int attempt = 0; attempt < TEMPORARY_NAME_TRIES && file < 0; ++attempt) {
        // The process id and the atomic serial keep names of different processes and threads
        // apart, e.g. "r.txt.1234-0.tmp".
        temporary = target + "." + std::to_string(getpid()) + "-" + std::to_string(temporary_serial++) + ".tmp";
        // O_EXCL makes the file new for this call; a name that exists gives EEXIST and the next
        // serial is tried.
        file = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, NEW_FILE_MODE);
        if (file < 0 && errno != EEXIST) return false;
    }
    if (file < 0) return false;  // errno is EEXIST

    bool written = write_all(file, text);
    // On disk before the rename: a crash then leaves the old replay or the new one.
    written = written && fsync(file) == 0;
    // The errno of a failed write or fsync, saved before close can change it.
    int failure = errno;
    // A close failure counts only when nothing failed before, so the first error is the one
    // returned.
    if (close(file) != 0 && written) {
        written = false;
        failure = errno;
    }
    if (written && std::rename(temporary.c_str(), target.c_str()) == 0) return true;
    if (written) failure = errno;
    // unlink may change errno, so the saved error is put back after it.
    unlink(temporary.c_str());
    errno = failure;
    return false;
}

bool replay_can_save(const char* path) {
    if (path[0] == '\0') {
        errno = ENOENT;
        return false;
    }
    std::string target;
    if (!follow_symlinks(path, &target)) return false;
    const std::size_t slash = target.rfind('/');
    // "replays/a.txt" gives "replays", "/a.txt" gives "/", and "a.txt" gives ".".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    struct stat status;
    if (stat(folder.c_str(), &status) != 0) return false;
    if (!S_ISDIR(status.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    // Write and search permission on the folder are both needed to create the temporary and rename
    // it there; access checks them for the real user id.
    return access(folder.c_str(), W_OK | X_OK) == 0;
}

std::uint64_t replay_map_fingerprint(const std::uint32_t* rings, int count) {
    std::uint64_t h = FNV_OFFSET;
    // Each value is mixed a byte at a time, lowest byte first.
    const auto mix = [&h](std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8) {
            h = (h ^ ((value >> shift) & 0xFF)) * FNV_PRIME;
        }
    };
    // The ring count goes in first, so maps of different lengths hash apart even when one's rings
    // begin the other's.
    mix(static_cast<std::uint32_t>(count));
    for (int i = 0; i < count; ++i) mix(rings[i]);
    return h;
}
