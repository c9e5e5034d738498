// Fuzzes the replay reader: any bytes as a replay file. A text it accepts must
// hold what the game relies on (whole runs, frames within a day) and read back
// the same once written; a text it refuses must name a line of the text.
#include "replay.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool same(const Replay& a, const Replay& b) {
    if (a.level_set != b.level_set || a.start != b.start || a.frames != b.frames) return false;
    if (a.levels.size() != b.levels.size() || a.runs.size() != b.runs.size()) return false;
    for (std::size_t i = 0; i < a.levels.size(); ++i) {
        const ReplayLevel& x = a.levels[i];
        const ReplayLevel& y = b.levels[i];
        if (x.number != y.number || x.best_time != y.best_time || x.map != y.map) return false;
    }
    for (std::size_t i = 0; i < a.runs.size(); ++i) {
        const ReplayRun& x = a.runs[i];
        const ReplayRun& y = b.runs[i];
        if (x.flags != y.flags || x.frames != y.frames || x.count != y.count) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Replay replay;
    ReplayError error{};
    if (!replay_parse(text, &replay, &error)) {
        const long lines = std::count(text.begin(), text.end(), '\n') + 1;
        if (error.line < 0 || error.line > lines || error.message.empty()) std::abort();
        return 0;
    }
    long frames = 0;
    for (const ReplayRun& run : replay.runs) {
        if (run.frames < 1 || run.count < 1) std::abort();
        frames += static_cast<long>(run.frames) * run.count;
    }
    if (frames != replay.frames || frames > REPLAY_MAX_FRAMES) std::abort();
    Replay again;
    if (!replay_parse(replay_write(replay), &again, &error) || !same(replay, again)) std::abort();
    return 0;
}
