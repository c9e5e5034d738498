#include "session.h"

#include "cache.h"
#include "choice.h"
#include "fatal.h"
#include "levelset.h"
#include "replay.h"
#include "tunnel.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <error.h>
#include <vector>

namespace {

constexpr const char* BEST_TIMES_EXTENSION = ".hi";
constexpr const char* BEST_RUN_SUFFIX = ".replay";

// Recording: every pass since session_record.
bool recording;
bool recording_saved;                  // written (or tried) at the session's end
std::string recording_path;
Replay recorded;
std::vector<int> recorded_best_times;  // each level's best time when the recording began
bool recording_full;                   // the recording reached REPLAY_MAX_FRAMES

// Best runs: the passes of the attempt in progress since its run-up began.
bool keeping_best_runs;
std::string best_run_set;
Replay attempt;
bool attempt_full;

// Playback: every replay of the chain, loaded and checked before any is
// played.
struct Loaded {
    std::string path;
    Replay replay;
};
std::vector<Loaded> chain;
bool playing;
std::string playing_path;
Replay played;
std::size_t run_index;
int run_done;  // updates of runs[run_index] already handed out

std::FILE* report;

std::uint64_t map_fingerprint(const LevelMap* map) { return replay_map_fingerprint(map->rings, map->count); }

bool in_level(GameState state) {
    return state == STATE_RUNUP || state == STATE_RACE || state == STATE_PAUSED;
}

void report_line(const char* outcome) {
    if (!report) return;
    std::fprintf(report, "level %d \"%s\": %s\n", game_ride.level + 1, levels_set.levels[game_ride.level].name, outcome);
}

// A level's entry for a replay, with the map now in the view (the level has
// just started).
ReplayLevel level_entry(int best_time) {
    return {game_ride.level + 1, best_time, map_fingerprint(levels_set.levels[game_ride.level].map), 0};
}

bool write_recording() {
    recording_saved = true;
    if (!replay_save(recording_path.c_str(), recorded)) {
        error(0, errno, "cannot write the replay %s", recording_path.c_str());
        return false;
    }
    std::printf("Replay written: %s\n", recording_path.c_str());
    return true;
}

// Exit handler: a session that ends by a fatal error keeps its ride too.
void save_recording() {
    if (!recording_saved) write_recording();
}

void keep_pass(Replay* replay, bool* full, ControlFlags flags, int frames, const char* what) {
    if (*full || replay_append(replay, flags, frames)) return;
    *full = true;
    std::printf("%s stopped: a replay holds at most a day of play\n", what);
}

void write_best_run() {
    const std::string path = session_best_run_path(best_run_set.c_str(), game_ride.level + 1);
    if (replay_save(path.c_str(), attempt)) {
        std::printf("Best run kept: %s\n", path.c_str());
    } else {
        error(0, errno, "cannot keep the best run %s", path.c_str());
    }
}

// The ride that set the record is kept while the record is still its own:
// of two games on one set, the run of the record that stands.
void save_best_run() {
    if (attempt_full) return;
    levels_while_record_is(game_ride.level, game_ride.best_time, game_ride.best_initials, write_best_run);
}

// Line 0: the file as a whole (it cannot be read).
[[noreturn]] void refuse(int line, const std::string& message) {
    fatal_in_file(playing_path.c_str(), line, message.c_str());
}

// The ride's level has just started: in a played replay it must be one
// the replay lists, checked at its start.
void level_started() {
    const int level = game_ride.level;
    if (playing && !replay_level(played, level + 1)) {
        refuse(played.start_line, "level " + std::to_string(level + 1) + " is ridden but not listed");
    }
    if (recording && !replay_level(recorded, level + 1)) {
        recorded.levels.push_back(level_entry(recorded_best_times[static_cast<std::size_t>(level)]));
    }
    if (keeping_best_runs) {
        attempt = Replay{};
        attempt.level_set = best_run_set;
        attempt.start = level + 1;
        attempt.levels.push_back(level_entry(game_ride.best_time));
        attempt_full = false;
    }
}

}  // namespace

