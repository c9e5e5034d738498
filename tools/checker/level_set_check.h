// The file checks of gyrotube-check: the level set's lines, each level's map
// and texture pictures, and the best-times file beside the level set. Every
// problem is collected with the level set line it belongs to.
#pragma once

#include <string>
#include <vector>

struct Problem {
    int line;          // level set line, from 1; 0 for the file as a whole
    std::string text;  // what is wrong, for a person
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
LevelSetCheck check_level_set(const char* path);
