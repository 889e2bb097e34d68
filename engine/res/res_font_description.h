#pragma once
// The font description of a bitmap font in the BMFont layout, read from its
// text form or its XML form (text that begins "<?x") into plain values. The
// reader never reads past the given bytes; a description that ends early
// keeps what it had (`truncated` tells).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct BMFontCharEntry {
    int id = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int xoffset = 0;
    int yoffset = 0;
    int xadvance = 0;
    int page = 0;
};

struct BMFontDescription {
    float size = 0.0f;
    float lineHeight = 0.0f;
    float base = 0.0f;
    float scaleW = 0.0f;
    float scaleH = 0.0f;
    std::vector<std::string> pages;  // page image files, in page order
    std::vector<BMFontCharEntry> chars;
    // The text form announced more page or glyph lines than it holds.
    bool truncated = false;
};

BMFontDescription parseBMFontDescription(const uint8_t* data, size_t size);
BMFontDescription parseBMFontText(const char* text, size_t size);
BMFontDescription parseBMFontXml(const uint8_t* data, size_t size);

}  // namespace engine
