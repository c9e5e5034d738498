/*
 * Writes test inputs to disk and wraps process-wide state in scoped objects. The PNG writers pack
 * Rgba pixels or palette entries into a byte buffer and pass it to libpng's simplified API through
 * write_simplified, which records a failure without stopping the test. write_wav builds the RIFF
 * header byte by byte with put_le and hands the result to write_file. TempDir, ScopedEnv and
 * CaptureStdout each change something in the constructor (a new folder, a variable, file
 * descriptor 1) and undo it in the destructor, so each must outlive the code that relies on the
 * change.
 */
#include "fixtures.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace fixture {
namespace {

// ADD_FAILURE does not return early, so png_image_free runs whether or not the write succeeded.
void write_simplified(const std::string& path, png_imagep image, const void* buffer,
                      const void* colormap) {
    // A row stride of 0 means the rows follow one another with no padding, which is how the
    // buffers built here are laid out.
    if (!png_image_write_to_file(image, path.c_str(), 0, buffer, 0, colormap)) {
        ADD_FAILURE() << "cannot write " << path << ": " << image->message;
    }
    png_image_free(image);
}

void write_direct(const std::string& path, int width, int height,
                  const std::vector<Rgba>& pixels, bool alpha) {
    // libpng reads width * height pixels from the buffer, so the pixel count must match.
    EXPECT_EQ(pixels.size(), static_cast<std::size_t>(width) * height);
    const int channels = alpha ? 4 : 3;
    std::vector<std::uint8_t> buffer;
    buffer.reserve(pixels.size() * channels);
    for (const Rgba& p : pixels) {
        // Three bytes a pixel, or four with alpha: a 2x2 RGBA picture is 16 bytes.
        buffer.insert(buffer.end(), {p.r, p.g, p.b});
        if (alpha) buffer.push_back(p.a);
    }
    // Value-initialised, so fields not set here, such as flags and colormap_entries, start at
    // zero.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    write_simplified(path, &image, buffer.data(), nullptr);
}

// Lowest byte first: put_le(out, 0x12345678, 4) appends 78 56 34 12, and with bytes 2 only the low
// half is kept.
void put_le(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

}  // namespace

void write_png_rgb(const std::string& path, int width, int height, const std::vector<Rgba>& pixels) {
    write_direct(path, width, height, pixels, false);
}

void write_png_rgba(const std::string& path, int width, int height, const std::vector<Rgba>& pixels) {
    write_direct(path, width, height, pixels, true);
}

void write_png_paletted(const std::string& path, int width, int height,
                        const std::vector<std::uint8_t>& indices, const std::vector<Rgba>& palette) {
    EXPECT_EQ(indices.size(), static_cast<std::size_t>(width) * height);
    std::vector<std::uint8_t> colormap;
    // Only RGB triples go into the colormap, so the palette's alpha is not written.
    for (const Rgba& p : palette) colormap.insert(colormap.end(), {p.r, p.g, p.b});
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = static_cast<png_uint_32>(palette.size());
    write_simplified(path, &image, indices.data(), colormap.data());
}

void write_wav(const std::string& path, int rate, int channels, int bits,
               const std::vector<std::uint8_t>& data) {
    // Bytes per frame: 1 for mono 8-bit, 4 for stereo 16-bit. The byte rate written below is rate
    // * block.
    const int block = channels * bits / 8;
    std::string out = "RIFF";
    // The RIFF size counts everything after this field: 4 bytes for WAVE, 24 for the fmt chunk and
    // 8 for the data header, hence 36 plus the data.
    put_le(out, static_cast<std::uint32_t>(36 + data.size()), 4);
    out += "WAVEfmt ";
    // A fmt chunk of 16 bytes is the plain PCM layout with no extension.
    put_le(out, 16, 4);
    put_le(out, 1, 2);  // PCM
    put_le(out, channels, 2);
    put_le(out, rate, 4);
    put_le(out, rate * block, 4);
    put_le(out, block, 2);
    put_le(out, bits, 2);
    out += "data";
    put_le(out, static_cast<std::uint32_t>(data.size()), 4);
    out.append(data.begin(), data.end());
    write_file(path, out);
}

void write_file(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary);
    file << text;
    // The state is checked after the write, so a failed open and a failed write are both reported.
    if (!file) ADD_FAILURE() << "cannot write " << path;
}

std::string read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    // If the file cannot be opened, the iterators start at end and the result is empty.
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TempDir::TempDir() {
    // mkdtemp fills in the trailing X's in place, so the string serves as its buffer and holds the
    // created path afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "gyrotube-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ignored);
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied into old_ before setenv runs, because the pointer from getenv may
    // not stay valid once the environment changes.
    const char* old = std::getenv(name);
    was_set_ = old != nullptr;
    if (old) old_ = old;
    if (value) {
        setenv(name, value, 1);
    } else {
        unsetenv(name);
    }
}

ScopedEnv::~ScopedEnv() {
    if (was_set_) {
        setenv(name_.c_str(), old_.c_str(), 1);
    } else {
        unsetenv(name_.c_str());
    }
}

CaptureStdout::CaptureStdout() {
    // Output buffered before the capture is flushed to the real standard output, not into the
    // file.
    std::fflush(stdout);
    char pattern[] = "/tmp/gyrotube-stdout-XXXXXX";
    const int fd = mkstemp(pattern);
    file_ = pattern;
    // The original fd 1 is kept for text() to restore. The temporary fd can then be closed,
    // because fd 1 now holds the file open.
    saved_fd_ = dup(1);
    dup2(fd, 1);
    close(fd);
}

// Restoring fd 1 and removing the file happen here even if the test never asked for the text.
CaptureStdout::~CaptureStdout() { text(); }

std::string CaptureStdout::text() {
    // done_ makes repeated calls return the saved text_ without touching the descriptors again.
    if (!done_) {
        // Flushed before fd 1 is restored, so whatever C stdio still buffers lands in the file.
        std::fflush(stdout);
        dup2(saved_fd_, 1);
        close(saved_fd_);
        text_ = read_file(file_);
        std::remove(file_.c_str());
        done_ = true;
    }
    return text_;
}

}  // namespace fixture
