// The desktop game's command line: gyrotube [OPTION]... [LEVELSET].
//
// One table lists the options, each with or without an argument, and the
// help text is made from it. The console's menu program passes the level set
// alone, so the console build never parses options (see main_run).
#pragma once

#include <cstdio>
#include <vector>

// --shot N:FILE, a testing aid (src/screenshot.h).
struct OptionsScreenshot {
    long update;       // N: the frame after update N, 1 or more
    const char* file;  // FILE (points into argv)
};

struct Options {
    const char* level_set;  // the LEVELSET word (points into argv), or null for the default
    const char* record;     // --record: the replay to write at exit, or null
    std::vector<const char*> play;  // --play (each time given): the replays to play in turn
    int level;              // --level: the level (1-based) whose run-up to start at, 0 for the title
    bool headless;          // --headless: play without a window or sound, as fast as it goes
    const char* ghost;      // --ghost: the replay raced as its level's ghost, or null for the best runs
    bool no_ghost;          // --no-ghost: race without ghosts
    std::vector<OptionsScreenshot> screenshots;  // --shot (each time given)
    bool no_stall_pause;    // --no-stall-pause: a stall is caught up and never pauses a race
};

// What the program does once the command line is read.
enum OptionsOutcome {
    OPTIONS_RUN,    // start the game with the options
    OPTIONS_EXIT,   // --help or --version was answered: exit with status 0
    OPTIONS_USAGE,  // a usage error was reported: exit with OPTIONS_USAGE_STATUS
};

constexpr int OPTIONS_USAGE_STATUS = 2;

// Reads argv[1..argc-1] into options (cleared first). Options may come before
// or after LEVELSET; "--" ends them, so a level set may start with "-". An
// option's argument is the next word or follows "=" ("--opt FILE",
// "--opt=FILE"). Any other word that starts with "-" is a usage error, so a
// mistyped option is never taken for a level set; words after the first
// LEVELSET are ignored. --play may be given more than once; it takes its level set and level from the replay
// (no LEVELSET, --level or --record with it); --headless goes with --play
// only; --ghost and --no-ghost exclude each other. Help and version go to out; a usage error's reason,
// the usage line and a pointer to --help go to err. Nothing else is touched.
OptionsOutcome options_parse(int argc, char** argv, Options* options, std::FILE* out, std::FILE* err);
