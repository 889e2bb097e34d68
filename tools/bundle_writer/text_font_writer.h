#pragma once
// The compiled form of the program's own text font, written from its tables
// field by field in the reader's layout: what the demo's build and the tests
// make their fonts with.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/ext/vek_font_data.h"

namespace bundle_writer {

// Page names, height and glyphs in table order (the writer does not sort);
// std::length_error for a page name or a list longer than its 16-bit count.
std::vector<uint8_t> compiledTextFont(const engine::VekFontData& font);

// The same as the text of a bundle item's content.
std::string compiledTextFontContent(const engine::VekFontData& font);

}  // namespace bundle_writer
