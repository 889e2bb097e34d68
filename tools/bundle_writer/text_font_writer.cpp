/*
 * Flattens a font's tables into one run of bytes, with no padding or field names, so the order of
 * the calls is itself the format. Each variable-length part is preceded by its 16-bit count, which
 * is how a reader knows where the next field begins. Adding, dropping or moving a write shifts
 * everything after it, so the reader has to change with it.
 */
#include "tools/bundle_writer/text_font_writer.h"

#include <stdexcept>
#include <string>

namespace bundle_writer {
namespace {

struct Out {
    std::vector<uint8_t>& bytes;
    void u8(uint8_t v) { bytes.push_back(v); }
    // Low byte first on any machine: 0x1234 goes out as 34 12, and u32 sends its low half first
    // likewise.
    void u16(uint16_t v) {
        u8(uint8_t(v));
        u8(uint8_t(v >> 8));
    }
    // A length or a number of entries, refused rather than cut to 16 bits.
    void count16(size_t count) {
        if (count > 65535)
            throw std::length_error("a text font with a length or count of " + std::to_string(count) +
                                    ", more than its format's 16-bit count holds (65535)");
        u16(uint16_t(count));
    }
    void u32(uint32_t v) {
        u16(uint16_t(v));
        u16(uint16_t(v >> 16));
    }
};

}  // namespace

std::vector<uint8_t> compiledTextFont(const engine::VekFontData& font) {
    std::vector<uint8_t> bytes;
    // Holds a reference to `bytes`, so the direct inserts below and the calls on `out` append to
    // the same run in order.
    Out out{bytes};
    out.u16(0);
    out.count16(font.pages.size());
    for (const std::string& name : font.pages) {
        out.count16(name.size());
        bytes.insert(bytes.end(), name.begin(), name.end());
    }
    out.u8(font.height);
    out.count16(font.glyphs.size());
    for (const engine::VekGlyph& g : font.glyphs) {
        out.u32(g.id);
        bytes.insert(bytes.end(), std::begin(g.kern_left), std::end(g.kern_left));
        bytes.insert(bytes.end(), std::begin(g.kern_right), std::end(g.kern_right));
        out.u8(g.size.width);
        out.u8(g.size.height);
        out.u8(g.top);
        out.count16(g.pages.size());
        for (const engine::VekGlyphPage& e : g.pages) {
            out.u16(e.tex_pos.x);
            out.u16(e.tex_pos.y);
            out.u8(e.tex_pos.w);
            out.u8(e.tex_pos.h);
            out.u8(e.size.w);
            out.u8(e.size.h);
            // The cast keeps the bit pattern, so an offset of -3 is stored as 253.
            out.u8(uint8_t(e.pos.x));
            out.u8(uint8_t(e.pos.y));
        }
    }
    return bytes;
}

std::string compiledTextFontContent(const engine::VekFontData& font) {
    const std::vector<uint8_t> bytes = compiledTextFont(font);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace bundle_writer