void session_record(const char* path, const char* level_set) {
    recording = true;
    recording_path = path;
    recorded = Replay{};
    recorded.level_set = level_set;
    recorded.reached = choice_reached;
    recorded_best_times.clear();
    for (int i = 0; i < levels_set.count; ++i) recorded_best_times.push_back(levels_set.levels[i].best_time);
    if (game_ride.state == STATE_RUNUP) {
        recorded.start = game_ride.level + 1;
        level_started();
    }
    recording_saved = false;
    std::atexit(save_recording);
}

void session_keep_best_runs(const char* level_set) {
    keeping_best_runs = true;
    best_run_set = level_set;
    if (game_ride.state == STATE_RUNUP) level_started();
}

std::string session_best_run_path(const char* level_set, int level) {
    char* best_times = levels_best_times_file(level_set, true);
    if (!best_times) {
        fatal_message(ENOMEM, "best-run path");
    }
    std::string path = best_times;
    std::free(best_times);
    const std::size_t extension = std::strlen(BEST_TIMES_EXTENSION);
    if (path.size() >= extension && path.compare(path.size() - extension, extension, BEST_TIMES_EXTENSION) == 0) {
        path.resize(path.size() - extension);
    }
    return path + "-" + std::to_string(level) + BEST_RUN_SUFFIX;
}

void session_load_replays(const std::vector<const char*>& paths) {
    chain.clear();
    for (const char* path : paths) {
        chain.push_back({path, Replay{}});
        playing_path = path;
        ReplayError problem;
        if (!replay_load(path, &chain.back().replay, &problem)) refuse(problem.line, problem.message);
    }
}

namespace {

// Sets the level set a replay names and checks the replay against it: the
// set can be read, the levels it lists are in it with their maps as they
// were, and their records are the replay's.
void set_up_played(const Replay& replay) {
    FILE* file = nullptr;
    switch (levelset_open(data_path(replay.level_set.c_str()), "rb", &file)) {
    case LEVELSET_OPENED: std::fclose(file); break;
    case LEVELSET_NOT_REGULAR:
        refuse(replay.set_line, "the level set \"" + replay.level_set + "\" cannot be loaded: not a regular file");
    case LEVELSET_OPEN_FAILED:
        refuse(replay.set_line, "the level set \"" + replay.level_set + "\" cannot be loaded: " + std::strerror(errno));
    }
    game_load_level_set(replay.level_set.c_str(), false);
    if (replay.start > levels_set.count) {
        refuse(replay.start_line, "level " + std::to_string(replay.start) + " is past the level set's " +
                                      std::to_string(levels_set.count) + " levels");
    }
    for (const ReplayLevel& entry : replay.levels) {
        if (entry.number > levels_set.count) {
            refuse(entry.line, "level " + std::to_string(entry.number) + " is past the level set's " +
                                   std::to_string(levels_set.count) + " levels");
        }
        Level& level = levels_set.levels[entry.number - 1];
        level.map = tunnel_load_level_map(level.map_path);
        if (map_fingerprint(level.map) != entry.map) {
            refuse(entry.line, "level " + std::to_string(entry.number) + "'s map \"" + level.map_path +
                                   "\" has changed since the ride was recorded");
        }
        level.best_time = entry.best_time;
    }
}

// Rides the replay through the rules alone, without a sound or a picture,
// to find any level it enters that it does not list before it is watched.
void check_levels_ridden(const Replay& replay) {
    const std::vector<Level> kept(levels_set.levels, levels_set.levels + levels_set.count);
    Ride ride = ride_title(levels_set);
    RideEvents events{};
    const auto entered = [&] {
        for (int i = 0; i < events.count; ++i) {
            const RideEvent& e = events.list[i];
            if (e.kind == RIDE_RECORD) {
                Level& level = levels_set.levels[ride.level];
                level.best_time = ride.best_time;
                std::memcpy(level.best_initials, ride.best_initials, RIDE_INITIALS);
            }
            if (e.kind != RIDE_LEVEL_ENTERED || ride.state != STATE_RUNUP) continue;
            if (!replay_level(replay, ride.level + 1)) {
                refuse(replay.start_line, "level " + std::to_string(ride.level + 1) + " is ridden but not listed");
            }
        }
    };
    if (replay.start != REPLAY_FROM_TITLE) {
        ride_start_level(&ride, levels_set, replay.start - 1, &events);
        entered();
    }
    // The title's choices as the playback will make them.
    choice_set(replay.reached);
    for (const ReplayRun& run : replay.runs) {
        for (int i = 0; i < run.count; ++i) {
            choice_before(&ride, levels_set, run.flags);
            ride_step(&ride, levels_set, run.flags, run.frames, &events);
            choice_after(ride);
            entered();
        }
    }
    std::copy(kept.begin(), kept.end(), levels_set.levels);
}

}  // namespace

