/*
 * Checks a level set as the game would load it and gathers every problem instead of stopping at
 * the first. setcheck_level_set opens the file through data_path and reads its lines with the
 * game's reader into LevelEntry records. It then rewrites each complete level's picture paths
 * relative to the level set, loads every map and texture, and finally judges the best-times file
 * record by record. Problems the game halts on carry stops_game, while cosmetic oddities go to
 * notes. setcheck_report_stops prints only the halting problems, with author text escaped by
 * setcheck_printable.
 */
#include "setcheck.h"

#include "cache.h"
#include "levels.h"
#include "levelset.h"
#include "screens.h"
#include "picture.h"
#include "tunnel.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// What the game's loader stops on, in the author's words.
std::string line_fault(const LevelSetLine& line) {
    // Only reached for lines that are not complete; LEVELSET_SOUND marks a complete line, so its
    // empty text is never reported.
    switch (line.fault) {
    case LEVELSET_NO_NAME_END: return "no \"|\" after the level name (a level line is Name|Author|map|texture)";
    case LEVELSET_NO_AUTHOR_END: return "no \"|\" after the author (a level line is Name|Author|map|texture)";
    case LEVELSET_NO_MAP_END: return "no \"|\" after the map path (a level line is Name|Author|map|texture)";
    case LEVELSET_NO_LINE_END: return "no line end after the texture path: the last level line needs one too";
    case LEVELSET_TOO_LONG:
        return "line longer than " + std::to_string(LEVELSET_LONGEST_LINE) + " characters: the game rejects it";
    case LEVELSET_NUL_BYTE: return "a zero byte in the line: the game rejects it";
    case LEVELSET_SOUND: break;
    }
    return "";
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// Deleter for unique_ptr, so each loaded surface is freed on every path out of check_pictures.
struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Picture = std::unique_ptr<SDL_Surface, SurfaceFree>;

// Loads a picture as the game does: the path as the level set gives it,
// relative ones beside the executable, held to the same limits.
Picture load_picture(const std::string& path, PictureUse use, PictureResult* loaded) {
    return Picture(picture_load(data_path(path.c_str()), use, loaded));
}

// A width fault is tested before the null check so that the wrong width can be named. A map that
// builds is freed at once, because only whether it builds matters; map_loads and texture_loads are
// set only on success. The same PictureResult is reused for the texture load.
void check_pictures(LevelEntry& level, std::vector<Problem>& problems) {
    PictureResult loaded;
    const Picture picture = load_picture(level.map_path, PICTURE_MAP, &loaded);
    const std::string map = "map " + quoted(level.map_path);
    TunnelMapFault fault = TUNNEL_MAP_OK;
    if (loaded.fault == PICTURE_NOT_A_MAP) {
        problems.push_back({level.line, map + " is " + std::to_string(loaded.width) +
                                            " pixels wide; a map must be exactly 32 (one pixel per tile)", true});
    } else if (!picture) {
        problems.push_back({level.line, map + " cannot be loaded: " + loaded.reason, true});
    } else if (LevelMap* made = tunnel_make_level_map(picture.get(), &fault)) {
        std::free(made->rings);
        std::free(made);
        level.map_loads = true;
    } else if (fault == TUNNEL_MAP_NO_RINGS) {
        problems.push_back({level.line, map + " has no pixel rows; a map needs at least one ring", true});
    } else {
        problems.push_back({level.line, map + " cannot be loaded: out of memory", true});
    }
    const Picture texture = load_picture(level.texture_path, PICTURE_IMAGE, &loaded);
    if (!texture) {
        problems.push_back({level.line, "texture " + quoted(level.texture_path) + " cannot be loaded: " + loaded.reason, true});
    } else {
        level.texture_loads = true;
    }
}

// What the run-up screen cannot show as written: a name or author that
// runs over the record beside it, characters the font has no glyph for.
void note_what_does_not_fit(const LevelEntry& level, int number, std::vector<Problem>& notes) {
    // Each field holds a reference to the level's own string. The name's limit depends on the
    // level's number, while the author's limit is the same for every level.
    const struct {
        const char* what;
        const std::string& text;
        int longest;
        const char* over;
    } fields[] = {{"name", level.name, screens_longest_name(number), "the record's time"},
                  {"author", level.author, screens_longest_author(), "the record's initials"}};
    for (const auto& field : fields) {
        // Compares the length in bytes, so a multibyte character counts once for each of its
        // bytes.
        if (static_cast<int>(field.text.size()) > field.longest) {
            notes.push_back({level.line, std::string("the ") + field.what + " " + quoted(field.text) + " is " +
                                             std::to_string(field.text.size()) + " characters long; beyond " +
                                             std::to_string(field.longest) + " it runs over " + field.over +
                                             " on the run-up screen", false});
        }
        // At most one font note per field: the loop breaks at the first character without a glyph.
        for (const char c : field.text) {
            if (screens_font_has(c)) continue;
            notes.push_back({level.line, std::string("the ") + field.what + " " + quoted(field.text) +
                                             " holds characters the font lacks (printable ASCII only); they show "
                                             "as gaps", false});
            break;
        }
    }
}

// Reads the level lines with the game's own reader, every fault listed.
void read_levels(std::FILE* file, LevelSetCheck& check) {
    LevelSetReader reader = levelset_reader(file);
    LevelSetLine line;
    int got;
    // A positive result is a line, zero is the end, and a negative result is a read error whose
    // cause is left in errno.
    while ((got = levelset_next(&reader, &line)) > 0) {
        // Incomplete lines are still pushed, so every line, good or bad, takes a level number in
        // playing order.
        LevelEntry level = {line.line, "", "", "", "", line.fault == LEVELSET_SOUND, false, false};
        if (level.complete) {
            level.name = line.fields[0];
            level.author = line.fields[1];
            level.map_path = line.fields[2];
            level.texture_path = line.fields[3];
            note_what_does_not_fit(level, static_cast<int>(check.levels.size()) + 1, check.notes);
        } else {
            check.problems.push_back({line.line, line_fault(line), true});
        }
        check.levels.push_back(level);
    }
    if (got < 0) check.problems.push_back({0, std::string("cannot be read: ") + std::strerror(errno), true});
}

std::string record_fault(LevelSetRecord judged) {
    switch (judged) {
    case LEVELSET_RECORD_ZERO_TIME: return "its time is 0";
    case LEVELSET_RECORD_ZERO_INITIAL: return "its initials hold a zero byte";
    case LEVELSET_RECORD_NO_TERMINATOR: return "its initials do not end in a zero byte";
    case LEVELSET_RECORD_ACCEPTED:
    case LEVELSET_RECORD_EMPTY: break;
    }
    return "";
}

// A record the game would ignore is damage, except an all-zero one: writing
// a later level's best time into a short file fills the records in between
// with zeros, and those levels simply have no best time yet.
void check_best_times(const char* level_set_path, LevelSetCheck& check) {
    // Without a best-times path there is nothing to check, and the check is silently skipped.
    char* best_path = levels_best_times_file(level_set_path, false);
    if (!best_path) return;
    const std::string name = best_path;
    std::free(best_path);
    std::FILE* file = nullptr;
    const LevelSetOpen opened = levelset_open(name.c_str(), "rb", &file);
    if (opened == LEVELSET_NOT_REGULAR) {
        check.problems.push_back(
            {0, "best-times file " + quoted(name) + " is not a regular file: the game neither reads nor writes it", false});
        return;
    }
    // A missing file is not a problem, because the game creates it when the first record is set.
    if (!file) return;  // no best times yet: the game makes the file
    // Only the records of the levels matter, and one more shows that there
    // are records past the last level.
    const std::size_t levels = check.levels.size();
    // Reads at most one record beyond the last level. For example, with 3 levels and 8-byte
    // records the buffer is 32 bytes: a 20-byte file gives 2 records with 4 bytes left over, which
    // reports record 3 as cut short.
    std::vector<unsigned char> bytes((levels + 1) * LEVELSET_RECORD_BYTES);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);

    const std::size_t records = bytes.size() / LEVELSET_RECORD_BYTES;
    for (std::size_t i = 0; i < levels && i < records; ++i) {
        std::uint32_t time = 0;
        // record_fault returns empty for accepted and all-zero records, so zero-filled gaps are
        // not reported.
        const std::string fault = record_fault(levelset_judge_record(&bytes[i * LEVELSET_RECORD_BYTES], &time));
        if (fault.empty()) continue;
        check.problems.push_back({check.levels[i].line, "best-times record " + std::to_string(i + 1) +
                                                            " in " + quoted(name) + " is damaged (" + fault +
                                                            "): the game ignores it", false});
    }
    const std::size_t partial = bytes.size() % LEVELSET_RECORD_BYTES;
    // A partial record matters only when it falls on a level. At or past the last level it is
    // covered by the note below, as with a 27-byte file for 3 levels, which gives 3 records and 3
    // spare bytes.
    if (partial != 0 && records < levels) {
        check.problems.push_back({check.levels[records].line,
                                  "best-times record " + std::to_string(records + 1) + " in " + quoted(name) +
                                      " is cut short (" + std::to_string(partial) +
                                      " of 8 bytes): the game ignores it", false});
    }
    // Since the buffer caps the read at levels + 1 records, records > levels means exactly one
    // full extra record was read.
    if (records > levels || (records == levels && partial != 0)) {
        check.notes.push_back({0, quoted(name) + " holds records past the last level; the game ignores them", false});
    }
}

}  // namespace

