// Fuzzes the replay file as the game opens and writes it: the first byte
// says how the rest reaches replay_load (a file, a symlink to one, the same
// text with CRLF line ends, a folder, a FIFO with no writer), the rest is the
// file. A file must read exactly as replay_parse reads its text; a folder
// or a FIFO must be refused as a whole at once (a wait shows as a timeout).
// A replay read is saved with replay_save, through a symlink every other
// time, and must read back the same, leaving no file but its own.
#include "replay.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum Kind { FILE_AS_IS, SYMLINK, CRLF, FOLDER, FIFO, KINDS };

std::string folder;  // the fuzzer's own, made at start and removed at exit

std::string in(const char* name) { return folder + "/" + name; }

void write(const std::string& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fclose(file) != 0) {
        std::abort();
    }
}

bool same(const Replay& a, const Replay& b) { return replay_write(a) == replay_write(b); }

void remove_folder() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// The names the folder holds besides the fixed ones.
std::set<std::string> names() {
    std::set<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) out.insert(entry.path().filename());
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A memory-backed folder where there is one: replay_save syncs each file.
    std::error_code error;
    const std::string base = std::filesystem::is_directory("/dev/shm", error)
                                 ? "/dev/shm"
                                 : std::filesystem::temp_directory_path().string();
    std::string pattern = base + "/gyrotube-replay-file-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    folder = pattern;
    std::atexit(remove_folder);
    if (mkdir(in("folder").c_str(), 0777) != 0 || mkfifo(in("fifo").c_str(), 0666) != 0 ||
        symlink("replay", in("link").c_str()) != 0 || symlink("saved", in("saved-link").c_str()) != 0) {
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const Kind kind = static_cast<Kind>(data[0] % KINDS);
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    Replay expected;
    ReplayError expected_error{};
    const bool parsed = replay_parse(text, &expected, &expected_error);

    std::string file_text = text;
    if (kind == CRLF) {
        if (text.find('\r') != std::string::npos) return 0;  // its lines would end otherwise
        file_text.clear();
        for (const char c : text) file_text += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    write(in("replay"), file_text);
    const char* const opened = kind == SYMLINK ? "link" : kind == FOLDER ? "folder" : kind == FIFO ? "fifo" : "replay";

    Replay replay;
    ReplayError error{-1, ""};
    const bool loaded = replay_load(in(opened).c_str(), &replay, &error);
    if (kind == FOLDER || kind == FIFO) {
        if (loaded || error.line != 0 || error.message.empty()) std::abort();
        return 0;
    }
    if (loaded != parsed) std::abort();
    if (!loaded) {
        if (error.line != expected_error.line || error.message != expected_error.message) std::abort();
        return 0;
    }
    if (!same(replay, expected)) std::abort();

    const bool through_link = data[0] / KINDS % 2 == 1;
    if (!replay_save(in(through_link ? "saved-link" : "saved").c_str(), replay)) std::abort();
    Replay back;
    if (!replay_load(in("saved").c_str(), &back, &error) || !same(back, replay)) std::abort();
    struct stat status;
    if (lstat(in("saved-link").c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) std::abort();
    const std::set<std::string> expected_names = {"folder", "fifo", "link", "replay", "saved", "saved-link"};
    if (names() != expected_names) std::abort();
    return 0;
}
