/*
 * Reads the compiled font into page names, a line height and a glyph table, and looks glyphs up in
 * it. Loading takes two passes over the same layout: checkCompiled proves that every part fits,
 * then readCompiled fills local tables without further checks and moves them into the members. A
 * failed check therefore leaves the former font untouched. Lookups rely on the glyphs being sorted
 * by id, and the digit width is computed on demand and kept until replaced() resets it.
 */
#include "engine/ext/vek_font_data.h"

#include <algorithm>
#include <cstring>

namespace engine {
namespace {

// Little-endian reads over the compiled form that know when they run past
// its end; the first pass only skips, the second fills.
class CompiledCursor {
public:
    explicit CompiledCursor(std::span<const uint8_t> bytes) : _bytes(bytes) {}

    // Subtracting from the size cannot overflow as _at + count could, but needs _at to stay within
    // the data. The reads below do not check, so the range must have been tested before them.
    bool has(size_t count) const { return _bytes.size() - _at >= count; }
    uint8_t u8() { return _bytes[_at++]; }
    uint16_t u16() {
        const uint16_t v = uint16_t(_bytes[_at] | _bytes[_at + 1] << 8);
        _at += 2;
        return v;
    }
    uint32_t u32() {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = v << 8 | _bytes[_at + size_t(i)];
        _at += 4;
        return v;
    }
    void copy(void* out, size_t count) {
        std::memcpy(out, _bytes.data() + _at, count);
        _at += count;
    }
    void skip(size_t count) { _at += count; }

private:
    std::span<const uint8_t> _bytes;
    size_t _at = 0;
};

// Id, two kerning tables, three bytes for width, height and top, then the page entry count. This
// and the entry size must match what readCompiled consumes, or its unchecked reads run past the
// end.
constexpr size_t kGlyphFixedBytes = 4 + 2 * VekGlyph::kBands + 3 + 2;
constexpr size_t kPageEntryBytes = 10;

// Walks the layout without keeping anything: the text of the first part
// that runs past the end, or empty when the whole layout fits.
std::string checkCompiled(std::span<const uint8_t> bytes) {
    if (bytes.empty())
        return "no data";
    CompiledCursor c(bytes);
    if (!c.has(4))
        return "the header runs past the end of the data";
    c.skip(2);
    const uint16_t pageCount = c.u16();
    for (uint16_t p = 0; p < pageCount; ++p) {
        if (!c.has(2))
            return "page name " + std::to_string(p) + " of " + std::to_string(pageCount) + " runs past the end of the data";
        const uint16_t length = c.u16();
        if (!c.has(length))
            return "page name " + std::to_string(p) + " of " + std::to_string(pageCount) + " runs past the end of the data";
        c.skip(length);
    }
    if (!c.has(3))
        return "the glyph count runs past the end of the data";
    c.skip(1);
    const uint16_t glyphCount = c.u16();
    for (uint16_t g = 0; g < glyphCount; ++g) {
        if (!c.has(kGlyphFixedBytes))
            return "glyph " + std::to_string(g) + " of " + std::to_string(glyphCount) + " runs past the end of the data";
        // Stops before the last two fixed bytes, which hold the entry count. Three entries then
        // need 30 more bytes.
        c.skip(kGlyphFixedBytes - 2);
        const uint16_t entries = c.u16();
        if (!c.has(size_t(entries) * kPageEntryBytes))
            return "the pages of glyph " + std::to_string(g) + " of " + std::to_string(glyphCount) +
                   " run past the end of the data";
        c.skip(size_t(entries) * kPageEntryBytes);
    }
    // Bytes left over after the last glyph are accepted.
    return {};
}

bool byId(const VekGlyph& a, const VekGlyph& b) { return a.id < b.id; }

}  // namespace

const VekGlyph* VekFontData::findGlyph(uint32_t code) const {
    // Finds the first glyph whose id is not below the code, so the first of any duplicates wins.
    // The pointer goes into the vector and does not outlive the next load.
    const auto it = std::lower_bound(glyphs.begin(), glyphs.end(), code,
                                     [](const VekGlyph& g, uint32_t c) { return g.id < c; });
    return it != glyphs.end() && it->id == code ? &*it : nullptr;
}

uint8_t VekFontData::getMaxDigitWidth() const {
    // 0xFFFF lies outside the range of a byte and marks a width not computed yet; 0 is a real
    // result, for a font without digits.
    if (_maxDigitWidth != 0xFFFF)
        return uint8_t(_maxDigitWidth);
    uint8_t widest = 0;
    for (uint32_t code = '0'; code <= '9'; ++code)
        if (const VekGlyph* g = findGlyph(code))
            widest = std::max(widest, g->size.width);
    _maxDigitWidth = widest;
    return widest;
}

void VekFontData::replaced() {
    _maxDigitWidth = 0xFFFF;
    ++_revision;
}

bool VekFontData::readCompiled(std::span<const uint8_t> bytes, std::string& error) {
    error = checkCompiled(bytes);
    if (!error.empty())
        return false;
    CompiledCursor c(bytes);
    c.skip(2);  // not interpreted
    std::vector<std::string> names(c.u16());
    for (std::string& name : names) {
        name.resize(c.u16());
        c.copy(name.data(), name.size());
    }
    const uint8_t lineHeight = c.u8();
    std::vector<VekGlyph> table(c.u16());
    for (VekGlyph& g : table) {
        g.id = c.u32();
        c.copy(g.kern_left, sizeof g.kern_left);
        c.copy(g.kern_right, sizeof g.kern_right);
        g.size.width = c.u8();
        g.size.height = c.u8();
        g.top = c.u8();
        g.pages.resize(c.u16());
        for (VekGlyphPage& e : g.pages) {
            e.tex_pos.x = c.u16();
            e.tex_pos.y = c.u16();
            e.tex_pos.w = c.u8();
            e.tex_pos.h = c.u8();
            e.size.w = c.u8();
            e.size.h = c.u8();
            // Offsets are signed: a byte of 0xFE reads as -2.
            e.pos.x = int8_t(c.u8());
            e.pos.y = int8_t(c.u8());
        }
    }
    // The compiled form is written sorted; a table that is not would make
    // the binary search miss glyphs that are there.
    if (!std::is_sorted(table.begin(), table.end(), byId))
        std::stable_sort(table.begin(), table.end(), byId);
    // Members change only after everything has been read, so an allocation that throws above
    // leaves the former font whole.
    pages = std::move(names);
    height = lineHeight;
    glyphs = std::move(table);
    replaced();
    return true;
}

}  // namespace engine
