// gyrotube_content <content folder> <output folder>
//
// Writes the game's pictures and sounds into <output>/data and the default
// level set with its maps and textures into <output>/levels.
#include "content.h"

#include <cctype>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <set>
#include <stdexcept>

namespace {

using namespace content;

constexpr const char* AUTHOR = "Gyrotube team";

bool is_file_name(const std::string& s) {
    return !s.empty() && s.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") == std::string::npos;
}

// content/levels.txt: "Name|map|texture" per level in playing order; the
// map is content/maps/<map>.txt, the texture a style of textures.cpp.
void make_level_set(const std::string& src, const std::string& out) {
    const std::string list = src + "/levels.txt";
    const std::vector<std::string> lines = read_lines(list);
    std::string set;
    std::set<std::string> maps, textures;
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
        if (!maps.insert(map).second || !textures.insert(texture).second || maps.count(texture) || textures.count(map))
            throw std::runtime_error(where + "every level has its own map and texture");
        write_png(out + "/levels/" + map + ".png", make_map(src + "/maps/" + map + ".txt"));
        write_png(out + "/levels/" + texture + ".png", make_texture(texture));
        set += name + "|" + AUTHOR + "|levels/" + map + ".png|levels/" + texture + ".png\n";
    }
    if (maps.empty()) throw std::runtime_error(list + ": no levels");
    std::FILE* f = std::fopen((out + "/levels/default.txt").c_str(), "wb");
    if (!f) throw std::runtime_error(out + "/levels/default.txt: cannot create");
    const bool ok = std::fwrite(set.data(), 1, set.size(), f) == set.size();
    if (std::fclose(f) != 0 || !ok) throw std::runtime_error(out + "/levels/default.txt: write failed");
}

void write_icon(const std::string& path) {
    std::vector<std::uint8_t> alpha;
    const Image icon = make_icon(&alpha);
    write_png_rgba(path, icon, alpha);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <content folder> <output folder>\n", argv[0]);
        return 2;
    }
    const std::string src = argv[1], out = argv[2];
    try {
        std::filesystem::create_directories(out + "/data");
        std::filesystem::create_directories(out + "/levels");
        write_png(out + "/data/font.png", make_font(read_glyphs(src + "/font.txt", 5, 6)));
        write_png(out + "/data/numbers.png", make_numbers(read_glyphs(src + "/digits.txt", 6, 9)));
        write_png(out + "/data/splash.png", make_splash(read_glyphs(src + "/banner.txt", 5, 7)));
        write_png(out + "/data/throttler.png", make_throttler());
        write_icon(out + "/data/icon.png");
        write_wav(out + "/data/engine.wav", make_engine());
        write_wav(out + "/data/bell.wav", make_bell());
        write_wav(out + "/data/crash.wav", make_crash());
        write_wav(out + "/data/sparks.wav", make_sparks());
        write_wav(out + "/data/jump.wav", make_jump());
        make_level_set(src, out);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    return 0;
}
