#include "picture.h"

#include "platform.h"

#include <SDL_endian.h>
#include <SDL_image.h>
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr unsigned char PNG_SIGNATURE[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr int SIGNATURE_BYTES = sizeof PNG_SIGNATURE;
constexpr int CHUNK_HEADER_BYTES = 8;  // length, then name
constexpr int CHUNK_CRC_BYTES = 4;
constexpr std::uint32_t PNG_MAX_NUMBER = 0x7FFFFFFF;  // PNG keeps its lengths and sizes below 2^31
constexpr std::uint32_t IHDR_BYTES = 13;
// Deflate's longest output for one compressed byte: a match of 258 bytes
// coded in two bits (a one-bit length code and a one-bit distance code).
constexpr std::uint64_t DEFLATE_MAX_EXPANSION = 1032;
// The largest ancillary chunk the PNG library may hold in memory. Every
// ancillary chunk is skipped unread (none changes the colours), so this only
// bounds what a future change could make it keep.
constexpr png_alloc_size_t CHUNK_MALLOC_MAX = 1u << 20;
// A palette picture's surface has 256 entries; those its palette lacks are
// black (a gap on a map), whatever the library would fill them with.
constexpr int SURFACE_PALETTE_SIZE = 256;
constexpr int RGB_BITS = 24;
constexpr int INDEX_BITS = 8;

// What a PNG's header and chunk walk tell before decoding.
struct PngFacts {
    std::uint32_t width = 0, height = 0;
    int bit_depth = 0, colour_type = 0;
    std::uint64_t data_bytes = 0;  // the IDAT chunks' lengths added up
};

std::uint32_t be32(const unsigned char* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

bool is_chunk_name(const unsigned char* name) {
    for (int i = 0; i < 4; ++i) {
        const unsigned char c = name[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    }
    return true;
}

std::string chunk_name(const unsigned char* name) { return std::string(reinterpret_cast<const char*>(name), 4); }

// Samples per pixel of a colour type with a bit depth PNG allows for it, or 0.
int samples_per_pixel(int colour_type, int bit_depth) {
    const bool low = bit_depth == 1 || bit_depth == 2 || bit_depth == 4;
    const bool byte = bit_depth == 8;
    const bool wide = bit_depth == 16;
    switch (colour_type) {
    case PNG_COLOR_TYPE_GRAY: return low || byte || wide ? 1 : 0;
    case PNG_COLOR_TYPE_PALETTE: return low || byte ? 1 : 0;
    case PNG_COLOR_TYPE_RGB: return byte || wide ? 3 : 0;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return byte || wide ? 2 : 0;
    case PNG_COLOR_TYPE_RGB_ALPHA: return byte || wide ? 4 : 0;
    }
    return 0;
}

// Why the header chunk's 13 bytes are no valid PNG header, or "".
std::string header_fault(const unsigned char* ihdr, PngFacts* facts) {
    facts->width = be32(ihdr);
    facts->height = be32(ihdr + 4);
    facts->bit_depth = ihdr[8];
    facts->colour_type = ihdr[9];
    if (facts->width == 0 || facts->height == 0 || facts->width > PNG_MAX_NUMBER ||
        facts->height > PNG_MAX_NUMBER) {
        return "its header declares an impossible size (" + std::to_string(facts->width) + "x" +
               std::to_string(facts->height) + ")";
    }
    if (samples_per_pixel(facts->colour_type, facts->bit_depth) == 0) {
        return "its header declares colour type " + std::to_string(facts->colour_type) + " at " +
               std::to_string(facts->bit_depth) + " bits, which PNG does not have";
    }
    if (ihdr[10] != 0 || ihdr[11] != 0 || ihdr[12] > 1) {
        return "its header declares an unknown compression, filter or interlace method";
    }
    return "";
}

// Walks the chunk headers of the PNG in stream (size bytes, the signature
// already read) without reading their data. Returns why the structure is
// damaged, or "" with facts filled.
std::string walk_chunks(std::FILE* stream, std::uint64_t size, PngFacts* facts) {
    std::uint64_t at = SIGNATURE_BYTES;
    bool have_header = false;
    bool have_data = false;
    for (;;) {
        unsigned char head[CHUNK_HEADER_BYTES];
        if (size - at < CHUNK_HEADER_BYTES || fseeko(stream, static_cast<off_t>(at), SEEK_SET) != 0 ||
            std::fread(head, 1, sizeof head, stream) != sizeof head) {
            return "it ends at byte " + std::to_string(size) + " without its closing chunk (IEND)";
        }
        const std::uint32_t length = be32(head);
        const unsigned char* name = head + 4;
        const std::string where = " at byte " + std::to_string(at);
        if (!is_chunk_name(name)) return "the chunk" + where + " has no valid name";
        const std::string chunk = "chunk " + chunk_name(name) + where;
        if (length > PNG_MAX_NUMBER) return chunk + " declares an impossible length (" + std::to_string(length) + ")";
        const std::uint64_t left = size - at - CHUNK_HEADER_BYTES;
        if (std::uint64_t{length} + CHUNK_CRC_BYTES > left) {
            return chunk + " declares " + std::to_string(length) + " bytes, but the file ends " +
                   std::to_string(left) + " bytes later";
        }
        const bool is_header = std::memcmp(name, "IHDR", 4) == 0;
        if (is_header && have_header) return chunk + " is a second header";
        if (!is_header && !have_header) return "its first chunk is " + chunk_name(name) + ", not the header (IHDR)";
        if (is_header) {
            if (length != IHDR_BYTES) return chunk + " has " + std::to_string(length) + " bytes, not 13";
            unsigned char ihdr[IHDR_BYTES];
            if (std::fread(ihdr, 1, sizeof ihdr, stream) != sizeof ihdr) return chunk + " cannot be read";
            const std::string fault = header_fault(ihdr, facts);
            if (!fault.empty()) return fault;
            have_header = true;
        } else if (std::memcmp(name, "IDAT", 4) == 0) {
            facts->data_bytes += length;
            have_data = true;
        } else if (std::memcmp(name, "IEND", 4) == 0) {
            if (!have_data) return "it has no image data (IDAT) before its closing chunk";
            return "";
        }
        at += CHUNK_HEADER_BYTES + std::uint64_t{length} + CHUNK_CRC_BYTES;
    }
}

void set_reason(PictureResult* result, int error_number, const std::string& reason) {
    result->fault = PICTURE_REFUSED;
    result->error_number = error_number;
    result->reason = reason;
    SDL_SetError("%s", reason.c_str());
}

// Whether a picture of this size may be used so; refuses it in result if not.
bool within_limits(const char* name, PictureUse use, std::int64_t width, std::int64_t height, PictureResult* result) {
    result->width = static_cast<int>(std::min<std::int64_t>(width, INT32_MAX));
    result->height = static_cast<int>(std::min<std::int64_t>(height, INT32_MAX));
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    if (use == PICTURE_MAP) {
        if (width != PICTURE_MAP_WIDTH) {
            result->fault = PICTURE_NOT_A_MAP;
            result->error_number = 0;
            result->reason = std::string(name) + " is " + size + " pixels; a map must be " +
                             std::to_string(PICTURE_MAP_WIDTH) + " wide";
            SDL_SetError("%s", result->reason.c_str());
            return false;
        }
        if (height > PICTURE_MAX_HEIGHT) {
            set_reason(result, 0, std::string(name) + " is " + size + " pixels, more than the " +
                                      std::to_string(PICTURE_MAX_HEIGHT) + " rows a map may have");
            return false;
        }
        return true;
    }
    const std::string refused = std::string(name) + " is " + size + " pixels, ";
    if (width > PICTURE_MAX_WIDTH) {
        set_reason(result, 0, refused + "wider than the " + std::to_string(PICTURE_MAX_WIDTH) + " a picture may be");
        return false;
    }
    if (height > PICTURE_MAX_HEIGHT) {
        set_reason(result, 0, refused + "taller than the " + std::to_string(PICTURE_MAX_HEIGHT) + " a picture may be");
        return false;
    }
    if (width * height > PICTURE_MAX_PIXELS) {
        set_reason(result, 0, refused + "more than the " + std::to_string(PICTURE_MAX_PIXELS) +
                                  " (4096x4096) a texture or sprite sheet may have");
        return false;
    }
    return true;
}

// ---- Decoding with the PNG library -------------------------------------------

// The library's state for one picture, and its last error. The library
// reports errors by longjmp; this record lives in memory the jump leaves
// alone, so what it holds is still valid after it.
struct PngRead {
    std::FILE* stream;
    png_structp png;
    png_infop info;
    SDL_Surface* surface;
    png_bytep* rows;
    char error[128];
};

void on_png_error(png_structp png, png_const_charp message) {
    PngRead* read = static_cast<PngRead*>(png_get_error_ptr(png));
    std::snprintf(read->error, sizeof read->error, "%s", message);
    png_longjmp(png, 1);
}

// Warnings are dropped: the structure was checked before decoding, and what
// the library still warns of (a skipped chunk's checksum, a palette index
// out of range) changes no colour the game reads.
void on_png_warning(png_structp, png_const_charp) {}

void release(PngRead* read) {
    std::free(read->rows);
    read->rows = nullptr;
    if (read->surface) SDL_FreeSurface(read->surface);
    read->surface = nullptr;
    png_destroy_read_struct(&read->png, &read->info, nullptr);
}

// Asks the library for the colours as stored: 8-bit palette indices, or
// 8-bit RGB from any other kind.
void request_stored_colours(png_structp png, int colour_type, int bit_depth) {
    if (colour_type == PNG_COLOR_TYPE_PALETTE) {
        if (bit_depth < 8) png_set_packing(png);
        return;
    }
    // The high byte keeps bit 15 as bit 7: a 16-bit channel of 32768 or more
    // is bright, as 128 or more is at 8 bits.
    if (bit_depth == 16) png_set_strip_16(png);
    if (colour_type == PNG_COLOR_TYPE_GRAY && bit_depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (colour_type & PNG_COLOR_MASK_ALPHA) png_set_strip_alpha(png);
    if (!(colour_type & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
}

SDL_Surface* new_surface(bool palette, int width, int height) {
    if (palette) return SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, INDEX_BITS, 0, 0, 0, 0);
    // Bytes red, green, blue in memory, as the library writes them.
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
    return SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, RGB_BITS, 0x0000FF, 0x00FF00, 0xFF0000, 0);
#else
    return SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, RGB_BITS, 0xFF0000, 0x00FF00, 0x0000FF, 0);
#endif
}

void copy_palette(PngRead* read) {
    SDL_Color colours[SURFACE_PALETTE_SIZE] = {};
    png_colorp palette = nullptr;
    int count = 0;
    if (png_get_PLTE(read->png, read->info, &palette, &count) != 0) {
        for (int i = 0; i < count && i < SURFACE_PALETTE_SIZE; ++i) {
            colours[i].r = palette[i].red;
            colours[i].g = palette[i].green;
            colours[i].b = palette[i].blue;
        }
    }
    platform_set_colours(read->surface, colours, SURFACE_PALETTE_SIZE);
}

// Decodes the PNG in read->stream (at its start) into read->surface; false
// with read->error set when the library stops. Everything it allocates is in
// read, for the caller to release.
bool decode_png(PngRead* read) {
    read->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, read, on_png_error, on_png_warning);
    if (read->png) read->info = png_create_info_struct(read->png);
    if (!read->info) {
        std::snprintf(read->error, sizeof read->error, "out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(read->png))) return false;
    png_set_user_limits(read->png, PICTURE_MAX_WIDTH, PICTURE_MAX_HEIGHT);
    png_set_chunk_malloc_max(read->png, CHUNK_MALLOC_MAX);
    // Every ancillary chunk is skipped unread: gamma, background, text and
    // the rest change nothing the game reads; tRNS, which the library keeps
    // by default, is skipped too, so that no colour ever turns transparent.
    png_set_keep_unknown_chunks(read->png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    static constexpr png_byte TRANSPARENCY[] = "tRNS";
    png_set_keep_unknown_chunks(read->png, PNG_HANDLE_CHUNK_NEVER, TRANSPARENCY, 1);
    png_init_io(read->png, read->stream);
    png_read_info(read->png, read->info);

    const int colour_type = png_get_color_type(read->png, read->info);
    const bool palette = colour_type == PNG_COLOR_TYPE_PALETTE;
    request_stored_colours(read->png, colour_type, png_get_bit_depth(read->png, read->info));
    png_set_interlace_handling(read->png);
    png_read_update_info(read->png, read->info);

    const int width = static_cast<int>(png_get_image_width(read->png, read->info));
    const int height = static_cast<int>(png_get_image_height(read->png, read->info));
    if (png_get_rowbytes(read->png, read->info) != static_cast<png_size_t>(width) * (palette ? 1 : 3)) {
        png_error(read->png, "unexpected row layout");
    }
    read->surface = new_surface(palette, width, height);
    if (!read->surface) png_error(read->png, SDL_GetError());
    if (palette) copy_palette(read);
    read->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (!read->rows) png_error(read->png, "out of memory");
    for (int y = 0; y < height; ++y) {
        read->rows[y] = static_cast<png_bytep>(read->surface->pixels) + static_cast<std::ptrdiff_t>(y) * read->surface->pitch;
    }
    png_read_image(read->png, read->rows);
    return true;
}

SDL_Surface* read_png(std::FILE* stream, const char* name, PictureUse use, PictureResult* result) {
    const std::string damaged = std::string(name) + " is damaged: ";
    const off_t size = fseeko(stream, 0, SEEK_END) == 0 ? ftello(stream) : -1;
    if (size < 0) {
        set_reason(result, errno, std::string("Couldn't read ") + name);
        return nullptr;
    }
    PngFacts facts;
    const std::string fault = walk_chunks(stream, static_cast<std::uint64_t>(size), &facts);
    result->width = static_cast<int>(std::min<std::uint32_t>(facts.width, INT32_MAX));
    result->height = static_cast<int>(std::min<std::uint32_t>(facts.height, INT32_MAX));
    if (!fault.empty()) {
        set_reason(result, 0, damaged + fault);
        return nullptr;
    }
    if (!within_limits(name, use, facts.width, facts.height, result)) return nullptr;
    const std::uint64_t pixel_bits =
        std::uint64_t{facts.width} * facts.height * samples_per_pixel(facts.colour_type, facts.bit_depth) * facts.bit_depth;
    if (facts.data_bytes * DEFLATE_MAX_EXPANSION < (pixel_bits + 7) / 8) {
        set_reason(result, 0, damaged + "its image data (" + std::to_string(facts.data_bytes) +
                                  " bytes) is too short to hold the " + std::to_string(facts.width) + "x" +
                                  std::to_string(facts.height) + " pixels its header declares");
        return nullptr;
    }

    std::rewind(stream);
    PngRead read = {stream, nullptr, nullptr, nullptr, nullptr, {}};
    if (!decode_png(&read)) {
        release(&read);
        set_reason(result, 0, damaged + read.error);
        return nullptr;
    }
    SDL_Surface* surface = read.surface;
    read.surface = nullptr;
    release(&read);
    return surface;
}

// ---- Other formats --------------------------------------------------------

constexpr int BMP_HEADER_BYTES = 26;  // file header and the DIB header's size and first fields
constexpr int BMP_DIB_SIZE_AT = 14;
constexpr std::uint32_t BMP_CORE_HEADER = 12;  // the oldest DIB header: 16-bit width and height
constexpr int BMP_WIDTH_AT = 18;
constexpr int TGA_HEADER_BYTES = 18;
constexpr int TGA_WIDTH_AT = 12;

std::uint32_t le16(const unsigned char* p) { return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8; }
std::uint32_t le32(const unsigned char* p) { return le16(p) | le16(p + 2) << 16; }

// The size a BMP or TGA header declares, read before SDL_image sees the
// file: SDL_image makes the whole surface before it reads a pixel, so an
// 18-byte TGA declaring 16383x65535 costs gigabytes. (TGA has no signature:
// SDL_image takes a file for one by its extension, as here.) False for
// another format, or a header too short to tell.
bool declared_size(std::FILE* stream, const char* type, std::int64_t* width, std::int64_t* height) {
    unsigned char head[BMP_HEADER_BYTES];
    std::rewind(stream);
    const std::size_t got = std::fread(head, 1, sizeof head, stream);
    if (got >= BMP_HEADER_BYTES && head[0] == 'B' && head[1] == 'M') {
        if (le32(head + BMP_DIB_SIZE_AT) == BMP_CORE_HEADER) {
            *width = le16(head + BMP_WIDTH_AT);
            *height = le16(head + BMP_WIDTH_AT + 2);
        } else {
            // Signed: a negative height is a picture stored top row first.
            *width = std::abs(static_cast<std::int64_t>(static_cast<std::int32_t>(le32(head + BMP_WIDTH_AT))));
            *height = std::abs(static_cast<std::int64_t>(static_cast<std::int32_t>(le32(head + BMP_WIDTH_AT + 4))));
        }
        return true;
    }
    if (got >= TGA_HEADER_BYTES && strcasecmp(type, "tga") == 0) {
        *width = le16(head + TGA_WIDTH_AT);
        *height = le16(head + TGA_WIDTH_AT + 2);
        return true;
    }
    return false;
}

// Any other format, as SDL_image reads it (the name's extension tells it a
// format without a signature), held to the use's limits before decoding
// where its header says its size at a fixed place, and after in any case.
SDL_Surface* read_other(std::FILE* stream, const char* name, PictureUse use, PictureResult* result) {
    const char* dot = std::strrchr(name, '.');
    std::string type = dot ? dot + 1 : "";
    std::int64_t width = 0, height = 0;
    if (declared_size(stream, type.c_str(), &width, &height) && !within_limits(name, use, width, height, result)) {
        return nullptr;
    }
    std::rewind(stream);
    SDL_RWops* source = SDL_RWFromFP(stream, SDL_FALSE);
    if (!source) {
        set_reason(result, 0, std::string(name) + ": " + SDL_GetError());
        return nullptr;
    }
    SDL_Surface* picture = IMG_LoadTyped_RW(source, 1, &type[0]);
    if (!picture) {
        set_reason(result, 0, std::string(name) + ": " + IMG_GetError());
        return nullptr;
    }
    if (!within_limits(name, use, picture->w, picture->h, result)) {
        SDL_FreeSurface(picture);
        return nullptr;
    }
    return picture;
}

}  // namespace

SDL_Surface* picture_read(std::FILE* stream, const char* name, PictureUse use, PictureResult* result) {
    *result = {PICTURE_LOADED, 0, 0, 0, ""};
    unsigned char signature[SIGNATURE_BYTES];
    const bool png = std::fread(signature, 1, sizeof signature, stream) == sizeof signature &&
                     std::memcmp(signature, PNG_SIGNATURE, sizeof signature) == 0;
    SDL_Surface* picture = png ? read_png(stream, name, use, result) : read_other(stream, name, use, result);
    // A failure of the library's own (a decoder, a surface) gives its text.
    if (!picture && result->reason.empty()) result->reason = SDL_GetError();
    return picture;
}

SDL_Surface* picture_load(const char* path, PictureUse use, PictureResult* result) {
    *result = {PICTURE_LOADED, 0, 0, 0, ""};
    // Without O_NONBLOCK, opening a pipe waits for a writer.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        set_reason(result, errno, std::string("Couldn't open ") + path);
        return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        const int error_number = errno;
        close(fd);
        set_reason(result, error_number, std::string("Couldn't read ") + path);
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        set_reason(result, 0, std::string(path) + " is not a regular file");
        return nullptr;
    }
    std::FILE* stream = fdopen(fd, "rb");
    if (!stream) {
        const int error_number = errno;
        close(fd);
        set_reason(result, error_number, std::string("Couldn't read ") + path);
        return nullptr;
    }
    SDL_Surface* picture = picture_read(stream, path, use, result);
    std::fclose(stream);
    return picture;
}
