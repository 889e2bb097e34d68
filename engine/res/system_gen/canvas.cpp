/*
 * A small software canvas that draws antialiased shapes into an RGBA pixel array and encodes it as
 * a TGA image. The shape methods supply a point-in-shape test to fillShape, which turns it into a
 * coverage per pixel and hands that to blend. Pasting bypasses blending and copies pixels as they
 * are. The file writers at the end report failure by throwing.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>

namespace sysgen {

Canvas::Canvas(int width, int height)
    : _width(width), _height(height), _pixels(size_t(width) * size_t(height)) {}

void Canvas::blend(int x, int y, Rgba color, float coverage) {
    // Clipping happens here, so callers may pass positions outside the canvas.
    if (x < 0 || y < 0 || x >= _width || y >= _height || coverage <= 0.0f)
        return;
    Rgba& dst = _pixels[size_t(y) * size_t(_width) + size_t(x)];
    // Straight-alpha "over": the result stays straight because the atlas
    // loader premultiplies when it decodes the page.
    const float sa = color.a / 255.0f * coverage;
    const float da = dst.a / 255.0f;
    const float oa = sa + da * (1.0f - sa);
    // Both source and destination are fully transparent, and the division below would be by zero.
    if (oa <= 0.0f) {
        dst = Rgba{};
        return;
    }
    // Each colour is weighted by its share of the resulting alpha. Opaque red at coverage 0.5 over
    // a transparent pixel gives sa 0.5 and oa 0.5, so red stays 255 and alpha becomes 128.
    auto mix = [&](uint8_t s, uint8_t d) {
        return uint8_t(std::lround((s * sa + d * da * (1.0f - sa)) / oa));
    };
    dst = Rgba{mix(color.r, dst.r), mix(color.g, dst.g), mix(color.b, dst.b), uint8_t(std::lround(oa * 255.0f))};
}

// Visits the whole canvas whatever the size of the shape, testing 16 points per pixel at offsets
// 0.125, 0.375, 0.625 and 0.875 in both directions. A rectangle starting at x 0.5 covers two of
// the four columns of pixel 0, so 8 hits give a coverage of 0.5.
void Canvas::fillShape(const std::function<bool(float, float)>& inside, Rgba color) {
    for (int y = 0; y < _height; ++y)
        for (int x = 0; x < _width; ++x) {
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    if (inside(x + (sx + 0.5f) / 4.0f, y + (sy + 0.5f) / 4.0f))
                        ++hits;
            blend(x, y, color, hits / 16.0f);
        }
}

void Canvas::fillRect(float x, float y, float w, float h, Rgba color) {
    // The left and top edges belong to the rectangle and the right and bottom ones do not, so two
    // rectangles sharing an edge never both claim a sample.
    fillShape([=](float px, float py) { return px >= x && px < x + w && py >= y && py < y + h; }, color);
}

// The radius must be at most half of the width and of the height; beyond that the lower clamp
// bound would exceed the upper one, which std::clamp does not allow.
void Canvas::fillRoundedRect(float x, float y, float w, float h, float radius, Rgba color) {
    fillShape(
        [=](float px, float py) {
            if (px < x || px >= x + w || py < y || py >= y + h)
                return false;
            // Distance to the inner rectangle that the corners are rounded around.
            const float cx = std::clamp(px, x + radius, x + w - radius);
            const float cy = std::clamp(py, y + radius, y + h - radius);
            const float dx = px - cx, dy = py - cy;
            return dx * dx + dy * dy <= radius * radius;
        },
        color);
}

void Canvas::fillCircle(float cx, float cy, float radius, Rgba color) {
    // An inner radius of 0 excludes no point, which makes the ring a full disc.
    fillRing(cx, cy, radius, 0.0f, color);
}

void Canvas::fillRing(float cx, float cy, float outer, float inner, Rgba color) {
    fillShape(
        [=](float px, float py) {
            const float d2 = (px - cx) * (px - cx) + (py - cy) * (py - cy);
            return d2 <= outer * outer && d2 >= inner * inner;
        },
        color);
}

void Canvas::fillLine(float x0, float y0, float x1, float y1, float thickness, Rgba color) {
    const float half = thickness / 2.0f;
    fillShape(
        [=](float px, float py) {
            const float vx = x1 - x0, vy = y1 - y0;
            const float len2 = vx * vx + vy * vy;
            // The point is projected onto the line, with t running from 0 at the start to 1 at the
            // end. A line of zero length takes t 0 and becomes a dot.
            float t = len2 > 0.0f ? ((px - x0) * vx + (py - y0) * vy) / len2 : 0.0f;
            // Clamping measures points beyond an end from that end, which gives round caps. For a
            // line from (0, 0) to (10, 0) of thickness 2, the point (4, 1) has t 0.4 and distance
            // 1, just inside.
            t = std::clamp(t, 0.0f, 1.0f);
            const float dx = px - (x0 + t * vx), dy = py - (y0 + t * vy);
            return dx * dx + dy * dy <= half * half;
        },
        color);
}

// Replaces the target pixels, alpha included, so transparent source pixels erase what was there.
// Parts outside the canvas are dropped.
void Canvas::paste(const Canvas& source, int x, int y) {
    for (int sy = 0; sy < source.height(); ++sy)
        for (int sx = 0; sx < source.width(); ++sx) {
            const int tx = x + sx, ty = y + sy;
            if (tx >= 0 && ty >= 0 && tx < _width && ty < _height)
                set(tx, ty, source.get(sx, sy));
        }
}

std::vector<uint8_t> Canvas::encodeTga() const {
    std::vector<uint8_t> out(18, 0);
    out[2] = 2;  // uncompressed true-colour
    // Sizes are stored as 16 bits, low byte first: a width of 300 becomes 44, 1. Neither side may
    // exceed 65535.
    out[12] = uint8_t(_width & 0xff);
    out[13] = uint8_t(_width >> 8);
    out[14] = uint8_t(_height & 0xff);
    out[15] = uint8_t(_height >> 8);
    out[16] = 32;
    out[17] = 0x28;  // 8 alpha bits, top row first
    out.reserve(out.size() + _pixels.size() * 4);
    for (const Rgba& p : _pixels) {
        // TGA stores the channels as blue, green, red, alpha.
        out.push_back(p.b);
        out.push_back(p.g);
        out.push_back(p.r);
        out.push_back(p.a);
    }
    return out;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    // An existing file is emptied on opening, so its old content is gone even when the write then
    // fails.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        throw std::runtime_error("cannot create " + path);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

void writeFile(const std::string& path, const std::string& text) {
    // Goes through the binary writer, so line ends are stored exactly as they stand in the text.
    writeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace sysgen