void session_check_replays() {
    for (const Loaded& loaded : chain) {
        playing_path = loaded.path;
        set_up_played(loaded.replay);
        check_levels_ridden(loaded.replay);
    }
}

std::size_t session_replays() { return chain.size(); }

void session_play(std::size_t index) {
    playing_path = chain[index].path;
    played = chain[index].replay;
    std::printf("Playing replay: %s\n", playing_path.c_str());
    set_up_played(played);
    playing = true;
    // A ride watched is not the player's: its records are not their best runs.
    keeping_best_runs = false;
    run_index = 0;
    run_done = 0;
    choice_set(played.reached);
    // The ride's own record of the level it starts on is the replay's.
    game_ride = ride_title(levels_set);
    if (played.start == REPLAY_FROM_TITLE) return;
    game_start_level(played.start - 1);
    level_started();
}

bool session_next(ControlFlags* flags, int* frames) {
    if (run_index >= played.runs.size()) return false;
    const ReplayRun& run = played.runs[run_index];
    *flags = run.flags;
    *frames = run.frames;
    if (++run_done == run.count) {
        ++run_index;
        run_done = 0;
    }
    return true;
}

void session_report(std::FILE* out) { report = out; }

void session_update(ControlFlags flags, int frames) {
    if (recording) keep_pass(&recorded, &recording_full, flags, frames, "Recording");
    const RideEvents& events = game_update(flags, frames);
    for (int i = 0; i < events.count; ++i) {
        const RideEvent& e = events.list[i];
        if (e.kind == RIDE_LEVEL_ENTERED && game_ride.state == STATE_RUNUP) {
            level_started();
            return;  // the pass that starts a level is not part of its ride
        }
    }
    if (keeping_best_runs) keep_pass(&attempt, &attempt_full, flags, frames, "Best run");
    for (int i = 0; i < events.count; ++i) {
        const RideEvent& e = events.list[i];
        if (e.kind == RIDE_RACE_FINISHED) {
            char time[RIDE_TIME_TEXT];
            ride_format_time(time, sizeof time, static_cast<int>(e.value), '.');
            report_line((std::string("finished in ") + time).c_str());
        } else if (e.kind == RIDE_RACE_CRASHED) {
            report_line(("crashed at ring " + std::to_string(e.value)).c_str());
        } else if (e.kind == RIDE_RECORD && keeping_best_runs) {
            save_best_run();
        }
    }
}

bool session_quit() {
    if (game_ride.state == STATE_NAME_ENTRY) {
        RideEvents events;
        ride_end_name_entry(&game_ride, &events);
        game_carry_out(events);
        if (keeping_best_runs) save_best_run();
    }
    return !recording || write_recording();
}

void session_end() {
    if (in_level(game_ride.state)) report_line("quit");
}
