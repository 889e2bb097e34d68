#!/usr/bin/env python3
"""Writes the PNG files the decoding tests read, each with the pixels a
correct decoder must produce from it.

Usage: make_png_fixtures.py OUTPUT_FOLDER

For every case NAME it writes NAME.png and NAME.rgba: the image as 8-bit
red, green, blue, alpha rows, top row first, alpha not premultiplied. The
expected pixels come from the samples the file was made from, not from any
PNG decoder. Rows use every filter type, so that unfiltering is checked
too. A case list "cases.txt" holds one "NAME WIDTH HEIGHT" line per case.
"""
import os
import struct
import sys
import zlib

GREY, RGB, PALETTE, GREY_ALPHA, RGBA = 0, 2, 3, 4, 6
CHANNELS = {GREY: 1, RGB: 3, PALETTE: 1, GREY_ALPHA: 2, RGBA: 4}
ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def chunk(kind, data):
    body = kind + data
    return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF)


def pack_row(pixels, depth):
    samples = [s for pixel in pixels for s in pixel]
    if depth == 8:
        return bytes(samples)
    if depth == 16:
        return b''.join(struct.pack('>H', s) for s in samples)
    out, bits, count = bytearray(), 0, 0
    for s in samples:
        bits = (bits << depth) | s
        count += depth
        if count == 8:
            out.append(bits)
            bits, count = 0, 0
    if count:
        out.append(bits << (8 - count))
    return bytes(out)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def filter_row(kind, row, previous, step):
    out = bytearray()
    for i, x in enumerate(row):
        a = row[i - step] if i >= step else 0
        b = previous[i] if previous else 0
        c = previous[i - step] if previous and i >= step else 0
        predictor = [0, a, b, (a + b) // 2, paeth(a, b, c)][kind]
        out.append((x - predictor) & 0xFF)
    return bytes([kind]) + bytes(out)


def image_data(rows, depth, channels):
    step = max(1, depth * channels // 8)
    data, previous = bytearray(), None
    for y, row in enumerate(rows):
        packed = pack_row(row, depth)
        data += filter_row(y % 5, packed, previous, step)
        previous = packed
    return bytes(data)


def encode(width, height, colour, depth, pixels, palette=None, trns=None, interlace=False):
    header = struct.pack('>IIBBBBB', width, height, depth, colour, 0, 0, 1 if interlace else 0)
    body = b''
    if palette is not None:
        body += chunk(b'PLTE', b''.join(bytes(p) for p in palette))
    if trns is not None:
        body += chunk(b'tRNS', trns)
    if interlace:
        raw = b''
        for x0, y0, dx, dy in ADAM7:
            rows = [pixels[y][x0::dx] for y in range(y0, height, dy)]
            if rows and rows[0]:
                raw += image_data(rows, depth, CHANNELS[colour])
    else:
        raw = image_data(pixels, depth, CHANNELS[colour])
    compressed = zlib.compress(raw, 9)
    # Two IDAT chunks: a decoder must join them.
    half = len(compressed) // 2
    idat = chunk(b'IDAT', compressed[:half]) + chunk(b'IDAT', compressed[half:])
    return b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + body + idat + chunk(b'IEND', b'')


def to8(value, depth):
    if depth == 16:
        return value >> 8
    return value * 255 // ((1 << depth) - 1)


def expected(colour, depth, pixel, palette, transparent):
    """The 8-bit RGBA a decoder gives for one pixel."""
    if colour == PALETTE:
        index = pixel[0]
        alpha = transparent[index] if transparent is not None and index < len(transparent) else 255
        return tuple(palette[index]) + (alpha,)
    if colour == GREY:
        l = to8(pixel[0], depth)
        return (l, l, l, 0 if transparent == pixel[0] else 255)
    if colour == GREY_ALPHA:
        l = to8(pixel[0], depth)
        return (l, l, l, to8(pixel[1], depth))
    if colour == RGB:
        r, g, b = (to8(s, depth) for s in pixel)
        return (r, g, b, 0 if transparent == tuple(pixel) else 255)
    return tuple(to8(s, depth) for s in pixel)


def pattern(width, height, channels, depth, seed):
    """Samples that cover the whole range of the depth in a repeatable way."""
    top = (1 << depth) - 1
    state = seed
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            pixel = []
            for c in range(channels):
                state = (state * 1103515245 + 12345) & 0x7FFFFFFF
                pixel.append([0, top, state % (top + 1)][(x + y + c) % 3])
            row.append(tuple(pixel))
        rows.append(row)
    return rows


def make_cases():
    cases = {}

    def add(name, width, height, colour, depth, seed=1, palette=None, trns=None, transparent=None,
            interlace=False, pixels=None):
        pixels = pixels or pattern(width, height, CHANNELS[colour], depth, seed)
        if colour == PALETTE:
            pixels = [[(p[0] % len(palette),) for p in row] for row in pixels]
        data = encode(width, height, colour, depth, pixels, palette, trns, interlace)
        rgba = bytes(v for row in pixels for p in row for v in expected(colour, depth, p, palette, transparent))
        cases[name] = (width, height, data, rgba)

    for depth in (1, 2, 4, 8, 16):
        add('grey%d' % depth, 13, 7, GREY, depth, seed=depth)
    add('grey8_trns', 9, 5, GREY, 8, pixels=[[((x * 37 + y) % 4 * 85,) for x in range(9)] for y in range(5)],
        trns=struct.pack('>H', 170), transparent=170)
    add('grey16_trns', 6, 4, GREY, 16, pixels=[[(0x1234 if (x + y) % 2 else 0xFFFF,) for x in range(6)]
                                               for y in range(4)],
        trns=struct.pack('>H', 0x1234), transparent=0x1234)
    add('grey_alpha8', 11, 6, GREY_ALPHA, 8, seed=3)
    add('grey_alpha16', 5, 9, GREY_ALPHA, 16, seed=4)
    add('rgb8', 17, 9, RGB, 8, seed=5)
    add('rgb16', 7, 5, RGB, 16, seed=6)
    add('rgb8_trns', 8, 4, RGB, 8, pixels=[[((255, 0, 0) if (x + y) % 3 else (1, 2, 3)) for x in range(8)]
                                           for y in range(4)],
        trns=struct.pack('>HHH', 1, 2, 3), transparent=(1, 2, 3))
    add('rgba8', 19, 8, RGBA, 8, seed=7)
    add('rgba16', 6, 6, RGBA, 16, seed=8)
    palette = [(i * 16, 255 - i * 16, (i * 91) % 256) for i in range(16)]
    alphas = bytes([0, 64, 128, 200, 255, 17])
    for depth in (1, 2, 4, 8):
        colours = palette[:1 << depth] if depth < 8 else palette
        add('palette%d_trns' % depth, 10, 6, PALETTE, depth, seed=9 + depth, palette=colours,
            trns=alphas[:len(colours)], transparent=alphas[:len(colours)])
    add('palette8', 12, 3, PALETTE, 8, seed=20, palette=palette)
    add('rgba8_interlaced', 21, 19, RGBA, 8, seed=21, interlace=True)
    add('grey2_interlaced', 9, 10, GREY, 2, seed=22, interlace=True)
    add('palette4_interlaced', 3, 2, PALETTE, 4, seed=23, palette=palette, trns=alphas, transparent=alphas,
        interlace=True)
    add('rgb16_interlaced', 10, 11, RGB, 16, seed=24, interlace=True)
    add('grey_alpha8_interlaced', 7, 7, GREY_ALPHA, 8, seed=25, interlace=True)
    add('one_pixel_grey', 1, 1, GREY, 8, pixels=[[(99,)]])
    return cases


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    lines = []
    for name, (width, height, data, rgba) in sorted(make_cases().items()):
        with open(os.path.join(folder, name + '.png'), 'wb') as f:
            f.write(data)
        with open(os.path.join(folder, name + '.rgba'), 'wb') as f:
            f.write(rgba)
        lines.append('%s %d %d\n' % (name, width, height))
    with open(os.path.join(folder, 'cases.txt'), 'w') as f:
        f.writelines(lines)


if __name__ == '__main__':
    main()
