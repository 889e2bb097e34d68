/*
 * Computes pictures pixel by pixel from distances to a shape's edge. The gem and the coin turn
 * that distance into coverage, which goes into alpha alone, and pixels they skip stay transparent
 * because an Image starts zeroed. The font page instead stores the distance itself as a grey level
 * in opaque pixels, and fills in the description alongside, so each glyph's metrics come from the
 * same cell sizes that placed it.
 */
#include "tools/demo_bundle/demo_art.h"

#include <algorithm>
#include <cmath>

#include "tools/demo_bundle/pixel_font.h"

namespace demo_bundle {
namespace {

constexpr float kPi = 3.14159265f;
// Distances this far outside or inside a glyph's edge take the whole range.
constexpr int kSpread = 4;

// Clamping comes before rounding, so shades may overshoot: 242 * 1.25 = 302.5 becomes 255 instead
// of wrapping round.
uint8_t channel(float value) { return uint8_t(std::clamp(value, 0.0f, 255.0f) + 0.5f); }

void put(Image& image, int x, int y, float r, float g, float b, float coverage) {
    uint8_t* p = image.at(x, y);
    p[0] = channel(r);
    p[1] = channel(g);
    p[2] = channel(b);
    p[3] = channel(coverage * 255.0f);
}

float red(uint32_t c) { return float((c >> 16) & 0xFF); }
float green(uint32_t c) { return float((c >> 8) & 0xFF); }
float blue(uint32_t c) { return float(c & 0xFF); }

}  // namespace

std::vector<uint32_t> Image::words() const {
    std::vector<uint32_t> out(size_t(width) * size_t(height));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = uint32_t(rgba[i * 4]) << 24 | uint32_t(rgba[i * 4 + 1]) << 16 | uint32_t(rgba[i * 4 + 2]) << 8 |
                 uint32_t(rgba[i * 4 + 3]);
    return out;
}

Image drawGem(int size, uint32_t colour) {
    Image image(size, size);
    const float centre = float(size) / 2.0f;
    // Leaves a clear margin for the soft edge: at size 64 the radius is 30 and coverage reaches
    // zero at 30.5, inside the half width of 32.
    const float radius = centre - 2.0f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float dx = float(x) + 0.5f - centre;
            const float dy = float(y) + 0.5f - centre;
            const float d = std::sqrt(dx * dx + dy * dy);
            // A one-pixel ramp across the rim: for radius 30, full at 29.5, half at 30, none at
            // 30.5.
            const float coverage = std::clamp(radius - d + 0.5f, 0.0f, 1.0f);
            if (coverage <= 0.0f)
                continue;
            // Darker towards the rim, a light spot up and to the left.
            float shade = d > radius - 4.0f ? 0.6f : 1.0f;
            // Measured from the spot's centre. With radius 30 that lies 12 pixels left of and
            // above the middle, and the spot fades out 9 pixels from there, just short of the
            // darker rim.
            const float sx = dx + radius * 0.4f;
            const float sy = dy + radius * 0.4f;
            const float spot = std::clamp(1.0f - std::sqrt(sx * sx + sy * sy) / (radius * 0.3f), 0.0f, 1.0f);
            const float lift = spot * 0.7f;
            put(image, x, y, red(colour) * shade + (255.0f - red(colour) * shade) * lift,
                green(colour) * shade + (255.0f - green(colour) * shade) * lift,
                blue(colour) * shade + (255.0f - blue(colour) * shade) * lift, coverage);
        }
    }
    return image;
}

Image drawCoin(int size, int index, int count) {
    Image image(size, size);
    const float centre = float(size) / 2.0f;
    const float ry = centre - 1.0f;
    // The frames span half a turn, as both faces look alike: of 8, frame 0 is full width, frame 4
    // edge-on, and a ninth would repeat frame 0. The minimum of 2 keeps the edge-on coin visible
    // and the division by rx below well away from zero.
    const float rx = std::max(2.0f, ry * std::fabs(std::cos(kPi * float(index) / float(count))));
    const uint32_t gold = 0xF2B134;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float dx = (float(x) + 0.5f - centre) / rx;
            const float dy = (float(y) + 0.5f - centre) / ry;
            const float d = std::sqrt(dx * dx + dy * dy);
            // d is 1 on the ellipse whatever its width; multiplying by rx turns it back into
            // pixels along the horizontal axis.
            const float coverage = std::clamp((1.0f - d) * rx + 0.5f, 0.0f, 1.0f);
            if (coverage <= 0.0f)
                continue;
            // dx is in units of rx, so the bright band narrows together with the coin.
            const float shade = d > 0.8f ? 0.7f : (std::fabs(dx + 0.3f) < 0.15f ? 1.25f : 1.0f);
            put(image, x, y, red(gold) * shade, green(gold) * shade, blue(gold) * shade, coverage);
        }
    }
    return image;
}

