/*
 * Turns the desktop command line into an Options record, printing the help, the version or a usage
 * error where asked. One table of Option entries drives both parsing and the help text, so an
 * entry added there is accepted and listed together. options_parse matches each word through
 * find_option, enforces the repeat and argument rules, then hands the value to the entry's take
 * function, which fills Options or prints and returns an outcome that ends parsing. Rules joining
 * several options are checked only after every word has been read, so the order of the words never
 * matters to them.
 */
#include "options.h"

#include "version.h"

#include <cstdlib>
#include <cstring>

namespace {

// The name printed in the version line and at the head of every usage error.
constexpr const char* PROGRAM = "gyrotube";
constexpr const char* USAGE = "Usage: gyrotube [OPTION]... [LEVELSET]\n";

constexpr const char* ABOUT =
    "Races through the tubes of a level set: the game's own \"levels/default.txt\"\n"
    "when none is given. A relative LEVELSET is found in the game's data folder,\n"
    "an absolute one as it stands. The best times of a relative level set are\n"
    "kept beneath $XDG_DATA_HOME/gyrotube (~/.local/share/gyrotube), those of an\n"
    "absolute one beside it.\n";

constexpr const char* CLOSING =
    "\n"
    "A replay plays with its own level set (no LEVELSET, --level or --record with\n"
    "--play); only Escape, P and the volume keys act while it plays. --headless\n"
    "plays with no window and no sound, as fast as it can, and prints each level's\n"
    "outcome: \"finished in M:SS.hh\", \"crashed at ring N\" or \"quit\". A played\n"
    "replay never writes best times. Each new best time's ride is kept as a\n"
    "replay beside the best-times file (levels/default-3.replay for level 3).\n"
    "\n"
    "Each level with a kept best run is raced against it: its ghost rides in the\n"
    "tube, and the time against it is shown at every tenth of the level and at\n"
    "the finish. --ghost races any replay of a level instead (a friend's, or the\n"
    "route of gyrotube-check --replays); with --headless the splits are printed:\n"
    "\"split at ring N: T against G: D\" and \"split at the finish: ...\".\n"
    "\n"
    "The testing options serve the game's own tests. --shot, given again, saves\n"
    "more frames; updates count frame periods, 37 a second, from the start, and a\n"
    "replay's are the same in every playing, so the frame after update N is the\n"
    "same on any machine. --no-stall-pause lets a test that races with keys on a\n"
    "loaded machine go on: a pass of the game that spans more than a quarter of\n"
    "a second is caught up as a shorter one is, instead of pausing the race.\n"
    "\n"
    "Keys: Up and Down throttle and brake, Left and Right steer (on the title:\n"
    "choose any level reached); A or B (also Space, Enter, Z, X or Left Ctrl)\n"
    "start, jump and choose; P pauses; Escape quits; + and - set the volume; F11\n"
    "toggles full screen.\n"
    "\n"
    "Exit status: 0 after a quit, 1 after a fatal error, 2 for a usage error.\n";

// An entry's position in OPTIONS also indexes the given[] flags in options_parse, and sets its
// place in the help within its section.
struct Option {
    const char* name;      // "--name"
    const char* argument;  // its argument's name in the help ("FILE"), or null: takes none
    const char* help;      // one line for the help text
    bool repeatable;       // may be given more than once; else a second time is a usage error
    bool testing;          // listed under the testing options: an aid for the game's tests, not for play
    // Takes the option; value is its argument (null when it takes none).
    // Returns OPTIONS_RUN to go on reading the command line.
    OptionsOutcome (*take)(Options* options, const char* value, std::FILE* out, std::FILE* err);
};

// Declared ahead because the OPTIONS table names the two printers, and take_level and take_shot
// call usage_error before its definition.
OptionsOutcome print_help(Options*, const char*, std::FILE* out, std::FILE*);
OptionsOutcome print_version(Options*, const char*, std::FILE* out, std::FILE*);
OptionsOutcome usage_error(std::FILE* err, const char* reason, const char* word);

OptionsOutcome take_record(Options* options, const char* value, std::FILE*, std::FILE*) {
    options->record = value;
    return OPTIONS_RUN;
}

OptionsOutcome take_play(Options* options, const char* value, std::FILE*, std::FILE*) {
    options->play.push_back(value);
    return OPTIONS_RUN;
}

OptionsOutcome take_ghost(Options* options, const char* value, std::FILE*, std::FILE*) {
    options->ghost = value;
    return OPTIONS_RUN;
}

OptionsOutcome take_no_ghost(Options* options, const char*, std::FILE*, std::FILE*) {
    options->no_ghost = true;
    return OPTIONS_RUN;
}

OptionsOutcome take_no_stall_pause(Options* options, const char*, std::FILE*, std::FILE*) {
    options->no_stall_pause = true;
    return OPTIONS_RUN;
}

OptionsOutcome take_headless(Options* options, const char*, std::FILE*, std::FILE*) {
    options->headless = true;
    return OPTIONS_RUN;
}

// On overflow strtol returns LONG_MAX, which these bounds then refuse, so the narrowing to int in
// take_level always fits.
constexpr long MAX_LEVEL = 1000000000;  // far past any level set, well inside an int
constexpr long MAX_UPDATE = 1000000000;  // over a year of play at 37 updates a second

OptionsOutcome take_level(Options* options, const char* value, std::FILE*, std::FILE* err) {
    char* end = nullptr;
    const long level = std::strtol(value, &end, 10);
    // The first-character test refuses what strtol alone would accept: a sign, leading blanks, a
    // leading zero or an empty word; "*end" refuses trailing text. So "3" gives level 3, while
    // "03", "+3" and "3x" are usage errors.
    if (value[0] < '1' || value[0] > '9' || *end != '\0' || level > MAX_LEVEL) {
        return usage_error(err, "not a level number:", value);
    }
    options->level = static_cast<int>(level);
    return OPTIONS_RUN;
}

OptionsOutcome take_shot(Options* options, const char* value, std::FILE*, std::FILE* err) {
    char* end = nullptr;
    const long update = std::strtol(value, &end, 10);
    // The number must end exactly at a colon with a name after it: "120:a.bmp" gives update 120
    // and file "a.bmp", while "120", "120:" and "0:a.bmp" are refused. The file name points into
    // the argument itself rather than into a copy.
    if (value[0] < '1' || value[0] > '9' || *end != ':' || end[1] == '\0' || update > MAX_UPDATE) {
        return usage_error(err, "not an update and a file (N:FILE):", value);
    }
    options->screenshots.push_back({update, end + 1});
    return OPTIONS_RUN;
}

constexpr Option OPTIONS[] = {
    {"--level", "N", "start at level N's run-up instead of the title", false, false, take_level},
    {"--record", "FILE", "record the session into the replay FILE, written at the end", false, false, take_record},
    {"--play", "FILE", "play a replay (may be given again: played in turn)", true, false, take_play},
    {"--ghost", "FILE", "race the replay FILE as its level's ghost, not the best run", false, false, take_ghost},
    {"--no-ghost", nullptr, "race without ghosts", false, false, take_no_ghost},
    {"--headless", nullptr, "with --play: no window, no sound, as fast as it goes", false, false, take_headless},
    {"--help", nullptr, "print this help and exit", false, false, print_help},
    {"--version", nullptr, "print the version and exit", false, false, print_version},
    {"--shot", "N:FILE", "save the frame after update N as BMP FILE", true, true, take_shot},
    {"--no-stall-pause", nullptr, "a stall is caught up, never pausing a race", false, true, take_no_stall_pause},
};

OptionsOutcome print_help(Options*, const char*, std::FILE* out, std::FILE*) {
    std::fputs(USAGE, out);
    std::fputs(ABOUT, out);
    // The widest "--name ARG" across both sections sets one column for all, so the help lines up;
    // here "--no-stall-pause" at 16 characters is the widest.
    int width = 0;
    for (const Option& option : OPTIONS) {
        const int w = static_cast<int>(std::strlen(option.name) +
                                       (option.argument ? 1 + std::strlen(option.argument) : 0));
        if (w > width) width = w;
    }
    // Two passes over the one table: the options for play first, then those marked testing under
    // their own heading.
    for (const bool testing : {false, true}) {
        std::fputs(testing ? "\nTesting options:\n" : "\nOptions:\n", out);
        for (const Option& option : OPTIONS) {
            if (option.testing != testing) continue;
            // Every name with its argument fits well within 64 bytes, and snprintf would cut a
            // longer one short instead of writing past the buffer.
            char words[64];
            std::snprintf(words, sizeof words, "%s%s%s", option.name, option.argument ? " " : "",
                          option.argument ? option.argument : "");
            std::fprintf(out, "  %-*s  %s\n", width, words, option.help);
        }
    }
    std::fputs(CLOSING, out);
    return OPTIONS_EXIT;
}

OptionsOutcome print_version(Options*, const char*, std::FILE* out, std::FILE*) {
    std::fprintf(out, "%s %s\n", PROGRAM, GYROTUBE_VERSION);
    return OPTIONS_EXIT;
}

OptionsOutcome usage_error(std::FILE* err, const char* reason, const char* word) {
    std::fprintf(err, "%s: %s '%s'\n%sTry '%s --help' for more information.\n", PROGRAM, reason, word, USAGE,
                 PROGRAM);
    return OPTIONS_USAGE;
}

// The option a word names, with its "=value" part (if any) in value.
const Option* find_option(const char* word, const char** value) {
    // Only the first '=' splits the word, so "--record=a=b" names "--record" with the value "a=b".
    const char* equals = std::strchr(word, '=');
    const std::size_t length = equals ? static_cast<std::size_t>(equals - word) : std::strlen(word);
    *value = equals ? equals + 1 : nullptr;
    // Equal length as well as equal leading characters is required, so an abbreviation such as
    // "--lev" is an unknown option, not a match.
    for (const Option& option : OPTIONS) {
        if (std::strlen(option.name) == length && std::strncmp(option.name, word, length) == 0) return &option;
    }
    return nullptr;
}

}  // namespace

