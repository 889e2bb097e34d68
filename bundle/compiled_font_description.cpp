/*
 * Decodes a compiled font in one forward pass: fixed metrics, a counted list of page names, then a
 * counted list of character records. The order of the reads is the format, so unused fields are
 * read too, to keep the later ones in place. Both counts come from the data, so the bytes left are
 * checked before each entry.
 */
#include "bundle/compiled_font_description.h"

#include <bit>

#include "bundle/compiled_bundle.h"

namespace bundle {
namespace {

// header, code, page, then eight floats
constexpr size_t kCharRecordSize = 2 + 4 + 2 + 8 * 4;

float readFloat(BinaryReader& reader) { return std::bit_cast<float>(reader.readU32()); }

// Gives 0 at or past the end, where the unsigned difference would otherwise wrap to a huge size.
size_t remaining(const BinaryReader& reader, size_t total) {
    return reader.position() < total ? total - reader.position() : 0;
}

}  // namespace

CompiledFontDescription readCompiledFontDescription(std::span<const uint8_t> bytes) {
    BinaryReader reader(bytes);
    CompiledFontDescription font;
    reader.readU16();  // header
    font.size = static_cast<int32_t>(reader.readU32());
    font.lineHeight = readFloat(reader);
    font.base = readFloat(reader);
    font.scaleW = reader.readU16();
    font.scaleH = reader.readU16();
    reader.readU8();  // flags, not used
    reader.readU8();
    const uint16_t pageCount = reader.readU16();
    for (uint16_t i = 0; i < pageCount; ++i) {
        // A name needs at least its length field.
        if (remaining(reader, bytes.size()) < 2) {
            // The character count follows the last page name, so it cannot be located here and
            // `chars` stays empty.
            font.truncated = true;
            return font;
        }
        font.pages.push_back(reader.readString());
    }
    const uint16_t charCount = reader.readU16();
    for (uint16_t i = 0; i < charCount; ++i) {
        // With a count of 3 and 100 bytes left, two records of 40 are kept and the third is
        // dropped.
        if (remaining(reader, bytes.size()) < kCharRecordSize) {
            font.truncated = true;
            break;
        }
        CompiledFontChar c;
        reader.readU16();  // header
        c.code = static_cast<int32_t>(reader.readU32());
        c.page = reader.readU16();
        c.x = readFloat(reader);
        c.y = readFloat(reader);
        c.width = readFloat(reader);
        c.height = readFloat(reader);
        c.xoffset = readFloat(reader);
        c.yoffset = readFloat(reader);
        c.xadvance = readFloat(reader);
        c.next = readFloat(reader);
        font.chars.push_back(c);
    }
    return font;
}

}  // namespace bundle
