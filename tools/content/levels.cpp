// The shipped level sets: each list in content/ becomes a level set in
// levels/ with its map pictures and wall textures.
#include "content.h"
#include "track.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <set>
#include <stdexcept>

namespace content {

namespace {

constexpr const char* AUTHOR = "Gyrotube team";
constexpr const char* TRACK_SUFFIX = ".track";
constexpr const char* LAYOUT_SUFFIX = ".txt";

// The sets in the order a player meets them: the source list in content/
// and the level set it makes in levels/.
struct SetSource {
    const char* list;
    const char* set;
};
constexpr SetSource SETS[] = {{"levels.txt", "default.txt"}, {"expert.txt", "expert.txt"}};

bool is_file_name(const std::string& s) {
    return !s.empty() && s.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") == std::string::npos;
}

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A map's source: content/maps/<map>.track (the compact form) or
// content/maps/<map>.txt (one line per ring), never both.
std::string map_source(const std::string& src, const std::string& map, const std::string& where) {
    const std::string base = src + "/maps/" + map;
    const bool track = std::filesystem::exists(base + TRACK_SUFFIX);
    if (track && std::filesystem::exists(base + LAYOUT_SUFFIX))
        throw std::runtime_error(where + "map '" + map + "' has both a .track and a .txt source");
    return base + (track ? TRACK_SUFFIX : LAYOUT_SUFFIX);
}

void write_text(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error(path + ": cannot create");
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (std::fclose(f) != 0 || !ok) throw std::runtime_error(path + ": write failed");
}

}  // namespace

std::vector<std::string> read_layout(const std::string& path) {
    const std::vector<std::string> lines = read_lines(path);
    return ends_with(path, TRACK_SUFFIX) ? track_expand(lines, path) : lines;
}

// Each list: "Name|map|texture" per level in playing order; the map is
// content/maps/<map>.track or .txt, the texture a style of textures.cpp.
// Every level has a map of its own; levels may share a wall style.
void make_level_sets(const std::string& src, const std::string& out) {
    std::set<std::string> maps, textures;
    for (const SetSource& source : SETS) {
        const std::string list = src + "/" + source.list;
        const std::vector<std::string> lines = read_lines(list);
        std::string set;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string& line = lines[i];
            if (line.empty() || line[0] == ';') continue;
            const std::string where = list + ":" + std::to_string(i + 1) + ": ";
            const std::size_t bar1 = line.find('|'), bar2 = line.find('|', bar1 + 1);
            if (bar1 == std::string::npos || bar2 == std::string::npos || line.find('|', bar2 + 1) != std::string::npos)
                throw std::runtime_error(where + "expected 'Name|map|texture'");
            const std::string name = line.substr(0, bar1);
            const std::string map = line.substr(bar1 + 1, bar2 - bar1 - 1);
            const std::string texture = line.substr(bar2 + 1);
            if (name.empty() || std::isspace(static_cast<unsigned char>(name[0])))
                throw std::runtime_error(where + "a level needs a name that starts the line");
            if (!is_file_name(map) || !is_file_name(texture))
                throw std::runtime_error(where + "map and texture are names of [a-z0-9_]");
            if (!maps.insert(map).second || maps.count(texture) || textures.count(map))
                throw std::runtime_error(where + "every level has its own map, named unlike any texture");
            write_png(out + "/levels/" + map + ".png", make_map(map_source(src, map, where)));
            if (textures.insert(texture).second) write_png(out + "/levels/" + texture + ".png", make_texture(texture));
            set += name + "|" + AUTHOR + "|levels/" + map + ".png|levels/" + texture + ".png\n";
        }
        if (set.empty()) throw std::runtime_error(list + ": no levels");
        write_text(out + "/levels/" + source.set, set);
    }
}

}  // namespace content
