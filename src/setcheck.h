// The level set checked whole, as gyrotube-check reports it and the desktop
// game checks it before its title: the level set's lines, each level's map
// and texture pictures, and the best-times file beside the level set. Every
// problem is collected with the level set line it belongs to.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct Problem {
    int line;          // level set line, from 1; 0 for the file as a whole
    std::string text;  // what is wrong, for a person
    bool stops_game;   // the game stops at it (a line, a map, a texture, the file);
                       // else it plays on (a damaged best-times record)
};

struct LevelEntry {
    int line;                  // level set line, from 1
    std::string name, author, map_path, texture_path;  // as the level set gives them
    bool complete;             // all four fields found: the game accepts the line
    bool map_loads;            // the map is a picture exactly 32 pixels wide
    bool texture_loads;        // the texture is a picture
};

struct LevelSetCheck {
    bool opened;                   // the level set file could be read
    std::vector<LevelEntry> levels;  // every level line, in playing order
    std::vector<Problem> problems;   // every problem found, in line order per kind
    std::vector<Problem> notes;      // harmless oddities worth a mention
};

// Reads the level set at path (found as the game finds it: a relative path
// beside the executable) with the game's own line rules, loads every map and
// texture picture, and reads the best-times file (the level set path with
// ".hi", relative to the current folder, as the game names it). Never ends
// the program; never writes a file.
LevelSetCheck setcheck_level_set(const char* path);

// Text from an author's files as a report shows it: control characters as
// \xNN, so that a report line is one line and moves no cursor.
std::string setcheck_printable(const std::string& text);

// Writes the problems that stop the game to out, as gyrotube-check words
// them: "SET:LINE: error: TEXT" ("SET: error: TEXT" for the file as a whole),
// SET as shown_set. Returns how many.
int setcheck_report_stops(std::FILE* out, const std::string& shown_set, const LevelSetCheck& check);
