#include "levels.h"

#include "cache.h"
#include "fatal.h"
#include "levelset.h"
#include "platform.h"
#include "video.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <error.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>
#include <vector>

LevelSet levels_set;
FILE* levels_best_file;

namespace {

constexpr int FIELDS = LEVELSET_FIELDS;
static_assert(sizeof FATAL_LEVEL_SET_FIELD_MEMORY / sizeof FATAL_LEVEL_SET_FIELD_MEMORY[0] == FIELDS,
              "a fatal site for each field's copy");
constexpr std::size_t FIRST_LEVEL_CAPACITY = 16;  // levels; the array doubles from here
constexpr char* Level::*FIELD_MEMBER[FIELDS] = {&Level::name, &Level::author, &Level::map_path,
                                                &Level::texture_path};

constexpr const char* BEST_TIMES_EXTENSION = ".hi";
constexpr int RECORD_TIME_BYTES = 4;       // big-endian centiseconds
constexpr int RECORD_INITIALS_BYTES = 4;   // three characters and a zero byte
constexpr int RECORD_BYTES = LEVELSET_RECORD_BYTES;
static_assert(LEVELSET_INITIALS == RIDE_INITIALS, "a record holds the ride's initials");

// Not a system error: no errno text, whatever an earlier call left there.
[[noreturn]] void invalid_level_set(int line) {
    fatal({FATAL_LEVEL_SET_SOURCE, line, FATAL_STATUS}, 0, "Invalid level set");
}

// Reads every level line into the set, one pass, and returns how many; stops
// the game at the first faulty line, after the fields before its missing
// separator were copied (a failed copy is reported first).
int read_levels(FILE* file) {
    LevelSetReader reader = levelset_reader(file);
    LevelSetLine line;
    std::size_t capacity = 0;
    int got;
    while ((got = levelset_next(&reader, &line)) > 0) {
        if (static_cast<std::size_t>(levels_set.count) == capacity) {
            const std::size_t more = capacity == 0 ? FIRST_LEVEL_CAPACITY : 2 * capacity;
            if (more > static_cast<std::size_t>(INT_MAX)) fatal_out_of_memory(FATAL_LEVEL_SET_MEMORY);
            void* grown = std::realloc(levels_set.levels, more * sizeof(Level));
            if (!grown) fatal_out_of_memory(FATAL_LEVEL_SET_MEMORY);
            levels_set.levels = static_cast<Level*>(grown);
            std::memset(levels_set.levels + capacity, 0, (more - capacity) * sizeof(Level));
            capacity = more;
        }
        Level& level = levels_set.levels[levels_set.count++];
        for (int i = 0; i < FIELDS; ++i) {
            if (i == line.missing_field) invalid_level_set(levelset_game_line(line));
            char* copy = cache_strdup(line.fields[i]);
            if (!copy) fatal_out_of_memory(FATAL_LEVEL_SET_FIELD_MEMORY[i]);
            level.*FIELD_MEMBER[i] = copy;
        }
        level.best_time = RIDE_DEFAULT_BEST_TIME;
        std::memcpy(level.best_initials, RIDE_DEFAULT_INITIALS, sizeof level.best_initials);
    }
    if (got < 0) fatal(FATAL_LEVEL_SET_OPEN, errno, "fread");
    return levels_set.count;
}

// Opens the best-times file for update, making it when it is missing. One
// that cannot be written is still read: its records show, new ones are kept
// in memory only.
void open_best_times(const char* level_set_path) {
    char* path = levels_best_times_file(level_set_path, true);
    if (!path) fatal_out_of_memory(FATAL_BEST_TIMES_PATH_MEMORY);
    std::printf("Using high score file: %s\n", path);
    // Said once, where a player started from a menu sees it too.
    static bool homeless_told = false;
    if (!homeless_told) {
        const std::string warning = levels_best_times_warning(level_set_path);
        if (!warning.empty()) std::fprintf(stderr, "gyrotube: warning: %s\n", warning.c_str());
        homeless_told = !warning.empty();
    }
    const std::string shown_path = path;
    LevelSetOpen opened = levelset_open(path, "rb+", &levels_best_file);
    if (opened == LEVELSET_OPEN_FAILED) opened = levelset_open(path, "wb+", &levels_best_file);
    if (levels_best_file) {
        levels_read_best_times(levels_best_file);
        std::rewind(levels_best_file);
    } else if (opened == LEVELSET_NOT_REGULAR) {
        std::printf("Not a regular file: %s\n", path);
    } else if (FILE* read_only; levelset_open(path, "rb", &read_only) == LEVELSET_OPENED) {
        levels_read_best_times(read_only);
        std::fclose(read_only);
    }
    std::free(path);
    if (!levels_best_file) {
        std::puts("Best times will not be saved!");
        // Where a player started from a menu sees it too.
        std::fprintf(stderr, "gyrotube: warning: best times will not be saved (%s)\n", shown_path.c_str());
    }
}

void close_best_times() {
    if (!levels_best_file) return;
    std::fclose(levels_best_file);
    levels_best_file = nullptr;
}

}  // namespace

