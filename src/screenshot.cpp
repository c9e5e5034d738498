#include "screenshot.h"

#include <cerrno>
#include <cstdio>
#include <error.h>
#include <string>
#include <vector>

namespace {

struct Shot {
    long update;
    const char* file;
};

std::vector<Shot> wanted;
long updates;  // frame periods handed to the update since the start

}  // namespace

void screenshot_at(long update, const char* file) { wanted.push_back({update, file}); }

bool screenshot_count(int frames) {
    if (wanted.empty()) return false;
    updates += frames;
    for (const Shot& shot : wanted) {
        if (shot.update <= updates) return true;
    }
    return false;
}

void screenshot_save(SDL_Surface* surface) {
    for (auto shot = wanted.begin(); shot != wanted.end();) {
        if (shot->update > updates) {
            ++shot;
            continue;
        }
        // Written whole under another name first: a test waiting for the
        // file never reads half a picture.
        const std::string part = std::string(shot->file) + ".part";
        if (SDL_SaveBMP(surface, part.c_str()) != 0) {
            error(1, 0, "cannot save the frame after update %ld to %s: %s", shot->update, shot->file, SDL_GetError());
        }
        if (std::rename(part.c_str(), shot->file) != 0) {
            error(1, errno, "cannot save the frame after update %ld to %s", shot->update, shot->file);
        }
        shot = wanted.erase(shot);
    }
}
