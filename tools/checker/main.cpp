// gyrotube-check: checks a level set for level authors and searches every
// level for a way to the finish with the game's own rules.

#include "levels.h"
#include "setcheck.h"
#include "replay.h"
#include "route_draw.h"
#include "route_search.h"
#include "tunnel.h"
#include "version.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Also used by the best-runs folder test, which runs before set takes this default when no level
// set was given.
constexpr const char* DEFAULT_LEVEL_SET = "levels/default.txt";
// The exit statuses: 0 only when no error was counted and the report was written, 1 for any
// problem or an unwritable report, 2 for bad arguments or an unusable folder.
constexpr int EXIT_SOUND = 0;
constexpr int EXIT_PROBLEMS = 1;
constexpr int EXIT_USAGE = 2;

// Printed before HELP for --help, and after the message of each usage error on stderr.
constexpr const char* USAGE = "Usage: gyrotube-check [--quiet] [--draw DIR] [--replays DIR] [--] [LEVELSET]\n";

constexpr const char* HELP =
    "Checks a Gyrotube level set the way the game reads it, and rides every level\n"
    "with the game's own rules to find whether it can be finished.\n"
    "\n"
    "LEVELSET is found as the game finds it: a relative path in the game's data\n"
    "folder (default \"levels/default.txt\"), an absolute one as it stands; its\n"
    "best-times file is read where the game keeps it: beneath\n"
    "$XDG_DATA_HOME/gyrotube (~/.local/share/gyrotube) for a relative level set,\n"
    "beside the level set for an absolute one.\n"
    "\n"
    "Reports every problem at once, each with its level set line number:\n"
    "  a level line without its three \"|\" or without a line end, or too long;\n"
    "  a map picture that cannot be loaded or is not exactly 32 pixels wide;\n"
    "  a texture picture that cannot be loaded;\n"
    "  a best-times record the game would ignore (an all-zero record is a level\n"
    "  with no best time yet, not damage).\n"
    "Then, for each level, a search over the controls (throttle, steering, jump)\n"
    "run update by update from the level start prints the best race time found, as\n"
    "the race clock shows it, or the furthest ring any path reached.\n"
    "\n"
    "Each finished level also gets a difficulty: a second search starts keeping\n"
    "only 4 states from one update to the next and, wherever it finds no way on,\n"
    "goes back a few seconds and tries again one step wider (4, 6, 8, 11, 16, 23,\n"
    "32, 45, 64, 91, 128, 181, 256, 362, 512, 724, 1000, 1448, 2048, 2896, 4000\n"
    "states) until it is past, then narrows to 4 again. The widest it needed gives\n"
    "the figure, twice the base-2 logarithm of that width: 4 when full throttle\n"
    "gets through, 20 for 1000 states, 24 for 4000; the ring where it needed that\n"
    "is printed too. Tighter jumps, narrower floor and stretches that need the\n"
    "right speed all need a wider search. The figure is the same on every run.\n"
    "\n"
    "Options:\n"
    "  --quiet          print errors only\n"
    "  --draw DIR       write a picture of each ridden level to DIR (which must\n"
    "                   exist), named levelNN.png by its number: the map unrolled,\n"
    "                   columns across and rings up (8 by 2 pixels a tile, ring 0\n"
    "                   at the bottom), with the best ride over it, green on the\n"
    "                   floor, blue in the air, orange where it throws sparks, and\n"
    "                   a red line across the ring where the furthest ride ended\n"
    "                   when none finishes\n"
    "  --replays DIR    write the fastest ride found for each level that can be\n"
    "                   finished as a replay DIR/SET-N.replay (SET: the level set's\n"
    "                   file name without its extension; N: the level number),\n"
    "                   for \"gyrotube --play\"\n"
    "  --help           print this text\n"
    "  --version        print the version\n"
    "An option's folder may also follow \"=\" (--draw=DIR); each option is given\n"
    "once; \"--\" ends the options. The folders of --draw and --replays must\n"
    "exist and be writable before any level is ridden.\n"
    "\n"
    "Exit status: 0 when every level is sound and can be finished, 1 otherwise,\n"
    "2 for a usage error or a folder that cannot be written.\n";

