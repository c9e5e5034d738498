// Track sources: the compact form of a level map, a list of named pieces read
// from the start line to the finish, expanded into the rows of the plain
// layout (32 characters, '#' floor, '.' gap, first row the last ring).
// content/LEVELS.md describes the form for level authors.
//
// Plain C++ with no other dependency, so the tests build it on its own.
#pragma once

#include <string>
#include <vector>

namespace content {

constexpr int TRACK_TILES = 32;  // tiles round the tube, characters a row

// Expands the lines of a track source (as read from the file named `name`)
// into layout rows, the first row the last ring and the last row ring 0, as
// a plain layout reads. Deterministic: integer arithmetic only. Throws
// std::runtime_error with "name:line: why" for a malformed source.
std::vector<std::string> track_expand(const std::vector<std::string>& lines, const std::string& name);

}  // namespace content
