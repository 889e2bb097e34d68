#pragma once
// The compiled form of a bitmap-font description that the bundle carries
// for its fonts: metrics, page image names and one record per character,
// little-endian. Reading never passes the end of the bytes: a record that
// the bytes do not hold whole is not read (`truncated` tells).
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace bundle {

struct CompiledFontChar {
    int32_t code = 0;  // UTF-8 bytes, first byte lowest
    uint16_t page = 0;
    float x = 0, y = 0, width = 0, height = 0;
    float xoffset = 0;
    float yoffset = 0;  // of the glyph's top from the base line
    float xadvance = 0;
    float next = 0;  // the value after the advance
};

struct CompiledFontDescription {
    int32_t size = 0;
    float lineHeight = 0;
    float base = 0;
    uint16_t scaleW = 0;
    uint16_t scaleH = 0;
    std::vector<std::string> pages;
    std::vector<CompiledFontChar> chars;
    bool truncated = false;
};

CompiledFontDescription readCompiledFontDescription(std::span<const uint8_t> bytes);

}  // namespace bundle
