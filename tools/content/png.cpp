// Writing PNG files: the generator's pictures, and gyrotube-check's route
// pictures.
#include "content.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace content {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Writes rows of 8-bit channels (three for PNG_COLOR_TYPE_RGB, four for
// PNG_COLOR_TYPE_RGB_ALPHA).
void write_png_rows(const std::string& path, int w, int h, int colour_type, std::vector<png_bytep>& rows) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) throw std::runtime_error(path + ": cannot create");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw std::runtime_error(path + ": out of memory");
    }
    // libpng reports errors by longjmp; nothing here needs unwinding past it.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error(path + ": PNG write failed");
    }
    png_init_io(png, file.get());
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, w, h, 8, colour_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (std::fflush(file.get()) != 0) throw std::runtime_error(path + ": write failed");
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
