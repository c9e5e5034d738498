// Fuzzes the game's best-times reader: the first byte is the number of
// levels (1..64), the rest the best-times file.
#include "game.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
constexpr int MAX_LEVELS = 64;
Level levels[MAX_LEVELS];
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The reader logs a line per record; the fuzzer's own output stays readable.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    levels_set.count = data[0] % MAX_LEVELS + 1;
    for (Level& level : levels) {
        level.best_time = 599999;
        std::memcpy(level.best_initials, "zil", 4);
    }
    levels_set.levels = levels;
    std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data + 1), size - 1, "rb");
    if (!file) return 0;
    levels_read_best_times(file);
    std::fclose(file);
    for (int i = 0; i < levels_set.count; ++i) {
        const Level& level = levels[i];
        if (level.best_time == 0 || level.best_initials[3] != 0) std::abort();
        for (int c = 0; c < 3; ++c) {
            if (level.best_initials[c] == 0) std::abort();
        }
    }
    levels_set.levels = nullptr;
    levels_set.count = 0;
    return 0;
}
