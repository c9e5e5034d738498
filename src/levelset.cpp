#include "levelset.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Where the game stops with "Invalid level set" when field i has no end.
constexpr int GAME_FIELD_LINE[LEVELSET_FIELDS] = {169, 177, 185, 193};
constexpr char SEPARATOR = '|';
constexpr mode_t NEW_FILE_MODE = 0666;  // as fopen makes files, before the umask

// White space as the C locale knows it: such a first character makes a
// comment (or blank) line.
bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Cuts text into the fields in place; returns the first field without its
// end (the texture's end is the line end), or LEVELSET_FIELDS when all end.
int cut_fields(char* text, bool line_ended, char* fields[LEVELSET_FIELDS]) {
    for (int i = 0; i < LEVELSET_FIELDS; ++i) fields[i] = nullptr;
    char* start = text;
    for (int i = 0; i < LEVELSET_FIELDS - 1; ++i) {
        char* end = std::strchr(start, SEPARATOR);
        if (!end) return i;
        *end = '\0';
        fields[i] = start;
        start = end + 1;
    }
    if (!line_ended) return LEVELSET_FIELDS - 1;
    fields[LEVELSET_FIELDS - 1] = start;
    return LEVELSET_FIELDS;
}

int open_flags(const char* mode) {
    if (std::strcmp(mode, "rb") == 0) return O_RDONLY;
    if (std::strcmp(mode, "rb+") == 0) return O_RDWR;
    if (std::strcmp(mode, "wb+") == 0) return O_RDWR | O_CREAT | O_TRUNC;
    return -1;
}

}  // namespace

LevelSetOpen levelset_open(const char* path, const char* mode, std::FILE** file) {
    *file = nullptr;
    const int flags = open_flags(mode);
    if (flags < 0) {
        errno = EINVAL;
        return LEVELSET_OPEN_FAILED;
    }
    // Without O_NONBLOCK the open of a named pipe would wait for a writer.
    const int fd = open(path, flags | O_NONBLOCK | O_CLOEXEC, NEW_FILE_MODE);
    if (fd < 0) return LEVELSET_OPEN_FAILED;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return LEVELSET_OPEN_FAILED;
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        return LEVELSET_NOT_REGULAR;
    }
    *file = fdopen(fd, mode);
    if (!*file) {
        const int error = errno;
        close(fd);
        errno = error;
        return LEVELSET_OPEN_FAILED;
    }
    return LEVELSET_OPENED;
}

LevelSetReader levelset_reader(std::FILE* file) { return LevelSetReader{file, 1}; }

int levelset_next(LevelSetReader* reader, LevelSetLine* out) {
    std::FILE* file = reader->file;
    for (;;) {
        int c = std::getc(file);
        if (c == EOF) return std::ferror(file) ? -1 : 0;
        const int number = reader->line;
        const bool level = !is_space(c);
        std::size_t length = 0;  // counted up to one past the longest level line
        bool ended = false;
        bool nul = false;
        for (; c != EOF; c = std::getc(file)) {
            if (c == '\n' || c == '\r') {
                ended = true;
                if (c == '\r') {
                    const int next = std::getc(file);
                    if (next != '\n' && next != EOF) std::ungetc(next, file);
                }
                break;
            }
            if (!level) continue;  // a comment is read to its end and dropped
            if (c == '\0') nul = true;
            if (length <= LEVELSET_LONGEST_LINE) out->text[length++] = static_cast<char>(c);
        }
        if (std::ferror(file)) return -1;
        if (ended && reader->line < INT_MAX) ++reader->line;
        if (!level) continue;

        out->text[length] = '\0';
        out->line = number;
        const bool too_long = length > LEVELSET_LONGEST_LINE;
        out->missing_field = cut_fields(out->text, ended && !nul && !too_long, out->fields);
        if (too_long) {
            out->fault = LEVELSET_TOO_LONG;
        } else if (nul) {
            out->fault = LEVELSET_NUL_BYTE;
        } else if (out->missing_field < LEVELSET_FIELDS - 1) {
            out->fault = static_cast<LevelSetFault>(LEVELSET_NO_NAME_END + out->missing_field);
        } else if (out->missing_field == LEVELSET_FIELDS - 1) {
            out->fault = LEVELSET_NO_LINE_END;
        } else {
            out->fault = LEVELSET_SOUND;
        }
        return 1;
    }
}

int levelset_game_line(const LevelSetLine& line) {
    return line.fault == LEVELSET_SOUND ? 0 : GAME_FIELD_LINE[line.missing_field];
}

LevelSetRecord levelset_judge_record(const unsigned char record[LEVELSET_RECORD_BYTES],
                                     std::uint32_t* time) {
    const std::uint32_t t = std::uint32_t{record[0]} << 24 | std::uint32_t{record[1]} << 16 |
                            std::uint32_t{record[2]} << 8 | record[3];
    const unsigned char* initials = record + 4;
    if (t == 0) {
        for (int i = 4; i < LEVELSET_RECORD_BYTES; ++i) {
            if (record[i] != 0) return LEVELSET_RECORD_ZERO_TIME;
        }
        return LEVELSET_RECORD_EMPTY;
    }
    for (int i = 0; i < LEVELSET_INITIALS; ++i) {
        if (initials[i] == 0) return LEVELSET_RECORD_ZERO_INITIAL;
    }
    if (initials[LEVELSET_INITIALS] != 0) return LEVELSET_RECORD_NO_TERMINATOR;
    *time = t;
    return LEVELSET_RECORD_ACCEPTED;
}
