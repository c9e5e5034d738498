// Level set and best-times files as the game reads them. The game and
// gyrotube-check read both through this module, so they can never disagree:
// the game stops at the first fault, the checker lists them all.
//
// A level set is text, one level per line: Name|Author|map|texture. A line
// ends at a newline, a carriage return, or a carriage return and a newline.
// A line that is empty or starts with white space is skipped whole, however
// long. A level line holds at most LEVELSET_LONGEST_LINE characters before
// its line end; the texture field runs to the line end and may hold "|".
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr int LEVELSET_LONGEST_LINE = 241;  // characters of a level line before its end
constexpr int LEVELSET_FIELDS = 4;          // name, author, map path, texture path

// What is wrong with a level line, if anything.
enum LevelSetFault {
    LEVELSET_SOUND = 0,
    LEVELSET_NO_NAME_END,    // no "|" after the name
    LEVELSET_NO_AUTHOR_END,  // no "|" after the author
    LEVELSET_NO_MAP_END,     // no "|" after the map path
    LEVELSET_NO_LINE_END,    // the file ends inside the line
    LEVELSET_TOO_LONG,       // more than LEVELSET_LONGEST_LINE characters
    LEVELSET_NUL_BYTE,       // a zero byte inside the line
};

// One level line. For a sound line the four fields point into text; for a
// faulty one the fields before the first missing separator do.
struct LevelSetLine {
    int line;                            // line number in the file, from 1
    LevelSetFault fault;
    int missing_field;                   // first field without its end (0..3), or 4 when sound
    // The line's first characters (one more than a level line may hold, to
    // tell a line that is too long), zero-terminated; a zero byte in the line
    // ends the text there, as it ends every string the game makes of it.
    char text[LEVELSET_LONGEST_LINE + 2];
    char* fields[LEVELSET_FIELDS];       // the fields found, null from missing_field on
};

struct LevelSetReader {
    std::FILE* file;  // not owned
    int line;         // number of the next line to read, from 1
};

// How an open of a level set or best-times file went.
enum LevelSetOpen {
    LEVELSET_OPENED = 0,
    LEVELSET_OPEN_FAILED,   // the system refused; errno says why
    LEVELSET_NOT_REGULAR,   // a folder, pipe, device or socket: never read or written
};

// Opens path like fopen with mode "rb", "rb+" or "wb+", but only a regular
// file: a named pipe does not block, a device is not read. On success *file
// is the open stream (the caller closes it); otherwise *file is null.
LevelSetOpen levelset_open(const char* path, const char* mode, std::FILE** file);

// A reader at the start of file.
LevelSetReader levelset_reader(std::FILE* file);

// Reads up to the next level line, skipping blank and indented lines whole.
// Returns 1 with *out filled, 0 at the end of the file, -1 when reading fails
// (errno says why).
int levelset_next(LevelSetReader* reader, LevelSetLine* out);

// The src/game line at which the game stops with "Invalid level set" for a
// faulty line: 169, 177 or 185 for the first missing "|", else 193 (no line
// end after the texture path). 0 for a sound line.
int levelset_game_line(const LevelSetLine& line);

// Best-times records: 8 bytes per level in order, the time in centiseconds
// (4 bytes, most significant first) and three initials with a zero byte.
constexpr int LEVELSET_RECORD_BYTES = 8;
constexpr int LEVELSET_INITIALS = 3;

enum LevelSetRecord {
    LEVELSET_RECORD_ACCEPTED = 0,
    LEVELSET_RECORD_EMPTY,           // all zero: a level with no best time yet
    LEVELSET_RECORD_ZERO_TIME,
    LEVELSET_RECORD_ZERO_INITIAL,    // a zero byte among the three initials
    LEVELSET_RECORD_NO_TERMINATOR,   // the fourth initials byte is not zero
};

// Judges one record; *time gets its time when it is accepted.
LevelSetRecord levelset_judge_record(const unsigned char record[LEVELSET_RECORD_BYTES],
                                     std::uint32_t* time);