// Problems, level results, notes and the summary all go here; only usage errors, folder errors and
// the best-times warning go to stderr.
std::FILE* const out = stdout;  // the report

// The time is split as minutes, seconds and hundredths, each below minutes padded to two digits:
// 12345 centiseconds gives 123 seconds, so "2:03.45". Minutes are not capped, so 6000 seconds
// shows as "100:00.00".
std::string race_clock(int centiseconds) {
    const int seconds = centiseconds / 100;
    char text[32];
    std::snprintf(text, sizeof text, "%d:%.2d.%.2d", seconds / 60, seconds % 60, centiseconds % 100);
    return text;
}

// The replay of a route: from the level's run-up, one frame period per
// update. The search rides with no record to beat; the replay carries the
// default record (99:59.99), which every route beats as well, so that a
// player watching it sees the time a level has before anyone finished it.
bool write_replay(const char* dir, const char* set, int number, const RouteResult& route) {
    // The replay holds one level, started at that level, and one update per recorded control.
    Replay replay;
    replay.level_set = set;
    replay.start = number;
    replay.levels.push_back({number, RIDE_DEFAULT_BEST_TIME, route.map_fingerprint, 0});
    for (const ControlFlags flags : route.controls) replay_append(&replay, flags, 1);

    // The file name stem is the set's last path part without its extension: "levels/default.txt"
    // gives "default". With no slash, npos + 1 wraps to 0 and nothing is erased. A name whose only
    // dot leads it, such as ".set", is kept whole.
    std::string stem = set;
    stem.erase(0, stem.find_last_of('/') + 1);
    const std::size_t dot = stem.find_last_of('.');
    if (dot != std::string::npos && dot > 0) stem.erase(dot);
    const std::string path = std::string(dir) + "/" + stem + "-" + std::to_string(number) + ".replay";
    if (replay_save(path.c_str(), replay)) return true;
    // The failure goes into the report beside the level results, and the caller counts it as one
    // error.
    std::fprintf(out, "%s: error: cannot write %s: %s\n", setcheck_printable(set).c_str(), setcheck_printable(path).c_str(),
                 std::strerror(errno));
    return false;
}

void print_error(const char* set, int line, const std::string& text) {
    const std::string where = setcheck_printable(set);
    if (line > 0) {
        std::fprintf(out, "%s:%d: error: %s\n", where.c_str(), line, setcheck_printable(text).c_str());
    } else {
        std::fprintf(out, "%s: error: %s\n", where.c_str(), setcheck_printable(text).c_str());
    }
}

// A usage error, worded as the game words its own.
int usage_error(const char* reason, const char* word) {
    // Always returns 2, so each caller can return its result from main directly.
    std::fprintf(stderr, "gyrotube-check: %s '%s'\n%sTry 'gyrotube-check --help' for more information.\n", reason,
                 word, USAGE);
    return EXIT_USAGE;
}

// A folder the checker writes into: it must exist and take new files, known
// before a search that may run for minutes.
bool writable_folder(const char* option, const char* folder) {
    // The checks run in order and the first failure names the problem: stat fails (the folder is
    // missing or unreachable), the path is not a directory, or access refuses. Both W_OK and X_OK
    // are tested because creating a file in a directory needs both.
    struct stat status;
    const char* problem = nullptr;
    if (stat(folder, &status) != 0) {
        problem = std::strerror(errno);
    } else if (!S_ISDIR(status.st_mode)) {
        problem = "not a folder";
    } else if (access(folder, W_OK | X_OK) != 0) {
        problem = std::strerror(errno);
    }
    if (!problem) return true;
    std::fprintf(stderr, "gyrotube-check: %s %s: %s\n", option, setcheck_printable(folder).c_str(), problem);
    return false;
}

