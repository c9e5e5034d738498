// How the game stops on an error it cannot play through: one line on
// standard error, "PROGRAM:SOURCE:LINE: MESSAGE[: SYSTEM ERROR]", and an exit
// status. The source paths and lines are part of what players and tests see;
// every one of them is in this table and nowhere else.
#pragma once

struct FatalSite {
    const char* source;  // as it is shown: "src/video"
    int line;
    int status;          // the exit status
};

constexpr int FATAL_STATUS = 1;
constexpr int FATAL_BAD_PIXEL_SIZE_STATUS = 255;

// Start-up.
constexpr FatalSite FATAL_MAIN_SDL_INIT = {"src/main", 218, FATAL_STATUS};
constexpr FatalSite FATAL_MAIN_JOYSTICK = {"src/main", 220, FATAL_STATUS};
// The display and pictures.
constexpr FatalSite FATAL_VIDEO_INIT = {"src/video", 59, FATAL_STATUS};
constexpr FatalSite FATAL_VIDEO_MODE = {"src/video", 69, FATAL_STATUS};
constexpr FatalSite FATAL_VIDEO_SHADOW = {"src/video", 94, FATAL_STATUS};
constexpr FatalSite FATAL_VIDEO_NO_IMAGE = {"src/video", 114, FATAL_STATUS};
constexpr FatalSite FATAL_VIDEO_RESAMPLE_TARGET = {"src/video", 129, FATAL_STATUS};
constexpr FatalSite FATAL_VIDEO_CONVERT = {"src/video", 134, FATAL_STATUS};
constexpr FatalSite FATAL_VIDEO_TEXTURE_MEMORY = {"src/video", 181, FATAL_STATUS};
constexpr FatalSite FATAL_VIDEO_COLOUR_KEY = {"src/video", 242, FATAL_STATUS};
constexpr FatalSite FATAL_VIDEO_SPRITES_MEMORY = {"src/video", 246, FATAL_STATUS};
constexpr FatalSite FATAL_VIDEO_PUT_PIXEL_SIZE = {"src/video", 362, FATAL_BAD_PIXEL_SIZE_STATUS};
constexpr FatalSite FATAL_VIDEO_GET_PIXEL_SIZE = {"src/video", 378, FATAL_BAD_PIXEL_SIZE_STATUS};
// Level maps.
constexpr FatalSite FATAL_TUNNEL_NO_PICTURE = {"src/tunnel", 106, FATAL_STATUS};
constexpr FatalSite FATAL_TUNNEL_NOT_A_MAP = {"src/tunnel", 108, FATAL_STATUS};
constexpr FatalSite FATAL_TUNNEL_MAP_MEMORY = {"src/tunnel", 114, FATAL_STATUS};
constexpr FatalSite FATAL_TUNNEL_RINGS_MEMORY = {"src/tunnel", 117, FATAL_STATUS};
// Sound.
constexpr FatalSite FATAL_AUDIO_INIT = {"src/audio", 107, FATAL_STATUS};
constexpr FatalSite FATAL_AUDIO_OPEN = {"src/audio", 117, FATAL_STATUS};
constexpr FatalSite FATAL_AUDIO_LOAD = {"src/audio", 198, FATAL_STATUS};
// The named-resource cache.
constexpr FatalSite FATAL_CACHE_TABLE = {"src/cache", 51, FATAL_STATUS};
constexpr FatalSite FATAL_CACHE_ENTRY = {"src/cache", 78, FATAL_STATUS};
constexpr FatalSite FATAL_CACHE_NAME = {"src/cache", 81, FATAL_STATUS};
// The level set and its best-times file. A faulty level line stops at the
// line of the field it lacks (levelset_game_line), a failed copy of a field
// at that field's line.
constexpr const char* FATAL_LEVEL_SET_SOURCE = "src/game";
constexpr FatalSite FATAL_LEVEL_SET_OPEN = {FATAL_LEVEL_SET_SOURCE, 146, FATAL_STATUS};
constexpr FatalSite FATAL_LEVEL_SET_EMPTY = {FATAL_LEVEL_SET_SOURCE, 150, FATAL_STATUS};
constexpr FatalSite FATAL_LEVEL_SET_MEMORY = {FATAL_LEVEL_SET_SOURCE, 153, FATAL_STATUS};
constexpr FatalSite FATAL_LEVEL_SET_FIELD_MEMORY[4] = {{FATAL_LEVEL_SET_SOURCE, 172, FATAL_STATUS},
                                                      {FATAL_LEVEL_SET_SOURCE, 180, FATAL_STATUS},
                                                      {FATAL_LEVEL_SET_SOURCE, 188, FATAL_STATUS},
                                                      {FATAL_LEVEL_SET_SOURCE, 196, FATAL_STATUS}};
constexpr FatalSite FATAL_BEST_TIMES_PATH_MEMORY = {FATAL_LEVEL_SET_SOURCE, 216, FATAL_STATUS};

// Stops the game at site: message, then error_number's text when it is not 0.
[[noreturn]] void fatal(const FatalSite& site, int error_number, const char* message);

// Stops the game at site for memory that could not be had (the library's
// "Out of memory" and errno's text).
[[noreturn]] void fatal_out_of_memory(const FatalSite& site);

// Stops the game with a message of its own on standard error (no program
// name, no site): the designed lines that stand alone.
[[noreturn]] void fatal_plain(const char* message);

// Stops the game with "PROGRAM: MESSAGE[: SYSTEM ERROR]": an error of what
// the player asked for, not of the game's own files.
[[noreturn]] void fatal_message(int error_number, const char* message);

// Stops the game at a line of a file of the player's (a replay): 
// "PROGRAM:FILE:LINE: MESSAGE"; line 0 names the file alone, an empty file
// name is left out.
[[noreturn]] void fatal_in_file(const char* file, int line, const char* message);
