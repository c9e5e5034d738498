// Picture files: level maps, textures and sprite sheets read into surfaces.
//
// A PNG is read here with the PNG library itself, after its chunk structure
// and header have been checked against the file (a few microseconds): a file
// cut short, with malformed chunks or with more pixels than it may have is
// refused before any pixel is decoded, with the file's name and the reason.
// The surface holds the colours the file stores: alpha, a transparent colour
// (tRNS) and gamma never change them. Other formats go to SDL_image.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <string>

// What a picture is for, which decides how large it may be.
enum PictureUse {
    PICTURE_MAP,    // a level map: exactly PICTURE_MAP_WIDTH wide, at most PICTURE_MAX_HEIGHT rows
    PICTURE_IMAGE,  // a texture or sprite sheet: at most PICTURE_MAX_PIXELS in all
};

constexpr int PICTURE_MAP_WIDTH = 32;  // pixels: one per tile round the tube
// The picture library's surface limits (SDL 1.2 over SDL2), pixels.
constexpr int PICTURE_MAX_WIDTH = 16383;
constexpr int PICTURE_MAX_HEIGHT = 65535;
// Any picture but a map: a texture is resampled to 256x256 and a sheet holds
// a few frames, so 4096x4096 is far more than either needs, while decoding
// the largest stays under a second and about 60 MB.
constexpr std::int64_t PICTURE_MAX_PIXELS = std::int64_t{4096} * 4096;

enum PictureFault {
    PICTURE_LOADED,
    PICTURE_REFUSED,    // reason in SDL_GetError, naming the file; system error in error_number
    PICTURE_NOT_A_MAP,  // PICTURE_MAP only: not PICTURE_MAP_WIDTH wide (width and height are set)
};

struct PictureResult {
    PictureFault fault;
    int error_number;  // the system's error number for the reason, 0 when the system has none
    int width;         // the picture's size in pixels once its header is read, else 0
    int height;
    // Why it failed, whole: the classic SDL 1.2 cuts the library's own error
    // text at 128 characters, too short for a path and a reason.
    std::string reason;
};

// Reads the picture at path (used as it stands: no data_path here) for the
// given use into a new surface that the caller frees. Null on failure, with
// result saying why; a path that is not a regular file (a folder, pipe or
// device) is refused at once, never waited on. See picture_read.
SDL_Surface* picture_load(const char* path, PictureUse use, PictureResult* result);

// Reads a picture from an open stream (a file or memory, read from its
// start; it stays the caller's), named name in the reasons, whose extension
// is SDL_image's hint for formats without a signature (TGA). A PNG becomes an
// 8-bit surface with its palette (palette pictures) or a 24-bit RGB one
// (16-bit channels cut to their high byte, grey widened to three equal
// channels), and is refused before decoding when a chunk runs past the end of
// the stream or is malformed, when its header is not a valid one, when its
// size breaks the use's limits, or when its image data is too short to hold
// the pixels it declares (deflate makes at most 1032 bytes of each); library
// warnings are never printed. Another format is decoded by SDL_image and held
// to the same limits: a BMP or TGA from its header before decoding, any
// format once decoded.
SDL_Surface* picture_read(std::FILE* stream, const char* name, PictureUse use, PictureResult* result);