LevelSetCheck setcheck_level_set(const char* path) {
    // opened stays false, with levels empty, whenever the file cannot be opened.
    LevelSetCheck check = {false, {}, {}, {}};
    std::FILE* file = nullptr;
    switch (levelset_open(data_path(path), "rb", &file)) {
    case LEVELSET_OPENED: break;
    case LEVELSET_NOT_REGULAR: check.problems.push_back({0, "not a regular file", true}); return check;
    case LEVELSET_OPEN_FAILED:
        check.problems.push_back({0, std::string("cannot be opened: ") + std::strerror(errno), true});
        return check;
    }
    check.opened = true;
    read_levels(file, check);
    std::fclose(file);
    for (LevelEntry& level : check.levels) {
        if (!level.complete) continue;
        // Paths are rewritten only after reading, so the picture loads see them resolved from the
        // level set's location; incomplete entries keep their empty paths.
        level.map_path = levels_picture_path(path, level.map_path.c_str());
        level.texture_path = levels_picture_path(path, level.texture_path.c_str());
    }
    // Returns before the picture and best-times checks, which would have no level to attach a
    // problem to.
    if (check.levels.empty()) {
        check.problems.push_back({0, "no level line: every line is blank or starts with white space", true});
        return check;
    }
    for (LevelEntry& level : check.levels) {
        if (level.complete) check_pictures(level, check.problems);
    }
    check_best_times(path, check);
    return check;
}

std::string setcheck_printable(const std::string& text) {
    std::string shown;
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // Control characters and DEL become \xNN, so a tab shows as \x09, while bytes 0x80 and
        // above pass unchanged. The 8-byte buffer holds the four characters plus the terminator.
        if (c < 0x20 || c == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            shown += escape;
        } else {
            shown += ch;
        }
    }
    return shown;
}

int setcheck_report_stops(std::FILE* out, const std::string& shown_set, const LevelSetCheck& check) {
    int stops = 0;
    for (const Problem& p : check.problems) {
        if (!p.stops_game) continue;
        ++stops;
        if (p.line > 0) {
            std::fprintf(out, "%s:%d: error: %s\n", shown_set.c_str(), p.line, setcheck_printable(p.text).c_str());
        } else {
            std::fprintf(out, "%s: error: %s\n", shown_set.c_str(), setcheck_printable(p.text).c_str());
        }
    }
    return stops;
}
