// Arbitrary bytes as the own text font's compiled form (first byte even) or
// as the text of a tagged text field laid out in a small font (first byte
// odd): the reader must stay inside the bytes, refuse what runs past them
// and keep only glyphs it read; the layout must read every tag and glyph
// within the text and end every layout with a line end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/ext/vek_text_field.h"

namespace {

engine::spVekResFont smallFont() {
    engine::spVekResFont font(new engine::VekResFont());
    engine::VekFontData& data = font->getData();
    data.height = 16;
    data.pages = {"p0", "p1"};
    for (uint32_t code = '!'; code <= 'z'; code += 3) {
        engine::VekGlyph g;
        g.id = code;
        g.size.width = uint8_t(3 + code % 7);
        for (int band = 0; band < engine::VekGlyph::kBands; ++band) {
            g.kern_left[band] = uint8_t((code + band) % 4);
            g.kern_right[band] = uint8_t((code * 3 + band) % 5);
        }
        g.pages.resize(code % 2 ? 2 : 1);  // some glyphs lack page 1
        data.glyphs.push_back(g);
    }
    return font;
}

void readCompiled(const uint8_t* data, size_t size) {
    engine::VekFontData font;
    std::string error;
    if (!font.readCompiled(std::span(data, size), error)) {
        if (error.empty() || !font.glyphs.empty())
            std::abort();
        return;
    }
    // Each glyph takes at least 25 bytes and each page entry 10.
    size_t entries = 0;
    for (const engine::VekGlyph& g : font.glyphs)
        entries += g.pages.size();
    if (font.glyphs.size() * 25 + entries * 10 > size)
        std::abort();
    for (const engine::VekGlyph& g : font.glyphs)
        if (!font.findGlyph(g.id) || font.findGlyph(g.id)->id != g.id)
            std::abort();
    (void)font.getMaxDigitWidth();
}

void layOut(const uint8_t* data, size_t size) {
    static const engine::spVekResFont font = smallFont();
    engine::spVekTextField field(new engine::VekTextField());
    field->setFont(font.get());
    field->setSize(50, 20);
    field->setPage(size % 3);  // page 2 is on no glyph
    field->setHAlign(uint8_t(size % 4));
    field->setVAlign(uint8_t(size % 5));
    field->setText(std::string(reinterpret_cast<const char*>(data), size));
    const std::vector<engine::VekTextField::LayoutItem>& items = field->updateLayout();
    if (items.empty() || items.back().kind != engine::VekTextField::LayoutItem::Kind::LineEnd || items.size() > size + 1)
        std::abort();
    for (const auto& item : items)
        if (item.kind == engine::VekTextField::LayoutItem::Kind::Blink)
            (void)item.blink.colorAt(int32_t(size * 977));
    (void)engine::parseTextTag(std::string_view(reinterpret_cast<const char*>(data), size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    // A copy of exactly the input's length, so that any read past the end is caught.
    uint8_t* copy = static_cast<uint8_t*>(std::malloc(size - 1 ? size - 1 : 1));
    for (size_t i = 1; i < size; ++i)
        copy[i - 1] = data[i];
    if (data[0] % 2 == 0)
        readCompiled(copy, size - 1);
    else
        layOut(copy, size - 1);
    std::free(copy);
    return 0;
}