FontPage drawFontPage(const std::string& pageName) {
    const int cellWidth = kCellColumns * kCellPixels + 2 * kSpread;
    const int cellHeight = kCellRows * kCellPixels + 2 * kSpread;
    const int perRow = 13;
    FontPage out{Image(512, 256), {}};
    bundle::CompiledFontDescription& d = out.description;
    d.size = kFontSize;
    d.lineHeight = 56;
    d.base = 46;
    d.scaleW = uint16_t(out.page.width);
    d.scaleH = uint16_t(out.page.height);
    d.pages = {pageName};

    int slot = 0;
    for (const PixelGlyph& glyph : pixelGlyphs()) {
        // Slots fill row by row with a one-pixel gap, so slot 13 starts the second row. Image::at
        // checks no bounds: more glyphs or larger cells must still fit the page.
        const int left = (slot % perRow) * (cellWidth + 1);
        const int top = (slot / perRow) * (cellHeight + 1);
        ++slot;
        const auto set = [&](int x, int y) {
            // Pixels of the glyph's cell grid, the spread around them unset.
            const int cx = x - kSpread;
            const int cy = y - kSpread;
            // Negative values must be refused before the division below, which rounds towards
            // zero: -3 / 6 is 0 and would read the first column.
            if (cx < 0 || cy < 0 || cx >= kCellColumns * kCellPixels || cy >= kCellRows * kCellPixels)
                return false;
            return glyph.rows[size_t(cy / kCellPixels)][size_t(cx / kCellPixels)] == '#';
        };
        for (int y = 0; y < cellHeight; ++y) {
            for (int x = 0; x < cellWidth; ++x) {
                // The distance to the nearest pixel of the other kind, signed
                // (inside positive), mapped to 0..255 with the edge at 128.
                const bool inside = set(x, y);
                // Kept when the search window holds no pixel of the other kind; 5 - 0.5 = 4.5
                // already exceeds the spread, so the value clamps to 0 or 255.
                float nearest = float(kSpread + 1);
                for (int oy = -kSpread - 1; oy <= kSpread + 1; ++oy)
                    for (int ox = -kSpread - 1; ox <= kSpread + 1; ++ox)
                        if (set(x + ox, y + oy) != inside)
                            nearest = std::min(nearest, std::sqrt(float(ox * ox + oy * oy)));
                // The edge runs halfway between neighbouring pixel centres, hence the 0.5. Pixels
                // touching it have nearest = 1: the inner one gets 0.5 + 0.5 / 8 = 0.5625, stored
                // as 143, the outer one 0.4375, stored as 112.
                const float signedDistance = inside ? nearest - 0.5f : 0.5f - nearest;
                const float value = 0.5f + signedDistance / float(2 * kSpread);
                uint8_t* p = out.page.at(left + x, top + y);
                p[0] = p[1] = p[2] = channel(value * 255.0f);
                p[3] = 255;
            }
        }
        bundle::CompiledFontChar c;
        c.code = glyph.code;
        c.x = float(left);
        c.y = float(top);
        c.width = float(cellWidth);
        c.height = float(cellHeight);
        // Shifts the quad back by the spread around the cells: with the pen at 100 it starts at
        // 96, and the visible cells at 100.
        c.xoffset = -float(kSpread);
        c.yoffset = -float(kGlyphTop + kSpread);
        c.xadvance = float(kGlyphAdvance);
        d.chars.push_back(c);
    }
    bundle::CompiledFontChar space;
    space.code = ' ';
    // The space takes no slot on the page; it only moves the pen, by 36 * 2 / 3 = 24 pixels.
    space.xadvance = float(kGlyphAdvance) * 2.0f / 3.0f;
    d.chars.push_back(space);
    return out;
}

}  // namespace demo_bundle
