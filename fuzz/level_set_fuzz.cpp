// Fuzzes the level set reader the game and gyrotube-check share: any bytes
// as a level set file, every line read; the reader's promises checked.
#include "levelset.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // fmemopen wants a buffer of at least one byte.
    std::FILE* file = fmemopen(size ? const_cast<std::uint8_t*>(data) : nullptr, size ? size : 1, "rb");
    if (!file) return 0;
    if (size == 0) std::fgetc(file);  // the one byte is not part of the input
    LevelSetReader reader = levelset_reader(file);
    LevelSetLine line;
    int previous = 0;
    while (levelset_next(&reader, &line) > 0) {
        if (line.line <= previous) std::abort();  // numbers only grow
        previous = line.line;
        if (std::strlen(line.text) > LEVELSET_LONGEST_LINE + 1) std::abort();
        const int game_line = levelset_game_line(line);
        if ((line.fault == LEVELSET_SOUND) != (game_line == 0)) std::abort();
        for (int i = 0; i < LEVELSET_FIELDS; ++i) {
            if ((line.fields[i] != nullptr) != (i < line.missing_field)) std::abort();
            if (line.fields[i] && (line.fields[i] < line.text || line.fields[i] > line.text + sizeof line.text)) {
                std::abort();
            }
        }
    }
    std::fclose(file);
    return 0;
}