void levels_read_best_times(FILE* file) {
    for (int number = 1; number <= levels_set.count; ++number) {
        std::printf("level: %d\n", number);
        unsigned char record[LEVELSET_RECORD_BYTES];
        if (std::fread(record, 1, sizeof record, file) != sizeof record) break;
        std::uint32_t t = 0;
        if (levelset_judge_record(record, &t) != LEVELSET_RECORD_ACCEPTED) continue;
        Level& level = levels_set.levels[number - 1];
        level.best_time = static_cast<int>(t);
        std::memcpy(level.best_initials, record + RECORD_TIME_BYTES, RIDE_INITIALS);
    }
}

char* levels_best_times_path(const char* level_set_path) {
    const std::size_t length = std::strlen(level_set_path);
    const std::size_t extension = std::strlen(BEST_TIMES_EXTENSION);
    char* path = static_cast<char*>(std::calloc(length + extension + 1, 1));
    if (!path) return nullptr;
    std::memcpy(path, level_set_path, length);
    std::memcpy(path + length, BEST_TIMES_EXTENSION, extension);
    // Only a dot in the file name itself starts an extension: a dotted folder
    // ("lv.d/set") keeps its name, and a name's leading dot (".set", a hidden
    // file) is not an extension. A level set already named ".hi" keeps it and
    // gets another: its best times must never overwrite the set itself.
    const char* slash = std::strrchr(level_set_path, '/');
    const std::size_t name_start = slash ? static_cast<std::size_t>(slash - level_set_path) + 1 : 0;
    for (std::size_t i = length; i > name_start + 1;) {
        --i;
        if (path[i] == '.') {
            if (std::strcmp(level_set_path + i, BEST_TIMES_EXTENSION) != 0) {
                std::memcpy(path + i, BEST_TIMES_EXTENSION, extension + 1);
            }
            break;
        }
    }
    return path;
}

