// Saves the whole screen of the X display named by DISPLAY as an 8-bit RGB
// PNG, for the end-to-end tests' screen waits:
//
//   screen_grab FILE
//
// A wait takes a shot every tenth of a second for as long as it waits, beside
// the other stages of the suite: a shot here costs a few milliseconds of
// processor time, where ImageMagick's import took a tenth of a second or more.
// Exits 0 when the file is written, 1 otherwise (the reason on standard
// error), 2 on a wrong command line.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Deflate at its fastest: the shots are read once and thrown away.
constexpr int COMPRESSION_LEVEL = 1;

// An 8-bit channel from a pixel and the channel's mask.
unsigned char channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) {
        return 0;
    }
    while ((mask & 1) == 0) {
        mask >>= 1;
        pixel >>= 1;
    }
    const unsigned long value = pixel & mask;
    return static_cast<unsigned char>(value * 255 / mask);
}

bool write_png(const char* path, int width, int height, const std::vector<unsigned char>& rgb) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "wb"), std::fclose);
    if (!file) {
        std::perror(path);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::fprintf(stderr, "screen_grab: out of memory\n");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fprintf(stderr, "screen_grab: could not write %s\n", path);
        return false;
    }
    png_init_io(png, file.get());
    png_set_compression_level(png, COMPRESSION_LEVEL);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        png_write_row(png, rgb.data() + static_cast<size_t>(y) * width * 3);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (std::fclose(file.release()) != 0) {
        std::perror(path);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: screen_grab FILE\n");
        return 2;
    }
    std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
    if (!display) {
        std::fprintf(stderr, "screen_grab: cannot open the display\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display.get());
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display.get(), root, &attributes)) {
        std::fprintf(stderr, "screen_grab: cannot read the screen's size\n");
        return 1;
    }
    // XDestroyImage is a macro: no function to hand over.
    const auto destroy = [](XImage* image) { XDestroyImage(image); };
    std::unique_ptr<XImage, decltype(destroy)> image(
        XGetImage(display.get(), root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap), destroy);
    if (!image) {
        std::fprintf(stderr, "screen_grab: cannot read the screen\n");
        return 1;
    }
    std::vector<unsigned char> rgb(static_cast<size_t>(image->width) * image->height * 3);
    unsigned char* out = rgb.data();
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
            const unsigned long pixel = XGetPixel(image.get(), x, y);
            *out++ = channel(pixel, image->red_mask);
            *out++ = channel(pixel, image->green_mask);
            *out++ = channel(pixel, image->blue_mask);
        }
    }
    return write_png(argv[1], image->width, image->height, rgb) ? 0 : 1;
}
