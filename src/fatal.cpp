/*
 * Turns an unrecoverable condition into one line on standard error and an exit. The glibc error
 * and error_at_line calls print the program name, an optional file and line, the message and, for
 * a nonzero error number, that error's text. Every function except fatal_plain goes through one of
 * those calls.
 */
#include "fatal.h"

#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <error.h>

void fatal(const FatalSite& site, int error_number, const char* message) {
    error_at_line(site.status, error_number, site.source, static_cast<unsigned>(site.line), "%s", message);
    std::abort();  // not reached: error_at_line exits with the site's status
}

void fatal_out_of_memory(const FatalSite& site) {
    const int error_number = errno;  // the allocation's, whatever the library does next
    SDL_Error(SDL_ENOMEM);
    fatal(site, error_number, SDL_GetError());
}

void fatal_plain(const char* message) {
    // fputs adds no newline, so the message must end with its own.
    std::fputs(message, stderr);
    std::exit(FATAL_STATUS);
}

void fatal_message(int error_number, const char* message) {
    error(FATAL_STATUS, error_number, "%s", message);
    std::abort();  // not reached
}

void fatal_in_file(const char* file, int line, const char* message) {
    if (line == 0 && file[0] == '\0') fatal_message(0, message);
    if (line == 0) error(FATAL_STATUS, 0, "%s: %s", file, message);
    error_at_line(FATAL_STATUS, 0, file, static_cast<unsigned>(line), "%s", message);
    std::abort();  // not reached
}
