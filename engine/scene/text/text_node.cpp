/*
 * Holds a text as a linked tree of nodes and carries it through layout and drawing. A layout runs
 * resizeTree, which copies a glyph into each symbol and hands it to the aligner, then the
 * aligner's end, then finalizeTree, which needs the block offset and turns font pixels into local
 * rectangles. Drawing reads only those stored glyphs and rectangles. The aligner's line list
 * points at the symbols, so their storage must not change during a layout.
 */
#include "engine/scene/text/text_node.h"

#include <cstring>
#include <string>

#include "engine/core/clamped_int.h"
#include "engine/core/text.h"
#include "engine/render/std_renderer.h"
#include "engine/res/font.h"
#include "engine/res/res_font.h"
#include "engine/scene/text/aligner.h"

namespace engine::text {

namespace {

int missingSymbolCode = 0x3F;

// What the log says a character the font lacks becomes: "drawn as \"?\"".
std::string drawnAsMissingSymbol() {
    std::string text = "drawn as \"";
    appendUtf8Char(text, uint32_t(missingSymbolCode));
    return text + '"';
}

}  // namespace

int getMissingSymbolCode() { return missingSymbolCode; }
// Glyphs are copied at resize, so a text already laid out keeps its old replacement until its next
// layout.
void setMissingSymbolCode(int code) { missingSymbolCode = code; }

Node::~Node() {
    Node* child = _firstChild;
    while (child) {
        Node* next = child->_nextSibling;
        delete child;
        child = next;
    }
}

// The index is shared by the whole walk: with texts "ab" and "cd", index 3 leaves the first as 1
// and finds 'd' in the second.
Symbol* Node::getSymbol(int& index) {
    for (Node* child = _firstChild; child; child = child->_nextSibling)
        if (Symbol* found = child->getSymbol(index))
            return found;
    return nullptr;
}

void Node::draw(DrawContext& context) { drawChildren(context); }

void Node::drawChildren(DrawContext& context) {
    for (Node* child = _firstChild; child; child = child->_nextSibling)
        child->draw(context);
}

void Node::resize(Aligner&) {}
void Node::finalize(Aligner&) {}

void Node::appendNode(Node* node) {
    if (!node)
        return;
    if (_lastChild)
        _lastChild->_nextSibling = node;
    else
        _firstChild = node;
    _lastChild = node;
}

void Node::resizeTree(Aligner& aligner) {
    resize(aligner);
    for (Node* child = _firstChild; child; child = child->_nextSibling)
        child->resizeTree(aligner);
}

void Node::finalizeTree(Aligner& aligner) {
    finalize(aligner);
    for (Node* child = _firstChild; child; child = child->_nextSibling)
        child->finalizeTree(aligner);
}

TextNode::TextNode(const char* text) { setText(text); }

void TextNode::setText(const char* text) {
    _symbols.clear();
    if (!text)
        return;
    // At most one symbol per byte: a single allocation, none for a text no
    // longer than one laid out before.
    _symbols.reserve(std::strlen(text));
    const char* position = text;
    while (*position) {
        int code = 0;
        position = getNextUtf8Char(code, position);
        Symbol symbol;
        symbol.code = code;
        _symbols.push_back(symbol);
    }
}

Symbol* TextNode::getSymbol(int& index) {
    // A line feed counts as a symbol here, though it has no glyph.
    if (index >= 0 && size_t(index) < _symbols.size())
        return &_symbols[size_t(index)];
    index -= int(_symbols.size());
    return Node::getSymbol(index);
}

void TextNode::draw(DrawContext& context) {
    const uint32_t color = context.primary.vertexWord();
    for (const Symbol& symbol : _symbols)
        if (symbol.glyph.texture)
            context.renderer->draw(symbol.glyph.texture, color, symbol.glyph.src, symbol.destRect);
    drawChildren(context);
}

void TextNode::resize(Aligner& aligner) {
    if (_symbols.empty())
        return;
    const Font* font = aligner.getFont();
    for (Symbol& symbol : _symbols) {
        if (symbol.code == '\n') {
            aligner.nextLine();
            continue;
        }
        const Glyph* glyph = font->getGlyph(symbol.code);
        if (!glyph) {
            glyph = font->getGlyph(missingSymbolCode);
            // The symbol keeps its own code; only the glyph is replaced.
            font->noteMissing(symbol.code, glyph ? drawnAsMissingSymbol().c_str() : "left out");
        }
        if (!glyph)
            continue;
        symbol.glyph = *glyph;
        aligner.putSymbol(symbol);
    }
}

void TextNode::finalize(Aligner& aligner) {
    const float dy = float(aligner.getBounds().y);
    const float s = aligner.getScale();
    for (Symbol& symbol : _symbols) {
        // The shift is made in place, so a second finalize without a new layout would add the
        // offset twice.
        symbol.y += dy;
        if (symbol.glyph.texture)
            symbol.destRect = RectF(float(truncateClamped(symbol.x)) / s, float(truncateClamped(symbol.y)) / s,
                                    float(truncateClamped(symbol.glyph.size.x)) / s,
                                    float(truncateClamped(symbol.glyph.size.y)) / s);
        else
            symbol.destRect = RectF();
    }
}

void DivNode::draw(DrawContext& context) {
    const Color saved = context.primary;
    // Multiplies the base colour, not the enclosing span's: with a white base, a blue div inside a
    // red one draws blue, not black.
    context.primary = color * context.color;
    drawChildren(context);
    context.primary = saved;
}

// Breaks the line as a line feed does, but adds no symbol, so getSymbol does not count it.
void BrNode::resize(Aligner& aligner) { aligner.nextLine(); }

}  // namespace engine::text
