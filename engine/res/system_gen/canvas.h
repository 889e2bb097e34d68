#pragma once
// A small RGBA picture that the system-archive generator draws its icons and
// font pages into, with the few shapes the icons need. Shapes are
// anti-aliased by sampling every pixel on a 4 x 4 grid, so the output depends
// only on this code and is the same on every build machine.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sysgen {

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

class Canvas {
public:
    Canvas(int width, int height);

    int width() const { return _width; }
    int height() const { return _height; }
    Rgba get(int x, int y) const { return _pixels[size_t(y) * size_t(_width) + size_t(x)]; }
    void set(int x, int y, Rgba color) { _pixels[size_t(y) * size_t(_width) + size_t(x)] = color; }

    // Blends color over the picture where inside(x, y) holds, x and y being
    // continuous coordinates (pixel centres at +0.5); coverage by 16 samples.
    void fillShape(const std::function<bool(float, float)>& inside, Rgba color);

    void fillRect(float x, float y, float w, float h, Rgba color);
    void fillRoundedRect(float x, float y, float w, float h, float radius, Rgba color);
    void fillCircle(float cx, float cy, float radius, Rgba color);
    void fillRing(float cx, float cy, float outer, float inner, Rgba color);
    // A thick segment from (x0, y0) to (x1, y1) with round ends.
    void fillLine(float x0, float y0, float x1, float y1, float thickness, Rgba color);

    // Copies another canvas in with its top-left corner at (x, y); no blending.
    void paste(const Canvas& source, int x, int y);

    // Uncompressed 32-bit TGA, top row first, straight (not premultiplied) alpha.
    std::vector<uint8_t> encodeTga() const;

private:
    void blend(int x, int y, Rgba color, float coverage);

    int _width;
    int _height;
    std::vector<Rgba> _pixels;
};

// Writes bytes to a file; throws std::runtime_error when it cannot.
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
void writeFile(const std::string& path, const std::string& text);

}  // namespace sysgen