// Whether folder is where the game keeps the best runs of the level set at
// set_path (beside its best-times file), which the routes' names would
// overwrite.
bool holds_best_runs(const char* folder, const char* set_path) {
    // The records folder is the best-times path up to and including its last slash, or "." when it
    // has none. realpath resolves both sides, so different spellings or symbolic links to the same
    // directory compare equal. If either side cannot be resolved, the answer is no. Both strings
    // are allocated and freed here.
    char* best_times = levels_best_times_file(set_path, false);
    if (!best_times) return false;
    std::string records = best_times;
    std::free(best_times);
    const std::size_t slash = records.rfind('/');
    records = slash == std::string::npos ? "." : records.substr(0, slash + 1);
    char* a = realpath(folder, nullptr);
    char* b = realpath(records.c_str(), nullptr);
    const bool same = a && b && std::strcmp(a, b) == 0;
    std::free(a);
    std::free(b);
    return same;
}

}  // namespace

int main(int argc, char** argv) {
    // Each level's line goes out as it is found, even into a pipe or a file.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    bool quiet = false;
    const char* set = nullptr;
    const char* replays = nullptr;
    const char* draw_dir = nullptr;
    bool options_ended = false;
    // A word not starting with '-', a lone "-", or any word after "--" is the level set. A second
    // such word is a usage error.
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (options_ended || arg[0] != '-' || arg[1] == '\0') {
            if (set) return usage_error("one level set at a time; also given", arg);
            set = arg;
            continue;
        }
        if (std::strcmp(arg, "--") == 0) {
            options_ended = true;
            continue;
        }
        // "--draw=out" splits at its first '=' into the name "--draw" and the value "out".
        // "--quiet=" gives an empty but present value, which is rejected below.
        const char* equals = std::strchr(arg, '=');
        const std::string name = equals ? std::string(arg, static_cast<std::size_t>(equals - arg)) : arg;
        const char* value = equals ? equals + 1 : nullptr;
        // These three take no value. --help and --version return at once, so later arguments are
        // never examined.
        if (name == "--help" || name == "--version" || name == "--quiet") {
            if (value) return usage_error("no argument allowed in", arg);
            if (name == "--help") {
                std::fputs(USAGE, stdout);
                std::fputs(HELP, stdout);
                return EXIT_SOUND;
            }
            if (name == "--version") {
                std::printf("gyrotube-check %s\n", GYROTUBE_VERSION);
                return EXIT_SOUND;
            }
            if (quiet) return usage_error("an option given twice:", arg);
            quiet = true;
        } else if (name == "--replays" || name == "--draw") {
            // Points at whichever folder the option sets, so one branch handles both options and
            // the twice-given check.
            const char** folder = name == "--draw" ? &draw_dir : &replays;
            if (*folder) return usage_error("an option given twice:", arg);
            if (!value) {
                // The next word is taken as the folder even if it starts with '-': "--draw
                // --quiet" makes "--quiet" the folder.
                if (i + 1 >= argc) return usage_error("missing argument to", arg);
                value = argv[++i];
            }
            // Catches both "--draw=" and an empty next argument.
            if (value[0] == '\0') return usage_error("an empty folder given to", name.c_str());
            *folder = value;
        } else {
            return usage_error("unknown option", arg);
        }
    }
    // Checked before any ride, so an unusable folder does not surface only after a search of
    // minutes.
    if ((draw_dir && !writable_folder("--draw", draw_dir)) || (replays && !writable_folder("--replays", replays))) {
        return EXIT_USAGE;
    }
    // Replays are named SET-N.replay, so writing them into the game's best-runs folder would
    // replace the player's own runs.
    if (replays && holds_best_runs(replays, set ? set : DEFAULT_LEVEL_SET)) {
        std::fprintf(stderr,
                     "gyrotube-check: --replays %s: the game keeps the player's own best runs of this level set "
                     "there, under the same names; choose another folder\n",
                     setcheck_printable(replays).c_str());
        return EXIT_USAGE;
    }
    if (!set) set = DEFAULT_LEVEL_SET;
    const std::string shown_set = setcheck_printable(set);
    // The records judged are the game's: where they are without a home.
    const std::string homeless = levels_best_times_warning(set);
    if (!homeless.empty()) std::fprintf(stderr, "gyrotube-check: warning: %s\n", setcheck_printable(homeless).c_str());

    const LevelSetCheck check = setcheck_level_set(set);
    int errors = 0;
    for (const Problem& p : check.problems) {
        if (p.line == 0) {
            print_error(set, 0, p.text);
            ++errors;
        }
    }

    for (std::size_t i = 0; i < check.levels.size(); ++i) {
        const LevelEntry& level = check.levels[i];
        for (const Problem& p : check.problems) {
            if (p.line != level.line) continue;
            print_error(set, p.line, p.text);
            ++errors;
        }
        // Levels whose line was incomplete never had their pictures loaded, so map_loads stays
        // false and they are not ridden. Their problems were already printed above.
        if (!level.map_loads) continue;
        // The ride does not depend on the wall: a level whose texture cannot
        // be loaded is ridden all the same.
        const RouteResult route = route_check(level.map_path.c_str());
        const std::string title = "level " + std::to_string(i + 1) + " \"" + setcheck_printable(level.name) + "\"";
        if (draw_dir) {
            char name[32];
            // The level number is zero-padded to two digits: level 3 gives "/level03.png" and
            // level 100 gives "/level100.png".
            std::snprintf(name, sizeof name, "/level%02zu.png", i + 1);
            // An empty string means the picture was written; any other text is the reason, counted
            // as an error.
            const std::string problem = route_draw(level.map_path.c_str(), route, draw_dir + std::string(name));
            if (!problem.empty()) {
                print_error(set, level.line, title + " not drawn: " + problem);
                ++errors;
            }
        }
        // Only the report lines depend on --quiet; replays are written either way.
        if (route.finished) {
            if (!quiet) {
                std::fprintf(out, "%s:%d: %s: finished in %s (%d ring%s)\n", shown_set.c_str(), level.line, title.c_str(),
                             race_clock(route.best_centiseconds).c_str(), route.ring_count,
                             route.ring_count == 1 ? "" : "s");
                std::fprintf(out, "%s:%d: %s: difficulty %d (the narrowest search to finish keeps %d states",
                             shown_set.c_str(), level.line, title.c_str(), route.difficulty, route.narrowest_beam);
                // A negative hardest_ring leaves the ring out of the line.
                if (route.hardest_ring >= 0) std::fprintf(out, " at ring %d", route.hardest_ring);
                std::fputs(")\n", out);
            }
            if (replays && !write_replay(replays, set, static_cast<int>(i + 1), route)) ++errors;
        } else {
            // Rings count up from the bottom row of the map picture, so with 40 rings and furthest
            // ring 10 the row from the top is 40 - 1 - 10 = 29.
            print_error(set, level.line,
                        title + " cannot be finished: no path got past ring " +
                            std::to_string(route.furthest_ring) + " of " + std::to_string(route.ring_count) +
                            " (map picture row " +
                            std::to_string(route.ring_count - 1 - route.furthest_ring) + " from the top)");
            ++errors;
        }
    }

    // Notes never count as errors, and neither they nor the summary are printed with --quiet.
    if (!quiet) {
        for (const Problem& note : check.notes) {
            if (note.line > 0) {
                std::fprintf(out, "%s:%d: note: %s\n", shown_set.c_str(), note.line, setcheck_printable(note.text).c_str());
            } else {
                std::fprintf(out, "%s: note: %s\n", shown_set.c_str(), setcheck_printable(note.text).c_str());
            }
        }
        const std::size_t count = check.levels.size();
        const char* levels = count == 1 ? "level" : "levels";
        if (errors == 0) {
            std::fprintf(out, "%s: %zu %s, all sound and finishable\n", shown_set.c_str(), count, levels);
        } else {
            std::fprintf(out, "%s: %d problem%s in %zu %s\n", shown_set.c_str(), errors, errors == 1 ? "" : "s",
                         count, levels);
        }
    }
    // A report that did not reach its reader is no verdict.
    if (std::fflush(out) != 0 || std::ferror(out)) {
        std::fprintf(stderr, "gyrotube-check: cannot write the report: %s\n", std::strerror(errno));
        return EXIT_PROBLEMS;
    }
    // Reached only when the whole report was written.
    return errors == 0 ? EXIT_SOUND : EXIT_PROBLEMS;
}
