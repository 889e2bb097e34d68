/*
 * Turns pictures, font descriptions and hit-test masks into strings of bytes. Each builder appends
 * its fields to a ByteWriter of its own and copies the bytes out at the end, so calls share no
 * state. The order of the writes is the format: moving one shifts all that a reader finds after
 * it.
 */
#include "tools/bundle_writer/bundle_content.h"

#include <bit>

#include "tools/bundle_writer/bundle_writer.h"

namespace bundle_writer {
namespace {

std::string text(const ByteWriter& w) { return std::string(w.bytes.begin(), w.bytes.end()); }

// The float's bits, low byte first: 1.0f becomes 00 00 80 3f.
ByteWriter& f32(ByteWriter& w, float value) { return w.u32(std::bit_cast<uint32_t>(value)); }

}  // namespace

std::string tgaImage(int w, int h, const std::vector<uint32_t>& pixels) {
    ByteWriter out;
    // No id, no colour map, uncompressed true colour, 32 bits, top row first.
    out.u8(0).u8(0).u8(2).u16(0).u16(0).u8(0).u16(0).u16(0);
    // 0x28 is 8 alpha bits (0x08) with the top-origin bit (0x20); without that bit the picture
    // would be read upside down.
    out.u16(static_cast<uint16_t>(w)).u16(static_cast<uint16_t>(h)).u8(32).u8(0x28);
    for (int i = 0; i < w * h; ++i) {
        // A list shorter than w * h is filled up with zero pixels; surplus pixels are ignored.
        const uint32_t p = static_cast<size_t>(i) < pixels.size() ? pixels[static_cast<size_t>(i)] : 0;
        // From 0xRRGGBBAA to TGA's blue, green, red, alpha: 0x11223344 goes out as 33 22 11 44.
        out.u8(uint8_t(p >> 8)).u8(uint8_t(p >> 16)).u8(uint8_t(p >> 24)).u8(uint8_t(p));
    }
    return text(out);
}

std::string tgaSolid(int w, int h, uint32_t rgba) {
    return tgaImage(w, h, std::vector<uint32_t>(static_cast<size_t>(w) * static_cast<size_t>(h), rgba));
}

std::string compiledFont(const bundle::CompiledFontDescription& font) {
    ByteWriter w;
    w.u16(1).u32(static_cast<uint32_t>(font.size));
    f32(w, font.lineHeight);
    f32(w, font.base);
    w.u16(font.scaleW).u16(font.scaleH).u8(0).u8(0);
    w.count16(font.pages.size());
    for (const std::string& page : font.pages)
        w.str(page);
    w.count16(font.chars.size());
    for (const bundle::CompiledFontChar& c : font.chars) {
        w.u16(0).u32(static_cast<uint32_t>(c.code)).u16(c.page);
        for (float value : {c.x, c.y, c.width, c.height, c.xoffset, c.yoffset, c.xadvance, c.next})
            f32(w, value);
    }
    return text(w);
}

std::string maskItem(const bundle::MaskItem& mask) {
    ByteWriter w;
    w.u16(1).u32(0).u16(mask.frameWidth).u16(mask.frameHeight).u16(mask.maskWidth).u16(mask.maskHeight);
    w.u8(mask.pitch).u16(static_cast<uint16_t>(mask.bytes.size()));
    w.bytes.insert(w.bytes.end(), mask.bytes.begin(), mask.bytes.end());
    return text(w);
}

}  // namespace bundle_writer
