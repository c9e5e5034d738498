// glibc's error() and error_at_line(), which the browser's C library (musl)
// lacks: the same lines on standard error, "gyrotube: [FILE:LINE: ]MESSAGE[:
// STRERROR]", and an exit with the status when it is not 0. On the include
// path of the browser's build only (cmake/web.cmake).
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

inline void error_report(int status, int error_number, const char* file, unsigned line, const char* format,
                         va_list arguments) {
    std::fflush(stdout);
    std::fputs("gyrotube: ", stderr);
    if (file) std::fprintf(stderr, "%s:%u: ", file, line);
    std::vfprintf(stderr, format, arguments);
    if (error_number != 0) std::fprintf(stderr, ": %s", std::strerror(error_number));
    std::fputc('\n', stderr);
    if (status != 0) std::exit(status);
}

__attribute__((format(printf, 3, 4))) inline void error(int status, int error_number, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    error_report(status, error_number, nullptr, 0, format, arguments);
    va_end(arguments);
}

__attribute__((format(printf, 5, 6))) inline void error_at_line(int status, int error_number, const char* file,
                                                                unsigned line, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    error_report(status, error_number, file, line, format, arguments);
    va_end(arguments);
}
