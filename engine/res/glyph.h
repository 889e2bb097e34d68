#pragma once
// One character's picture and metrics in a font: where its image lies in a
// page texture, its size, where it sits relative to the pen and how far the
// pen moves. A plain value: fonts store one copy, every laid-out symbol
// holds another, so drawing never consults the font.
#include <cstdint>

#include "engine/core/geometry.h"
#include "engine/render/native_texture.h"

namespace engine {

struct Glyph {
    // The image inside its texture, in fractions 0..1 of the page size.
    RectF src;
    // The character as its UTF-8 bytes, first byte in the lowest 8 bits.
    int code = 0;
    // Image size in font pixels.
    Vector2 size;
    // Top-left corner of the image relative to the pen: x from the pen,
    // y from the line's baseline (negative is above it).
    Vector2 offset;
    // Pen movement after the glyph; layout uses x only.
    Vector2 advance;
    // The page holding the image; null for a glyph with nothing to draw.
    spNativeTexture texture;
};

// Packs a Unicode code point the way fonts and text nodes key characters:
// its UTF-8 bytes, first byte lowest. Code points below 128 (negative ones
// included) give their low byte; 65535 and above have no key and give 0.
int packUtf8Code(int codePoint);
// The code point of a packed character (the inverse of packUtf8Code, for
// every character of one to three bytes); -1 when its bytes are no UTF-8
// character (a stray byte, a sequence cut short or too long).
int unpackUtf8Code(uint32_t code);

}  // namespace engine