namespace {

// A path without "." or empty parts and with each ".." taken back (a ".."
// above the start stays); lexical, as the file may not exist yet.
std::string tidy(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (at <= path.size()) {
        const std::size_t slash = std::min(path.find('/', at), path.size());
        const std::string part = path.substr(at, slash - at);
        if (part == "..") {
            if (!parts.empty() && parts.back() != "..") {
                parts.pop_back();
            } else if (path[0] != '/') {
                parts.push_back(part);
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = slash + 1;
    }
    std::string tidied = path[0] == '/' ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) tidied += (i ? "/" : "") + parts[i];
    return tidied;
}

// The one name of a level set given relative to the game's folder: its path
// within that folder, tidied (so "levels/x.txt", "./levels//x.txt" and
// "data/../levels/x.txt" are one set with one records file); or, for a set
// outside the game's folder, its absolute path.
std::string set_name(const char* level_set_path) {
    std::string base = data_path("");
    const std::string tidied = tidy(level_set_path);
    if (tidied.compare(0, 3, "../") != 0 && tidied != "..") return tidied;
    return tidy(base + tidied);
}

}  // namespace

std::string levels_picture_path(const char* level_set_path, const char* picture) {
    if (picture[0] == '/') return picture;
    const std::string set = level_set_path[0] == '/' ? tidy(level_set_path) : set_name(level_set_path);
    std::string game = data_path("");
    // A set within the game's folder finds its pictures there, as ever.
    if (set[0] != '/' || set.compare(0, game.size(), game) == 0) return picture;
    const std::string beside = set.substr(0, set.rfind('/') + 1) + picture;
    struct stat status;
    return stat(beside.c_str(), &status) == 0 ? beside : picture;
}

char* levels_best_times_file(const char* level_set_path, bool make_folders) {
    if (level_set_path[0] == '/') return levels_best_times_path(level_set_path);
    const std::string set = set_name(level_set_path);
    char* name = levels_best_times_path(set.c_str());
    if (!name || set[0] == '/') return name;
    char* own = platform_player_file(name, make_folders);
    if (!own) return name;
    std::free(name);
    return own;
}

std::string levels_best_times_warning(const char* level_set_path) {
    const char* missing = platform_player_folder_missing();
    if (!missing) return "";
    char* path = levels_best_times_file(level_set_path, false);
    if (!path) return "";
    std::string where = path;
    std::free(path);
    if (where[0] == '/') return "";  // beside a set named by its absolute path, as ever
    if (char* here = getcwd(nullptr, 0)) {
        const std::string folder = here;
        std::free(here);
        where = folder + (folder.back() == '/' ? "" : "/") + where;
    }
    return std::string("no home folder (") + missing + "): best times are kept in " + where;
}

void levels_load(const char* path, bool best_times) {
    if (levels_set.levels) levels_free();
    std::printf("Loading level set: %s\n", path);
    FILE* file = nullptr;
    switch (levelset_open(data_path(path), "rb", &file)) {
    case LEVELSET_OPENED: break;
    case LEVELSET_NOT_REGULAR: fatal(FATAL_LEVEL_SET_OPEN, 0, "fopen: not a regular file");
    case LEVELSET_OPEN_FAILED: fatal(FATAL_LEVEL_SET_OPEN, errno, "fopen");
    }
    read_levels(file);
    std::fclose(file);
    if (levels_set.count == 0) fatal(FATAL_LEVEL_SET_EMPTY, 0, "Invalid level set");
    for (int i = 0; i < levels_set.count; ++i) {
        for (char* Level::*field : {&Level::map_path, &Level::texture_path}) {
            char*& named = levels_set.levels[i].*field;
            const std::string found = levels_picture_path(path, named);
            if (found == named) continue;
            char* copy = cache_strdup(found.c_str());
            if (!copy) fatal_out_of_memory(FATAL_LEVEL_SET_MEMORY);
            std::free(named);
            named = copy;
        }
    }

    close_best_times();
    if (best_times) open_best_times(path);
}

void levels_free() {
    close_best_times();
    std::puts("Free level set.");
    for (int i = 0; i < levels_set.count; ++i) {
        for (char* Level::*field : FIELD_MEMBER) std::free(levels_set.levels[i].*field);
    }
    std::free(levels_set.levels);
    levels_set = LevelSet{};
}

void levels_load_pictures(int level) {
    Level& l = levels_set.levels[level];
    l.map = tunnel_load_level_map(l.map_path);
    l.texture = video_load_texture(l.texture_path);
}

namespace {

// Another game on the same level set may write the same file: the record
// is read and written whole under an exclusive lock of the file.
class RecordsLock {
public:
    explicit RecordsLock(FILE* file) : fd_(file ? fileno(file) : -1) {
        if (fd_ >= 0) flock(fd_, LOCK_EX);
    }
    ~RecordsLock() {
        if (fd_ >= 0) flock(fd_, LOCK_UN);
    }
    RecordsLock(const RecordsLock&) = delete;
    RecordsLock& operator=(const RecordsLock&) = delete;

private:
    int fd_;
};

// The record the file holds for level now, if it holds one the game accepts.
bool file_record(int level, std::uint32_t* time, char initials[RIDE_INITIALS]) {
    unsigned char record[RECORD_BYTES];
    std::fflush(levels_best_file);
    if (std::fseek(levels_best_file, static_cast<long>(level) * RECORD_BYTES, SEEK_SET) != 0 ||
        std::fread(record, 1, sizeof record, levels_best_file) != sizeof record ||
        levelset_judge_record(record, time) != LEVELSET_RECORD_ACCEPTED) {
        return false;
    }
    std::memcpy(initials, record + RECORD_TIME_BYTES, RIDE_INITIALS);
    return true;
}

}  // namespace

bool levels_keep_record(int level, int time, const char initials[RIDE_INITIALS]) {
    Level& l = levels_set.levels[level];
    const RecordsLock lock(levels_best_file);
    if (levels_best_file) {
        std::uint32_t held = 0;
        char held_initials[RIDE_INITIALS];
        if (file_record(level, &held, held_initials) &&
            static_cast<std::uint32_t>(time) >= held) {
            // Another game got there first with a time as good or better.
            l.best_time = static_cast<int>(held);
            std::memcpy(l.best_initials, held_initials, RIDE_INITIALS);
            return false;
        }
    }
    l.best_time = time;
    std::memcpy(l.best_initials, initials, RIDE_INITIALS);
    if (!levels_best_file) return true;
    const unsigned char bytes[RECORD_TIME_BYTES] = {
        static_cast<unsigned char>(static_cast<std::uint32_t>(time) >> 24),
        static_cast<unsigned char>(static_cast<std::uint32_t>(time) >> 16),
        static_cast<unsigned char>(static_cast<std::uint32_t>(time) >> 8), static_cast<unsigned char>(time)};
    const char record_initials[RECORD_INITIALS_BYTES] = {initials[0], initials[1], initials[2], '\0'};
    // A record that cannot be written still lives in memory for this run.
    const bool saved =
        std::fseek(levels_best_file, static_cast<long>(level) * RECORD_BYTES, SEEK_SET) == 0 &&
        std::fwrite(bytes, 1, sizeof bytes, levels_best_file) == sizeof bytes &&
        std::fwrite(record_initials, 1, sizeof record_initials, levels_best_file) == sizeof record_initials &&
        std::fflush(levels_best_file) == 0;
    if (!saved) std::fprintf(stderr, "Best time not saved: %s\n", std::strerror(errno));
    return true;
}

bool levels_while_record_is(int level, int time, const char initials[RIDE_INITIALS], void (*keep)()) {
    const RecordsLock lock(levels_best_file);
    if (levels_best_file) {
        std::uint32_t held = 0;
        char held_initials[RIDE_INITIALS];
        if (!file_record(level, &held, held_initials) || held != static_cast<std::uint32_t>(time) ||
            std::memcmp(held_initials, initials, RIDE_INITIALS) != 0) {
            return false;
        }
    }
    keep();
    return true;
}
