#pragma once
// Lays text out for one rebuild of a text field: places every symbol on its
// line, wraps lines at the width, aligns each finished line horizontally
// and, at the end, works out the block's vertical offset and bounds. All of
// its arithmetic is in the font's own pixels; the text nodes' finalize step
// divides by the scale.
#include <vector>

#include "engine/core/rect.h"
#include "engine/scene/text/text_style.h"

namespace engine {

class Font;

namespace text {

struct Symbol;

// The aligner's list of the symbols on the current line. A text field keeps
// it from one rebuild to the next, so that laying out a new text reuses it.
using AlignerLine = std::vector<Symbol*>;

class Aligner {
public:
    // Throws std::runtime_error "aligner: no font" when the style's font
    // resource gives no font for its size.
    explicit Aligner(const TextStyle& style);
    // The same with the line list the caller keeps (its contents are replaced).
    Aligner(const TextStyle& style, AlignerLine& line);

    // The layout area in text-field pixels; set before begin.
    void setArea(int width, int height) {
        _width = width;
        _height = height;
    }

    void begin();
    void putSymbol(Symbol& symbol);
    void nextLine();
    void end();

    const TextStyle& getStyle() const { return _style; }
    const Font* getFont() const { return _font; }
    float getScale() const { return _scale; }
    // x the leftmost line start, y the block's vertical offset, width the
    // widest line, height the block's height; font pixels.
    const Rect& getBounds() const { return _bounds; }
    int getWidth() const { return _width; }
    int getHeight() const { return _height; }

private:
    int lineSkip() const;
    void alignLine();

    TextStyle _style;
    Rect _bounds;
    int _width = 0;
    int _height = 0;
    const Font* _font = nullptr;
    float _scale = 1.0f;
    float _x = 0.0f;
    float _y = 0.0f;
    AlignerLine _ownLine;
    AlignerLine& _line;
    // Where the current line may wrap: the index of its last space that
    // follows a non-space, 0 when it has none. Kept as symbols arrive, so
    // that a line that overflows without one (a long word) is not searched
    // again for every further symbol.
    size_t _lastBreak = 0;
    float _lineWidth = 0.0f;
};

}  // namespace text
}  // namespace engine
