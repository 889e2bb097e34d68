#pragma once
// Hit-test masks read from prebuilt meta descriptions: the Base64 block of
// all masks of an atlas, and the views frames take into it. The numbers
// come from files, so every view is checked against the bytes before a
// frame (and later a sprite's hit test) may read through it.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/res/animation_frame.h"

namespace engine {

// Decodes up to `length` characters of the text as Base64 (RFC 4648
// alphabet; characters outside it, padding included, are skipped) into a
// buffer of length * 3 / 4 bytes, the length first cut to the text's.
std::vector<uint8_t> decodeHitTestBytes(std::string_view text, size_t length);

// The mask layout of one image, from its "ht" attribute ("offset, byte
// count, width, height" in cells).
struct HitTestLayout {
    size_t offset = 0;
    int width = 0;
    int height = 0;
    int pitch = 0;  // 0: the image has no usable mask

    // Parses the attribute; a layout that cannot describe a mask (negative
    // or zero sizes, a pitch that does not fit 8 bits or cannot hold a row)
    // has pitch 0.
    static HitTestLayout parse(const char* attribute);
    bool usable() const { return pitch > 0; }
};

// The view of the k-th masked frame of an image, or an empty view when it
// would reach past the end of the bytes (computed in size_t).
HitTestData hitTestView(const std::vector<uint8_t>& bytes, const HitTestLayout& layout, size_t k);

}  // namespace engine
