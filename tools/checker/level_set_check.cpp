#include "level_set_check.h"

#include "cache.h"
#include "game.h"

#include <SDL_image.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr int MAP_WIDTH = 32;          // tiles round the tube, pixels across a map
constexpr int FIELDS = 4;
constexpr int RECORD_BYTES = 8;        // big-endian time, three initials and a zero byte
constexpr int LONGEST_LINE = GAME_LINE_BUFFER - 2;  // characters before the line end

// What the game's loader stops on, by the line of its "Invalid level set".
std::string cut_fault(int game_line) {
    switch (game_line) {
    case 169: return "no \"|\" after the level name (a level line is Name|Author|map|texture)";
    case 177: return "no \"|\" after the author (a level line is Name|Author|map|texture)";
    case 185: return "no \"|\" after the map path (a level line is Name|Author|map|texture)";
    default: return "no line end after the texture path: the last level line needs one too";
    }
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Picture = std::unique_ptr<SDL_Surface, SurfaceFree>;

// Loads a picture as the game does: the path as the level set gives it,
// relative ones beside the executable.
Picture load_picture(const std::string& path) { return Picture(IMG_Load(data_path(path.c_str()))); }

void check_pictures(LevelEntry& level, std::vector<Problem>& problems) {
    const Picture map = load_picture(level.map_path);
    if (!map) {
        problems.push_back({level.line, "map " + quoted(level.map_path) + " cannot be loaded: " + IMG_GetError()});
    } else if (map->w != MAP_WIDTH) {
        problems.push_back({level.line, "map " + quoted(level.map_path) + " is " + std::to_string(map->w) +
                                            " pixels wide; a map must be exactly 32 (one pixel per tile)"});
    } else {
        level.map_loads = true;
    }
    const Picture texture = load_picture(level.texture_path);
    if (!texture) {
        problems.push_back(
            {level.line, "texture " + quoted(level.texture_path) + " cannot be loaded: " + IMG_GetError()});
    } else {
        level.texture_loads = true;
    }
}

// Reads the level lines as the game does: pieces of at most 241 characters
// and the line end, blank and indented lines skipped.
void read_levels(std::FILE* file, LevelSetCheck& check) {
    char piece[GAME_LINE_BUFFER];
    int line = 1;
    bool line_start = true;  // the piece begins a line of the file
    while (std::fgets(piece, sizeof piece, file)) {
        const bool ends_line = std::strchr(piece, '\n') != nullptr;
        const bool first_piece = line_start;
        const int piece_line = line;
        line_start = ends_line;
        if (ends_line) ++line;
        // The rest of an over-long line: already reported with its start.
        if (!first_piece || !game_is_level_line(piece)) continue;

        const bool has_return = std::strchr(piece, '\r') != nullptr;
        char* fields[FIELDS] = {};
        const int fault = game_cut_level_line(piece, fields);
        LevelEntry level = {piece_line, "", "", "", "", fault == 0, false, false};
        if (fault != 0) {
            const bool cut_short = !ends_line && !has_return && !std::feof(file);
            check.problems.push_back(
                {piece_line, cut_short ? "line longer than " + std::to_string(LONGEST_LINE) +
                                             " characters: the game reads it in pieces and rejects it"
                                       : cut_fault(fault)});
        } else {
            level.name = fields[0];
            level.author = fields[1];
            level.map_path = fields[2];
            level.texture_path = fields[3];
        }
        check.levels.push_back(level);
    }
}

std::string record_fault(const unsigned char* record) {
    const bool time_zero = record[0] == 0 && record[1] == 0 && record[2] == 0 && record[3] == 0;
    if (time_zero) return "its time is 0";
    if (record[4] == 0 || record[5] == 0 || record[6] == 0) return "its initials hold a zero byte";
    if (record[7] != 0) return "its initials do not end in a zero byte";
    return "";
}

// A record the game would ignore is damage, except an all-zero one: writing
// a later level's best time into a short file fills the records in between
// with zeros, and those levels simply have no best time yet.
void check_best_times(const char* level_set_path, LevelSetCheck& check) {
    char* best_path = game_best_times_path(level_set_path);
    if (!best_path) return;
    const std::string name = best_path;
    std::free(best_path);
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (!file) return;  // no best times yet: the game makes the file
    std::vector<unsigned char> bytes;
    for (int c; (c = std::fgetc(file)) != EOF;) bytes.push_back(static_cast<unsigned char>(c));
    std::fclose(file);

    const std::size_t levels = check.levels.size();
    const std::size_t records = bytes.size() / RECORD_BYTES;
    for (std::size_t i = 0; i < levels && i < records; ++i) {
        const unsigned char* record = &bytes[i * RECORD_BYTES];
        bool all_zero = true;
        for (int b = 0; b < RECORD_BYTES; ++b) all_zero = all_zero && record[b] == 0;
        const std::string fault = record_fault(record);
        if (all_zero || fault.empty()) continue;
        check.problems.push_back({check.levels[i].line, "best-times record " + std::to_string(i + 1) +
                                                            " in " + quoted(name) + " is damaged (" + fault +
                                                            "): the game ignores it"});
    }
    const std::size_t partial = bytes.size() % RECORD_BYTES;
    if (partial != 0 && records < levels) {
        check.problems.push_back({check.levels[records].line,
                                  "best-times record " + std::to_string(records + 1) + " in " + quoted(name) +
                                      " is cut short (" + std::to_string(partial) +
                                      " of 8 bytes): the game ignores it"});
    }
    if (records > levels || (records == levels && partial != 0)) {
        check.notes.push_back({0, quoted(name) + " holds records past the last level; the game ignores them"});
    }
}

}  // namespace

LevelSetCheck check_level_set(const char* path) {
    LevelSetCheck check = {false, {}, {}, {}};
    std::FILE* file = std::fopen(data_path(path), "rb");
    if (!file) {
        check.problems.push_back({0, std::string("cannot be opened: ") + std::strerror(errno)});
        return check;
    }
    check.opened = true;
    read_levels(file, check);
    std::fclose(file);
    if (check.levels.empty()) {
        check.problems.push_back({0, "no level line: every line is blank or starts with white space"});
        return check;
    }
    for (LevelEntry& level : check.levels) {
        if (level.complete) check_pictures(level, check.problems);
    }
    check_best_times(path, check);
    return check;
}
