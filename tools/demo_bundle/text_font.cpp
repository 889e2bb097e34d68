/*
 * Paints the cell pictures of pixelGlyphs() onto one page and builds the font data that describes
 * it. A single loop gives a glyph the next slot of a grid sixteen wide, fills its ink there, then
 * derives metrics, kerning bands and page rectangle from the same slot and cells. Painting and
 * metrics share the constants below, so changing one of them moves both.
 */
#include "tools/demo_bundle/text_font.h"

#include <algorithm>

#include "tools/demo_bundle/pixel_font.h"

namespace demo_bundle {
namespace {

constexpr int kScale = 2;                                // pixels a cell
constexpr int kInkWidth = kCellColumns * kScale;         // 10
constexpr int kInkHeight = kCellRows * kScale;           // 14
constexpr int kAdvance = kInkWidth + 2;                  // a pixel of margin either side
constexpr int kPerRow = 16;

}  // namespace

TextFontPage drawTextFont(const std::string& pageName) {
    const auto glyphs = pixelGlyphs();
    // Rounds up so that a partly filled last row still gets its height: 40 glyphs give (40 + 15) /
    // 16 = 3 rows.
    const int rows = int((glyphs.size() + kPerRow - 1) / kPerRow);
    TextFontPage out{Image(kPerRow * kAdvance, rows * kTextFontHeight), {}};
    out.font.pages = {pageName};
    out.font.height = kTextFontHeight;
    int slot = 0;
    for (const PixelGlyph& pixel : glyphs) {
        const int left = (slot % kPerRow) * kAdvance;
        const int top = (slot / kPerRow) * kTextFontHeight;
        ++slot;
        for (int y = 0; y < kInkHeight; ++y)
            for (int x = 0; x < kInkWidth; ++x)
                if (pixel.rows[size_t(y / kScale)][size_t(x / kScale)] == '#')
                    std::fill_n(out.page.at(left + x, top + y), 4, uint8_t(255));

        engine::VekGlyph g;
        g.id = uint8_t(pixel.code);
        g.size.width = kAdvance;
        g.size.height = kTextFontHeight;
        g.top = 1;
        for (int band = 0; band < engine::VekGlyph::kBands; ++band) {
            // The cell row that this eighth of the height shows.
            const std::string_view row = pixel.rows[size_t(band * kCellRows / engine::VekGlyph::kBands)];
            const size_t first = row.find('#');
            const size_t last = row.rfind('#');
            // For a row ".###." first is 1 and last is 3: 1 + 2 = 3 free pixels on the left, 12 -
            // 1 - 8 = 3 on the right. A row without ink is free over the whole advance.
            g.kern_left[band] = first == std::string_view::npos ? uint8_t(kAdvance) : uint8_t(1 + int(first) * kScale);
            g.kern_right[band] =
                last == std::string_view::npos ? uint8_t(kAdvance) : uint8_t(kAdvance - 1 - (int(last) + 1) * kScale);
        }
        engine::VekGlyphPage e;
        e.tex_pos.x = uint16_t(left);
        e.tex_pos.y = uint16_t(top);
        e.tex_pos.w = kInkWidth;
        e.tex_pos.h = kInkHeight;
        e.size.w = kInkWidth;
        e.size.h = kInkHeight;
        // The page rectangle holds ink only, so this offset supplies the margin.
        e.pos.x = 1;
        e.pos.y = 1;
        g.pages.push_back(e);
        out.font.glyphs.push_back(g);
    }
    std::sort(out.font.glyphs.begin(), out.font.glyphs.end(),
              [](const engine::VekGlyph& a, const engine::VekGlyph& b) { return a.id < b.id; });
    return out;
}

}  // namespace demo_bundle
