#pragma once
// Fonts of the program's own format for the tests, built from short
// descriptions of their glyphs and passed through the compiled form (the
// test writer, then the reader), as the bundle hands them over.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/ext/vek_font_data.h"
#include "engine/ext/vek_res_font.h"

namespace ext_test {

// A glyph of `width` whose ink leaves `left` and `right` free pixels in
// every band, with one image per page: each entry at (x, 0) of w x h,
// drawn as a quad of the same size at (0, posY).
engine::VekGlyph glyph(uint32_t code, uint8_t width, uint8_t left = 0, uint8_t right = 0, int pages = 1,
                       uint16_t x = 0, uint8_t w = 4, uint8_t h = 8, int8_t posY = 0);

// The tables after a round trip through the compiled form.
engine::VekFontData roundTrip(const engine::VekFontData& data);

// A font resource (not loaded) holding the tables.
engine::spVekResFont makeFont(uint8_t height, std::vector<engine::VekGlyph> glyphs, int pageCount = 1);

// "0" to "9" of the given widths, ink edge to edge.
std::vector<engine::VekGlyph> digits(std::initializer_list<uint8_t> widths);

}  // namespace ext_test
