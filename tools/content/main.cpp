// gyrotube_content <content folder> <output folder>
//
// Writes the game's pictures and sounds into <output>/data and the shipped
// level sets with their maps and textures into <output>/levels.
#include "content.h"

#include <cstdio>
#include <exception>
#include <filesystem>

namespace {

using namespace content;

// make_icon fills alpha alongside the colours; the RGBA writer refuses them if the sizes differ.
void write_icon(const std::string& path) {
    std::vector<std::uint8_t> alpha;
    const Image icon = make_icon(&alpha);
    write_png_rgba(path, icon, alpha);
}

}  // namespace

// Exits 2 on wrong usage, 1 when any step throws, and 0 once everything is written.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <content folder> <output folder>\n", argv[0]);
        return 2;
    }
    const std::string src = argv[1], out = argv[2];
    try {
        // The folders are made first because each PNG writer makes its temporary file inside the
        // target's folder. Existing folders are left as they are.
        std::filesystem::create_directories(out + "/data");
        std::filesystem::create_directories(out + "/levels");
        // The 5x6 font glyphs start one texel into their 8x8 cells, so with the outline they fill
        // 7x8.
        write_png(out + "/data/font.png", make_font(read_glyphs(src + "/font.txt", 5, 6)));
        write_png(out + "/data/numbers.png", make_numbers(read_glyphs(src + "/digits.txt", 6, 9)));
        write_png(out + "/data/splash.png", make_splash(read_glyphs(src + "/banner.txt", 5, 7)));
        write_png(out + "/data/throttler.png", make_throttler());
        write_png(out + "/data/ghost.png", make_ghost());
        write_icon(out + "/data/icon.png");
        write_wav(out + "/data/engine.wav", make_engine());
        write_wav(out + "/data/bell.wav", make_bell());
        write_wav(out + "/data/crash.wav", make_crash());
        write_wav(out + "/data/sparks.wav", make_sparks());
        write_wav(out + "/data/jump.wav", make_jump());
        // The level sets come last. A throw stops the run here, but any files written before it
        // stay on disk.
        make_level_sets(src, out);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    return 0;
}
