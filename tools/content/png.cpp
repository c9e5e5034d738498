// Writing PNG files: the generator's pictures, and gyrotube-check's route
// pictures.
#include "content.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace content {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

std::string system_reason(const std::string& what) { return what + ": " + std::strerror(errno); }

// A temporary file beside the target, removed unless kept.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& target) {
        const std::size_t slash = target.rfind('/');
        const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
        name_ = target.substr(0, base) + "." + target.substr(base) + ".XXXXXX";
        const int fd = mkstemp(&name_[0]);
        if (fd < 0) throw std::runtime_error(system_reason(target + ": cannot create"));
        // mkstemp makes the file for its owner only; a picture is as
        // readable as any other file the user makes.
        const mode_t mask = umask(0);
        umask(mask);
        file_.reset(fchmod(fd, DEFAULT_FILE_MODE & ~mask) == 0 ? fdopen(fd, "wb") : nullptr);
        if (!file_) {
            const int error = errno;
            close(fd);
            unlink(name_.c_str());
            errno = error;
            throw std::runtime_error(system_reason(target + ": cannot create"));
        }
    }
    ~TemporaryFile() {
        if (!kept_) unlink(name_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    std::FILE* file() const { return file_.get(); }
    const std::string& name() const { return name_; }
    // Closes the file; false (errno set) when what was written did not reach it.
    bool close_file() {
        std::FILE* f = file_.release();
        return std::fclose(f) == 0;
    }
    void keep() { kept_ = true; }

private:
    static constexpr mode_t DEFAULT_FILE_MODE = 0666;
    std::string name_;
    std::unique_ptr<std::FILE, FileCloser> file_;
    bool kept_ = false;
};

// Encodes rows of 8-bit channels (three for PNG_COLOR_TYPE_RGB, four for
// PNG_COLOR_TYPE_RGB_ALPHA) into file; false when libpng gives up.
bool encode_png(std::FILE* file, int w, int h, int colour_type, std::vector<png_bytep>& rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // libpng reports errors by longjmp; nothing here needs unwinding past it.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, w, h, 8, colour_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Writes the picture through a temporary file in the target's folder, renamed
// over the target once whole: an interrupted run never leaves half a picture
// under the target's name. A target that exists and is no regular file (a
// pipe, a device, a folder) is refused, never opened, so nothing waits on it.
void write_png_rows(const std::string& path, int w, int h, int colour_type, std::vector<png_bytep>& rows) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        throw std::runtime_error(path + ": not a regular file");
    }
    TemporaryFile temporary(path);
    if (!encode_png(temporary.file(), w, h, colour_type, rows)) throw std::runtime_error(path + ": PNG write failed");
    if (!temporary.close_file()) throw std::runtime_error(system_reason(path + ": write failed"));
    if (std::rename(temporary.name().c_str(), path.c_str()) != 0) {
        throw std::runtime_error(system_reason(path + ": cannot replace"));
    }
    temporary.keep();
}

}  // namespace

void write_png(const std::string& path, const Image& image) {
    std::vector<png_bytep> rows(image.h);
    for (int y = 0; y < image.h; ++y)
        rows[y] = const_cast<png_bytep>(reinterpret_cast<const png_byte*>(&image.px[static_cast<std::size_t>(y) * image.w]));
    write_png_rows(path, image.w, image.h, PNG_COLOR_TYPE_RGB, rows);
}

void write_png_rgba(const std::string& path, const Image& image, const std::vector<std::uint8_t>& alpha) {
    if (alpha.size() != image.px.size()) throw std::runtime_error(path + ": alpha does not cover the picture");
    std::vector<png_byte> rgba;
    rgba.reserve(alpha.size() * 4);
    for (std::size_t i = 0; i < alpha.size(); ++i) {
        rgba.insert(rgba.end(), {image.px[i].r, image.px[i].g, image.px[i].b, alpha[i]});
    }
    std::vector<png_bytep> rows(image.h);
    for (int y = 0; y < image.h; ++y) rows[y] = &rgba[static_cast<std::size_t>(y) * image.w * 4];
    write_png_rows(path, image.w, image.h, PNG_COLOR_TYPE_RGB_ALPHA, rows);
}

}  // namespace content
