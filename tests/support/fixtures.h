// Fixtures shared by the tests: small pictures and sounds written on the fly,
// temporary folders, and captured output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixture {

struct Rgba {
    std::uint8_t r, g, b, a;
};

// Writes a PNG of width x height from row-major pixels: 24-bit RGB (alpha
// dropped), 32-bit RGBA, or 8-bit paletted (pixels are then indices into
// palette). Fails the current test on error.
void write_png_rgb(const std::string& path, int width, int height, const std::vector<Rgba>& pixels);
void write_png_rgba(const std::string& path, int width, int height, const std::vector<Rgba>& pixels);
void write_png_paletted(const std::string& path, int width, int height,
                        const std::vector<std::uint8_t>& indices, const std::vector<Rgba>& palette);

// Writes a PCM WAV file with the given header fields and raw data bytes
// (format tag 1; bits 8 or 16; data as it should appear in the file).
void write_wav(const std::string& path, int rate, int channels, int bits,
               const std::vector<std::uint8_t>& data);

// Writes text to a file as it stands.
void write_file(const std::string& path, const std::string& text);

// Reads a whole file as bytes (empty if it cannot be read).
std::string read_file(const std::string& path);

// A fresh temporary folder, removed with its contents at the end of scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Sets an environment variable (null: unsets it) until the end of scope,
// when its earlier value is put back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_, old_;
    bool was_set_;
};

// Captures what this process writes to standard output (fd 1, C stdio
// flushed) between construction and text().
class CaptureStdout {
public:
    CaptureStdout();
    ~CaptureStdout();
    CaptureStdout(const CaptureStdout&) = delete;
    CaptureStdout& operator=(const CaptureStdout&) = delete;
    std::string text();  // stops the capture and returns what was written

private:
    int saved_fd_;
    std::string file_;
    bool done_ = false;
    std::string text_;
};

}  // namespace fixture
