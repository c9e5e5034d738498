// The level set in play and its records: the set read from its file (through
// levelset), the best-times file kept beside it or in the player's folder,
// and each level's pictures, loaded when the level is first entered.
#pragma once

#include "ride.h"

#include <cstdio>
#include <string>

extern LevelSet levels_set;      // the set in play; no levels until levels_load
extern FILE* levels_best_file;   // best-times file, or null when it cannot be opened

// Reads the level set at path (relative paths are found beside the
// executable) and, with best_times, its best-times file (opened for update,
// made when missing); without, no such file is opened or made and every
// level has the default record. A set loaded before is freed first. Failures
// are fatal (src/game 146, 150, 153, 172-196, 216).
void levels_load(const char* path, bool best_times);

// Exit handler and first step of a reload: closes the best-times file,
// prints "Free level set.", frees the levels.
void levels_free();

// Loads level's map, then its texture, into the set (each cached by name;
// failures are fatal as their loaders say).
void levels_load_pictures(int level);

// Keeps a record: level's best time (centiseconds) and initials in the set,
// and in the best-times file when there is one. Another game may play the
// same set at the same time: under an exclusive lock of the file the level's
// record is read again, and a time that does not beat it is not written (the
// set takes the file's record instead, and the call returns false). A record
// that cannot be written stays in memory for this run ("Best time not saved:
// REASON" on standard error).
bool levels_keep_record(int level, int time, const char initials[RIDE_INITIALS]);

// Calls keep while the file's record of level (under the same lock) is
// this one, and says whether it did; with no file, always. For what goes
// with a record (its best run), so that of two games the one whose record
// stands keeps it.
bool levels_while_record_is(int level, int time, const char initials[RIDE_INITIALS], void (*keep)());

// Reads best-times records from file into the set's levels, as the load
// does: "level: %d" for each record tried, stopping at the first that is not
// whole; a record the game does not accept leaves its level's defaults.
void levels_read_best_times(FILE* file);

// Where a picture a level set names is found: an absolute path as it
// stands; a relative one beside the level set first when the set lies
// outside the game's data folder (so that a set and its pictures can be
// moved and shared together) and a file is there, else in the game's data
// folder as ever (data_path). The shipped sets and absolute paths are
// unaffected.
std::string levels_picture_path(const char* level_set_path, const char* picture);

// The best-times path for a level set path: the file name's extension (a "."
// after its first character) replaced by ".hi", or ".hi" appended. A new
// malloc block the caller frees; null when memory is short.
char* levels_best_times_path(const char* level_set_path);

// Where a level set's best times are kept: levels_best_times_path's name,
// beneath the player's own data folder when the level set is named relative
// to the game's folder and the platform has one (platform_player_file; with
// make_folders its missing folders are made), else as it stands (beside a
// level set given by absolute path; relative to the working folder on the
// handheld). A relative name is tidied first ("./", "//", "a/.." go), so
// that every spelling of one set keeps one file, and one that climbs out of
// the game's folder is taken as the absolute path it leads to (its records
// beside it, never climbing out of the player's folder). A new malloc block
// the caller frees; null when memory is short.
char* levels_best_times_file(const char* level_set_path, bool make_folders);

// Why and where a level set's best times are kept when they belong in the
// player's own folder and the platform cannot name it
// (platform_player_folder_missing): "no home folder (REASON): best times are
// kept in PATH", PATH absolute (the name levels_best_times_file falls back to,
// in the working folder). Empty when the records are where they belong.
std::string levels_best_times_warning(const char* level_set_path);
