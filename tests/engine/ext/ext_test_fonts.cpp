/*
 * Builds small fonts in memory: a few numbers become glyphs, the glyphs go into font tables, and
 * the tables are written in compiled form and read back, so a test works on what the reader made
 * of them. If the reading fails, an exception carries the reader's message and no font is
 * returned.
 */
#include "tests/engine/ext/ext_test_fonts.h"

#include <algorithm>
#include <stdexcept>

#include "tools/bundle_writer/text_font_writer.h"

namespace ext_test {

engine::VekGlyph glyph(uint32_t code, uint8_t width, uint8_t left, uint8_t right, int pages, uint16_t x, uint8_t w,
                       uint8_t h, int8_t posY) {
    engine::VekGlyph g;
    g.id = code;
    std::fill(std::begin(g.kern_left), std::end(g.kern_left), left);
    std::fill(std::begin(g.kern_right), std::end(g.kern_right), right);
    g.size.width = width;
    g.size.height = h;
    // Every page gets the same rectangle, so entries differ just by their place in the list. With
    // 0 pages the glyph has a width but no image.
    for (int p = 0; p < pages; ++p) {
        engine::VekGlyphPage e;
        e.tex_pos.x = x;
        e.tex_pos.w = w;
        e.tex_pos.h = h;
        e.size.w = w;
        e.size.h = h;
        e.pos.y = posY;
        g.pages.push_back(e);
    }
    return g;
}

engine::VekFontData roundTrip(const engine::VekFontData& data) {
    const std::vector<uint8_t> bytes = bundle_writer::compiledTextFont(data);
    engine::VekFontData read;
    std::string error;
    if (!read.readCompiled(bytes, error))
        throw std::runtime_error("the test font does not read back: " + error);
    return read;
}

engine::spVekResFont makeFont(uint8_t height, std::vector<engine::VekGlyph> glyphs, int pageCount) {
    engine::VekFontData data;
    data.height = height;
    for (int p = 0; p < pageCount; ++p)
        data.pages.push_back("page_" + std::to_string(p) + ".png");
    // Callers may list glyphs in any order; they are written sorted by code. roundTrip() does no
    // sorting and writes the tables in the order it is given.
    std::sort(glyphs.begin(), glyphs.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    data.glyphs = std::move(glyphs);
    engine::spVekResFont font(new engine::VekResFont());
    std::string error;
    const std::vector<uint8_t> bytes = bundle_writer::compiledTextFont(data);
    if (!font->getData().readCompiled(bytes, error))
        throw std::runtime_error("the test font does not read back: " + error);
    return font;
}

std::vector<engine::VekGlyph> digits(std::initializer_list<uint8_t> widths) {
    std::vector<engine::VekGlyph> out;
    // Codes count up in list order: {5, 7} gives a "0" 5 wide and a "1" 7 wide. More than ten
    // widths would run on past "9".
    uint32_t code = '0';
    for (uint8_t w : widths)
        out.push_back(glyph(code++, w));
    return out;
}

}  // namespace ext_test
