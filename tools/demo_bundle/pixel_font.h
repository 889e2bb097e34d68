#pragma once
// The demo's own letters: capitals, digits and a few signs as 5 x 7 cells,
// from which the build draws the pages of the demo's bitmap font.
#include <array>
#include <span>
#include <string_view>

namespace demo_bundle {

inline constexpr int kCellColumns = 5;
inline constexpr int kCellRows = 7;

// Seven rows of five characters, '#' for a set cell.
using CellRows = std::array<std::string_view, kCellRows>;

struct PixelGlyph {
    char code;
    CellRows rows;
};

// Every glyph of the font, in page order.
std::span<const PixelGlyph> pixelGlyphs();

}  // namespace demo_bundle
