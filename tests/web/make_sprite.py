#!/usr/bin/env python3
"""Writes the proof page's sprite: a 16x16 8-bit RGB PNG.

A 2-pixel frame of SPRITE_FRAME, a hole of the transparent KEY colour
through which the background shows, and a 4x4 SPRITE_CORE in the middle.
The frame's colour is not an RGB565 colour, so its shade on screen tells
whether the sprite was really converted to 16 bits. check.mjs knows the
same layout.
"""
import struct
import sys
import zlib

SIZE = 16
FRAME = 2
CORE = 4
SPRITE_FRAME = (200, 100, 50)
SPRITE_CORE = (0, 255, 255)
KEY = (255, 0, 255)


def pixel(x, y):
    if min(x, y, SIZE - 1 - x, SIZE - 1 - y) < FRAME:
        return SPRITE_FRAME
    core_start = (SIZE - CORE) // 2
    if core_start <= x < core_start + CORE and core_start <= y < core_start + CORE:
        return SPRITE_CORE
    return KEY


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def main(path):
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(SIZE)) for y in range(SIZE))
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 2, 0, 0, 0)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)


if __name__ == "__main__":
    main(sys.argv[1])
