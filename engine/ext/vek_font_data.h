#pragma once
// The glyph and page tables of the program's own text font. Every glyph has
// one image on each page (a text field draws all its glyphs from one page)
// and, for kerning by shape, the free pixels between its box and its ink on
// the left and on the right in 8 horizontal bands. The tables come from the
// compiled form (a bundle item's file) or the text form (a description
// file); glyphs are kept sorted by their character code, the character's
// UTF-8 bytes packed first byte lowest. Main thread only.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace engine {

// One glyph's image on one page: 10 bytes in this order, in memory and in
// the compiled form.
struct VekGlyphPage {
    struct TexPos {
        uint16_t x = 0;  // left edge in the page texture, texture pixels
        uint16_t y = 0;  // top edge
        uint8_t w = 0;
        uint8_t h = 0;
    } tex_pos;
    struct Size {
        uint8_t w = 0;  // the drawn quad's size, pixels
        uint8_t h = 0;
    } size;
    struct Pos {
        int8_t x = 0;  // the drawn quad's offset from the pen, pixels
        int8_t y = 0;
    } pos;
};
static_assert(sizeof(VekGlyphPage) == 10);

struct VekGlyph {
    static constexpr int kBands = 8;

    uint32_t id = 0;                 // the packed character code
    uint8_t kern_left[kBands] = {};  // free pixels from the box's left edge to the ink; width = no ink
    uint8_t kern_right[kBands] = {};
    struct Size {
        uint8_t width = 0;  // the advance, and the empty-band marker
        uint8_t height = 0;
    } size;
    uint8_t top = 0;
    std::vector<VekGlyphPage> pages;  // entry n: the image on page n

    // The entry of a page, or null when the glyph has none there.
    const VekGlyphPage* page(int index) const {
        return index >= 0 && size_t(index) < pages.size() ? &pages[size_t(index)] : nullptr;
    }
};

class VekFontData {
public:
    // The glyph of a packed character code, or null.
    const VekGlyph* findGlyph(uint32_t code) const;
    // The largest width among the glyphs of "0" to "9" (0 when there is
    // none), computed once per reading.
    uint8_t getMaxDigitWidth() const;

    // Replaces the tables with the compiled form. Data whose tables run past
    // its end (or that is empty) is refused before anything is allocated:
    // false with the reason in `error`, the tables left as they were.
    bool readCompiled(std::span<const uint8_t> bytes, std::string& error);
    // Replaces the tables with the text form read from a description file
    // through the engine's file system. A missing file is reported and
    // leaves empty tables; a value out of its field's range throws
    // std::overflow_error, with what was read before it kept (unsorted).
    void readText(const std::string& path);

    // Counts every replacement of the tables, so that a layout made from the
    // former tables knows it is stale.
    uint32_t revision() const { return _revision; }

    std::vector<std::string> pages;  // page image names, in page order
    uint8_t height = 0;              // line height, pixels
    std::vector<VekGlyph> glyphs;    // sorted ascending by id

private:
    void replaced();

    mutable uint16_t _maxDigitWidth = 0xFFFF;  // 0xFFFF: not computed yet
    uint32_t _revision = 0;
};

}  // namespace engine
