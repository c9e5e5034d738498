/*
 * Keeps the title's level choice and the furthest level reached, shared across passes. choice_load
 * or choice_set resets that state first. Then, each pass, choice_before runs before the rules step
 * the ride and choice_after runs after them, while choice_draw paints over the title. held_before
 * and state_before carry the previous pass's directions and state, so presses and level entries
 * are caught as changes between passes. The reached file is rewritten only when the furthest level
 * grows.
 */
#include "choice.h"

#include "fatal.h"
#include "levels.h"
#include "levelset.h"
#include "screens.h"
#include "video.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <error.h>

int choice_reached;
int choice_level;

namespace {

constexpr const char* BEST_TIMES_EXTENSION = ".hi";
constexpr const char* REACHED_EXTENSION = ".reached";
constexpr std::size_t REACHED_TEXT = 16;  // "2147483647\n" and room

// The choice's lines on the title, centred between the banner and the prompt.
constexpr int LEVEL_Y = 150;
constexpr int BEST_Y = 166;
constexpr std::size_t LEVEL_TEXT = sizeof "< Level -2147483648: " + LEVELSET_LONGEST_LINE + sizeof " >";
constexpr std::size_t BEST_TEXT = sizeof "Best " + RIDE_TIME_TEXT + sizeof " by " + 4;

std::string reached_file;  // where choice_reached is kept, or empty: nowhere
bool write_warned;
ControlFlags held_before;  // the directions held in the pass before
GameState state_before = STATE_TITLE;

// Writes to a mkstemp temporary beside the file and renames it over the file, so readers see
// either the old number or the new one whole. On any failure the temporary is removed and one
// warning is printed for the whole run.
void keep_reached() {
    if (reached_file.empty()) return;
    const std::string temporary = reached_file + ".XXXXXX";
    std::string name = temporary;
    const int file = mkstemp(name.data());
    char text[REACHED_TEXT];
    const int length = std::snprintf(text, sizeof text, "%d\n", choice_reached);
    bool written = file >= 0 && write(file, text, static_cast<std::size_t>(length)) == length;
    // Saved at once, because close and remove may overwrite errno. The warning reports rename's
    // error when the write succeeded, else the error from open or write.
    const int error_number = errno;
    if (file >= 0 && close(file) != 0) written = false;
    if (written && std::rename(name.c_str(), reached_file.c_str()) == 0) return;
    const int failure = written ? errno : error_number;
    if (file >= 0) std::remove(name.c_str());
    if (!write_warned) error(0, failure, "cannot keep the level reached in %s", reached_file.c_str());
    write_warned = true;
}

// True only on the pass where a direction goes from released to held, so holding Left moves the
// choice one level, not one level per pass.
bool pressed(ControlFlags flags, ControlFlags direction) { return (flags & direction) && !(held_before & direction); }

}  // namespace

std::string choice_reached_path(const char* level_set) {
    char* best_times = levels_best_times_file(level_set, true);
    if (!best_times) fatal_message(ENOMEM, "level reached path");
    std::string path = best_times;
    std::free(best_times);
    const std::size_t extension = std::strlen(BEST_TIMES_EXTENSION);
    // Only a trailing ".hi" is stripped: "set.hi" and "set" both become "set.reached".
    if (path.size() >= extension && path.compare(path.size() - extension, extension, BEST_TIMES_EXTENSION) == 0) {
        path.resize(path.size() - extension);
    }
    return path + REACHED_EXTENSION;
}

void choice_load(const char* level_set) {
    // Called first so that every early return below leaves the choice on at level 1.
    choice_set(1);
    reached_file = choice_reached_path(level_set);
    std::FILE* file = std::fopen(reached_file.c_str(), "r");
    if (!file) return;
    char text[REACHED_TEXT] = "";
    const bool read = std::fgets(text, sizeof text, file) != nullptr;
    std::fclose(file);
    char* end = nullptr;
    const long reached = read ? std::strtol(text, &end, 10) : 0;
    // Rejects an empty file, text without a leading number, anything but a newline after it, and
    // values outside 1..INT_MAX.
    if (!read || end == text || (*end != '\n' && *end != '\0') || reached < 1 || reached > INT_MAX) {
        std::fprintf(stderr, "%s: no level number; level 1 is reached\n", reached_file.c_str());
        return;
    }
    choice_reached = static_cast<int>(reached);
}

void choice_set(int reached) {
    choice_reached = reached;
    choice_level = 0;
    held_before = 0;
    state_before = STATE_TITLE;
    reached_file.clear();
}

void choice_before(Ride* ride, const LevelSet& set, ControlFlags flags) {
    const ControlFlags held = flags & (CTRL_LEFT | CTRL_RIGHT);
    // The highest offered index: reached 3 with 10 levels gives 2, reached 12 with 10 levels gives
    // 9. When the choice is off, reached 0 gives -1 and nothing moves.
    const int last = (choice_reached < set.count ? choice_reached : set.count) - 1;
    if (ride->state == STATE_TITLE && last > 0) {
        if (pressed(flags, CTRL_LEFT) && choice_level > 0) --choice_level;
        if (pressed(flags, CTRL_RIGHT) && choice_level < last) ++choice_level;
        if (choice_level > last) choice_level = last;
        // Re-sent on every title pass that holds A or B, so the ride starts the level shown.
        if (flags & CTRL_ACTION) ride->level = choice_level;
    }
    held_before = held;
}

void choice_after(const Ride& ride) {
    // Only a step straight from FINISHED to RUNUP counts as entering a level, so starting from the
    // title never raises the level reached.
    const bool entered_next = ride.state == STATE_RUNUP && state_before == STATE_FINISHED;
    state_before = ride.state;
    // Entering index 2 (the third level) raises the furthest reached to 3 only if it was below 3.
    if (choice_reached == 0 || !entered_next || ride.level + 1 <= choice_reached) return;
    choice_reached = ride.level + 1;
    keep_reached();
}

void choice_draw(SDL_Surface* surface, const Ride& ride, const LevelSet& set) {
    const int last = (choice_reached < set.count ? choice_reached : set.count) - 1;
    if (ride.state != STATE_TITLE || last <= 0) return;
    const Level& level = set.levels[choice_level];
    char text[LEVEL_TEXT];
    std::snprintf(text, sizeof text, "%s Level %d: %s %s", choice_level > 0 ? "<" : " ", choice_level + 1,
                  level.name, choice_level < last ? ">" : " ");
    video_draw_text(screens_font, text, VIDEO_CENTRE, LEVEL_Y, surface);
    char time[RIDE_TIME_TEXT];
    ride_format_time(time, sizeof time, level.best_time, '.');
    char best[BEST_TEXT];
    std::snprintf(best, sizeof best, "Best %s by %s", time, level.best_initials);
    video_draw_text(screens_font, best, VIDEO_CENTRE, BEST_Y, surface);
}
