#!/usr/bin/env python3
"""Writes the small PNG images the resource tests load (RGBA, 8 bits).

Run from this folder; the images are checked in next to it."""
import os
import struct
import zlib


def png(path, width, height, pixel):
    rows = b""
    for y in range(height):
        rows += b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) +
                  chunk(b"IEND", b""))


# Four 64 x 64 frames in a row, each filled opaque with its own red value.
png("strip.png", 256, 64, lambda x, y: (40 + 50 * (x // 64), 0, 0, 255))
# A 10 x 10 frame with one opaque pixel at (7, 2).
png("dot.png", 10, 10, lambda x, y: (255, 255, 255, 255) if (x, y) == (7, 2) else (0, 0, 0, 0))
# Three 32 x 32 cells: red, green, blue.
png("cells.png", 96, 32, lambda x, y: [(255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 255)][x // 32])
# An opaque 8 x 8 square inside a transparent 16 x 16 frame, at (4, 6).
png("anims/inset.png", 16, 16, lambda x, y: (0, 0, 255, 255) if 4 <= x < 12 and 6 <= y < 14 else (0, 0, 0, 0))
# The Starling sheet: 64 x 32, left half yellow, right half cyan.
png("sheet.png", 64, 32, lambda x, y: (255, 255, 0, 255) if x < 32 else (0, 255, 255, 255))
# The same dot, beside the description in ui/ that names it "./dot.png".
png("ui/dot.png", 10, 10, lambda x, y: (255, 255, 255, 255) if (x, y) == (7, 2) else (0, 0, 0, 0))
# The prebuilt atlas texture: 256 x 256, opaque green at (156, 140, 30, 32), else clear.
png("pre.xml.ox/atlas/1_0.png", 256, 256,
    lambda x, y: (0, 255, 0, 255) if 156 <= x < 186 and 140 <= y < 172 else (0, 0, 0, 0))
