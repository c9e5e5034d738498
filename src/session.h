// The session: what the main loop hands game_update each pass, and what is
// kept of it. The passes come from the live controls and the frame pacer, or
// from a replay; a recording keeps every pass, and the ride that sets a new
// best time can be kept as a replay beside the best-times file.
#pragma once

#include "game.h"

#include <cstdio>
#include <string>
#include <vector>

// Keeps every pass from now on (the game at the title or at a level's
// run-up), with the title's choice (choice_reached), and writes the replay
// to path when the session is quit (session_quit), or at exit after a fatal
// error (an exit handler).
// level_set is the level set's path as the game was given it.
void session_record(const char* path, const char* level_set);

// From now on, each ride that sets a new best time (once its initials are in)
// is written as the replay session_best_run_path names, replacing the last.
void session_keep_best_runs(const char* level_set);

// The best-run replay of a level (1-based) of a level set: the best-times
// file's path (levels_best_times_file, folders made) with "-N.replay" in place
// of its ".hi".
std::string session_best_run_path(const char* level_set, int level);

// Loads every replay of a chain (paths in the order they play), before
// anything else is opened. A replay refused ends the program with status 1
// and "path:line: reason" (line 0: the file as a whole).
void session_load_replays(const std::vector<const char*>& paths);

// Checks each loaded replay against the level set it names (its best-times
// file left alone): the set can be read, the levels it lists are in the set
// with their maps unchanged, and every level the ride enters is listed (the
// ride is run through the rules, unseen). Refusals as above.
void session_check_replays();

// How many replays are loaded.
std::size_t session_replays();

// Loads the level set of replay index, takes the best times the ride began
// with, and sets the game where the ride began (as a fresh start would,
// whatever a replay played before left behind), with the title's choice as
// the recording had it (choice_set), keeping no more best runs
// (session_keep_best_runs starts again).
void session_play(std::size_t index);

// The next pass of the replay being played; false after its last.
bool session_next(ControlFlags* flags, int* frames);

// Where the outcome of each level ridden is written, one line each (null,
// the default: nowhere): finished with the race time, crashed at a ring, or
// quit when the session ends in a level.
void session_report(std::FILE* out);

// One update: game_update(flags, frames), with the pass kept and reported as
// the session asks.
void session_update(ControlFlags flags, int frames);

// The player quits the live game: a best-time name entry in progress ends
// as its End choice does (the letters entered so far; the record and its
// best run kept), and a recording is written. False when the recording
// cannot be written (the reason is on standard error).
bool session_quit();

// The session's end: reports a quit when it ends in a level.
void session_end();