OptionsOutcome options_parse(int argc, char** argv, Options* options, std::FILE* out, std::FILE* err) {
    *options = Options{};
    bool options_ended = false;
    bool given[sizeof OPTIONS / sizeof OPTIONS[0]] = {};
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        // A word not starting with '-', or any word after "--", is the level set; only the first
        // such word is kept and later ones are ignored.
        if (options_ended || word[0] != '-') {
            if (!options->level_set) options->level_set = word;
            continue;
        }
        if (std::strcmp(word, "--") == 0) {
            options_ended = true;
            continue;
        }
        const char* value = nullptr;
        const Option* option = find_option(word, &value);
        if (!option) return usage_error(err, "unknown option", word);
        // Flags are per table entry, so "--level=2 --level 3" counts as a second --level even
        // though the two are written differently.
        bool& again = given[option - OPTIONS];
        if (again && !option->repeatable) return usage_error(err, "an option given twice:", word);
        again = true;
        // A missing "=value" is taken from the next word whatever it looks like: "--record --help"
        // records into a file named "--help".
        if (option->argument && !value) {
            if (i + 1 >= argc) return usage_error(err, "missing argument to", word);
            value = argv[++i];
        } else if (!option->argument && value) {
            return usage_error(err, "no argument allowed in", word);
        }
        // A take function may end parsing early: --help and --version return OPTIONS_EXIT before
        // later words are examined, and a bad number returns OPTIONS_USAGE.
        const OptionsOutcome outcome = option->take(options, value, out, err);
        if (outcome != OPTIONS_RUN) return outcome;
    }
    // A replay carries its own level set and start, so any of these alongside --play is refused;
    // level 0 here means no --level was given.
    if (!options->play.empty() && (options->level_set || options->level || options->record)) {
        return usage_error(err, "--play takes its level set and level from the replay:", options->play[0]);
    }
    if (options->ghost && options->no_ghost) return usage_error(err, "--ghost races a ghost, so it excludes", "--no-ghost");
    // Headless play only makes sense with a replay, since it has no window to take live input
    // from.
    if (options->headless && options->play.empty()) return usage_error(err, "--headless plays a replay: give", "--play FILE");
    return OPTIONS_RUN;
}
