/*
 * Lays out text symbols into lines and measures the rectangle they cover. begin runs first to set
 * the scaled box and the pen, putSymbol then places one symbol at a time and wraps through
 * nextLine, and end closes the last line. Symbols are placed from x = 0 and shifted only when
 * their line is complete, since its width is unknown until then. The line holds pointers, so
 * symbols must stay in place until their line is finished.
 */
#include "engine/scene/text/aligner.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>

#include "engine/core/clamped_int.h"
#include "engine/res/font.h"
#include "engine/res/res_font.h"
#include "engine/scene/text/text_node.h"

namespace engine::text {

Aligner::Aligner(const TextStyle& style) : Aligner(style, _ownLine) {}

Aligner::Aligner(const TextStyle& style, AlignerLine& line) : _style(style), _line(line) {
    _line.clear();
    _line.reserve(50);
    if (_style.font)
        _font = _style.font->getFont(nullptr, _style.fontSize);
    // The other methods use _font unchecked, so construction fails without one.
    if (!_font)
        throw std::runtime_error("aligner: no font");
}

// Held to ±INT_MAX, so that the baseline alignment may negate it.
int Aligner::lineSkip() const {
    return std::max(truncateClamped(double(_font->getBaseline()) + double(_style.linesOffset)), -INT_MAX);
}

void Aligner::begin() {
    _x = 0.0f;
    _y = 0.0f;
    _scale = _font->getScale();
    if (_style.fontSize != 0)
        _scale = float(_font->getSize()) / float(_style.fontSize);
    // The nodes divide by the scale: a font without a size (or a scale of 0
    // in its metadata) would turn every rectangle infinite.
    if (!(_scale > 0.0f) || !std::isfinite(_scale))
        _scale = 1.0f;
    // Scaled in place: with font size 32, style size 16 and width 100, the box becomes 200 wide.
    // Another begin would scale that result again.
    _width = truncateClamped(float(_width) * _scale);
    _height = truncateClamped(float(_height) * _scale);

    int x0 = 0;
    if (_style.hAlign == TextStyle::HALIGN_MIDDLE)
        x0 = _width / 2;
    else if (_style.hAlign == TextStyle::HALIGN_RIGHT)
        x0 = _width;
    int y0 = 0;
    if (_style.vAlign == TextStyle::VALIGN_MIDDLE)
        y0 = _height / 2;
    else if (_style.vAlign == TextStyle::VALIGN_BOTTOM)
        y0 = _height;
    else if (_style.vAlign == TextStyle::VALIGN_BASELINE)
        y0 = -lineSkip();
    _bounds = Rect(x0, y0, 0, 0);

    _y = float(lineSkip());
    _line.clear();
    _lastBreak = 0;
    _lineWidth = 0.0f;
}

void Aligner::putSymbol(Symbol& symbol) {
    if (_line.empty() && symbol.code == ' ')
        return;
    // Only the first space of a run marks the break: "ab  cd" records 2. The spaces then lead the
    // next line, where the check above drops them.
    if (symbol.code == ' ' && _line.back()->code != ' ')
        _lastBreak = _line.size();
    _line.push_back(&symbol);
    symbol.x = _x + symbol.glyph.offset.x;
    symbol.y = _y + symbol.glyph.offset.y;
    _x += symbol.glyph.advance.x + float(_style.kerning);
    _lineWidth = std::max(_lineWidth, _x - float(_style.kerning));

    // Two symbols are required so that a break leaves at least one behind, however narrow the box.
    if (!(_lineWidth > float(_width) && _style.multiline && _width > 0 && _line.size() >= 2))
        return;

    size_t breakAt = _lastBreak;
    if (breakAt == 0) {
        if (!_style.breakLongWords)
            return;
        breakAt = _line.size() - 1;
    }
    // Copied because nextLine clears _line and putSymbol refills it. breakAt is at least 1, so the
    // tail is shorter than the line and the recursion ends.
    const std::vector<Symbol*> tail(_line.begin() + std::ptrdiff_t(breakAt), _line.end());
    _line.resize(breakAt);
    nextLine();
    for (Symbol* moved : tail)
        putSymbol(*moved);
}

void Aligner::alignLine() {
    if (_line.empty())
        return;
    float w = 0.0f;
    // Taking the offset back out gives the pen position after the symbol, without kerning.
    for (const Symbol* s : _line)
        w = std::max(w, s->x + s->glyph.advance.x - s->glyph.offset.x);
    const int width = truncateClamped(w);
    int dx = 0;
    // A width of 120 in a box of 200 gives 100 - 60 = 40.
    if (_style.hAlign == TextStyle::HALIGN_MIDDLE)
        dx = _width / 2 - width / 2;
    else if (_style.hAlign == TextStyle::HALIGN_RIGHT)
        dx = truncateClamped(double(_width) - width);
    for (Symbol* s : _line)
        s->x += float(dx);
    _lineWidth = w;
    _bounds.x = std::min(_bounds.x, int(double(dx) + 0.5));
    _bounds.w = std::max(_bounds.w, truncateClamped(double(w) + 0.5));
}

void Aligner::nextLine() {
    _y += float(lineSkip());
    alignLine();
    _lineWidth = 0.0f;
    _x = 0.0f;
    _line.clear();
    _lastBreak = 0;
}

void Aligner::end() {
    // _y began at one lineSkip and grew by one per nextLine, so it equals the total height; even
    // empty text counts one line.
    const int h = truncateClamped(_y);
    alignLine();
    _line.clear();
    _lastBreak = 0;
    _x = 0.0f;
    _lineWidth = 0.0f;
    _bounds.h = h;
    // Only the bounds move vertically here; symbols keep their y.
    if (_style.vAlign == TextStyle::VALIGN_MIDDLE)
        _bounds.y = _height / 2 - h / 2;
    else if (_style.vAlign == TextStyle::VALIGN_BOTTOM)
        _bounds.y = truncateClamped(double(_height) - h);
    else if (_style.vAlign == TextStyle::VALIGN_BASELINE)
        _bounds.y = -lineSkip();
    else
        _bounds.y = 0;
}

}  // namespace engine::text
