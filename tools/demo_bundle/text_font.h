#pragma once
// The demo's own text font, drawn by the build from the demo's pixel
// letters: two pixels a cell, white ink on a transparent page, each glyph
// with the free pixels of its ink in eight bands for kerning by shape.
#include <string>

#include "engine/ext/vek_font_data.h"
#include "tools/demo_bundle/demo_art.h"

namespace demo_bundle {

inline constexpr int kTextFontHeight = 16;

struct TextFontPage {
    Image page;
    engine::VekFontData font;  // naming `pageName` as its one page
};

TextFontPage drawTextFont(const std::string& pageName);

}  // namespace demo_bundle
