#pragma once
// The pictures of the demo, drawn by the build: cut stones and the frames of
// a spinning coin for its atlas, and the distance-field page of its bitmap
// font with the font's compiled description.
#include <cstdint>
#include <string>
#include <vector>

#include "bundle/compiled_font_description.h"

namespace demo_bundle {

// Straight (not premultiplied) RGBA bytes, top row first.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    Image(int w, int h) : width(w), height(h), rgba(size_t(w) * size_t(h) * 4, 0) {}
    uint8_t* at(int x, int y) { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
    // As 0xRRGGBBAA values, row by row, for the image writer.
    std::vector<uint32_t> words() const;
};

// A round stone of `size` pixels: `colour` (0xRRGGBB) throughout its middle,
// a lighter spot at the upper left and a darker rim.
Image drawGem(int size, uint32_t colour);
// Frame `index` of `count` of a coin turning about its vertical axis.
Image drawCoin(int size, int index, int count);

// The font's metrics, fixed so that text at the font's own size lands on
// whole pixels: a glyph's visible cells start at the pen and kGlyphTop
// pixels above the baseline.
inline constexpr int kFontSize = 48;
inline constexpr int kCellPixels = 6;
inline constexpr int kGlyphTop = 42;
inline constexpr int kGlyphAdvance = 36;

struct FontPage {
    Image page;
    bundle::CompiledFontDescription description;
};

// Every glyph of the pixel font, as a distance field in the page's red,
// green and blue (opaque), and the description naming `pageName`.
FontPage drawFontPage(const std::string& pageName);

}  // namespace demo_bundle
