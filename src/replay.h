// Replays: a ride kept as the control flags and frame counts the main loop
// handed to game_update, and the small text file that holds them.
//
// The file, version 1 (every line ends in a newline; a carriage return just
// before it is ignored, so a file saved with CRLF line ends reads the same):
//
//   gyrotube replay 1
//   set levels/default.txt                      the level set, as given to the game
//   start title | start level N                 the title screen, or level N's run-up
//   level N best T map F                        one line per level ridden: its number,
//                                               the best time (centiseconds) it had when
//                                               the ride began, and its map's fingerprint
//   FF N C                                      C updates (1 or more), each with flags FF
//   ...                                         (two hex digits) and N frame periods
//   end
//
// Version 2 is the same but for the "set" line, whose path is escaped: "\\"
// for a backslash and "\xHH" (two lower-case hex digits) for a control
// character (bytes 1 to 31 and 127), which a path may hold but a line of text
// cannot keep whole. A replay is written as version 2 only when its level
// set's path holds a control character, so every other file stays version 1
// and reads in a game that knows no other.
//
// The rules of the game are a pure function of those inputs and the best times
// (a new best leads to the name entry), so a replay rides exactly as recorded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int REPLAY_VERSION = 1;          // the set path as it is
constexpr int REPLAY_VERSION_ESCAPED = 2;  // the set path escaped
constexpr int REPLAY_FROM_TITLE = 0;  // Replay::start of a ride from the title screen
// Most frame periods one replay holds: a day of play at 37 a second. It keeps
// the pacer clock (milliseconds in an int) far from overflowing.
constexpr long REPLAY_MAX_FRAMES = 37L * 60 * 60 * 24;
// Most bytes a replay file may hold: 32 MiB. A day of play takes at most
// 7 bytes a frame period ("01 1 1" and its newline, when every update
// differs from the last): 22.4 MB. The checker's routes of the default set,
// which change the controls every few frame periods, take 3.5 bytes a frame
// period, 11 MB for a day. The rest is room for the level lines and the
// set's path. The reader refuses a longer file before reading it, so a
// device or a runaway file cannot fill the memory.
constexpr long REPLAY_MAX_BYTES = 32L * 1024 * 1024;

struct ReplayLevel {
    int number;         // 1-based level number in the set
    int best_time;      // centiseconds, the level's best time when the ride began
    std::uint64_t map;  // replay_map_fingerprint of the level's map
    int line;           // line of the file it was read from (0 when made in memory)
};

struct ReplayRun {
    std::uint8_t flags;  // control flags handed to each update
    int frames;          // frame periods of each update, 1 or more
    int count;           // updates in the run, 1 or more
};

struct Replay {
    std::string level_set;            // path of the level set, as the game was given it (no NUL byte)
    int set_line = 0;                 // line of the set field (0 when made in memory)
    int start = REPLAY_FROM_TITLE;    // REPLAY_FROM_TITLE, or the level whose run-up it starts at
    int start_line = 0;               // line of the start field (0 when made in memory)
    std::vector<ReplayLevel> levels;  // the levels ridden, each once
    std::vector<ReplayRun> runs;      // the updates in order, run-length coded
    long frames = 0;                  // frame periods of all the runs together
};

// Where and why a replay text was refused: line 1 is the first line.
struct ReplayError {
    int line;
    std::string message;
};

// Adds one update at the end, joined to the last run when it has the same
// flags and frames. Returns false (and adds nothing) when it would take the
// replay past REPLAY_MAX_FRAMES or frames is below 1.
bool replay_append(Replay* replay, std::uint8_t flags, int frames);

// The level entry for a level number, or null when the replay has none.
const ReplayLevel* replay_level(const Replay& replay, int number);

// The replay as the text of a file: version 1, or version 2 when the level
// set's path holds a control character.
std::string replay_write(const Replay& replay);

// Reads a replay text. Returns false with *error set (and *replay in an
// unspecified state) for any text that is not a complete version 1 or 2
// replay: another version, a damaged or missing line, text past "end".
bool replay_parse(const std::string& text, Replay* replay, ReplayError* error);

// Reads the file at path with replay_parse. The path must name a regular file
// (or a symlink to one) of at most REPLAY_MAX_BYTES: an empty path, a folder,
// a device, a FIFO, a socket or a longer file is refused at once, without
// reading it and without waiting for a writer. On failure *error holds the
// line (0 when the file as a whole is refused or cannot be read) and the
// reason, which names neither the path nor the program.
bool replay_load(const char* path, Replay* replay, ReplayError* error);

// Writes the replay to path, or to the file path leads to when it is a
// symlink (which stays one). The text goes into a new file of a unique name
// beside that file, made for this call alone, which is then renamed over it:
// the file is the old replay or the new one whole, never a mix, whatever
// crashes or other saves to the same path happen meanwhile (the last rename
// wins). No other file is touched. Returns false with errno set on failure,
// the temporary file removed and the target as it was: EISDIR when the target
// is a folder, EINVAL when it is another kind of file that is not a regular
// one (a device, a FIFO, a socket), EFBIG when the text would be longer than
// REPLAY_MAX_BYTES, ELOOP for a chain of symlinks that does not end.
bool replay_save(const char* path, const Replay& replay);

// Whether replay_save could write path now: it leads (through any symlinks)
// to a regular file or to no file, in a folder that exists and may be
// written. False with errno set as replay_save would, or as the folder's
// lookup or access check says (ENOENT for an empty path).
bool replay_can_save(const char* path);

// A 64-bit fingerprint of a level map: its ring count and every ring's mask.
std::uint64_t replay_map_fingerprint(const std::uint32_t* rings, int count);
