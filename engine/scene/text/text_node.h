#pragma once
// The tree a text field turns its string into before layout: one node per
// piece of text, per coloured span ("div") and per forced line break ("br");
// any other markup element only groups its content. The line aligner walks
// it twice (resize places the characters, finalize makes their rectangles);
// drawing walks it once more, one textured quad per visible character.
#include <string>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/geometry.h"
#include "engine/core/object.h"
#include "engine/res/glyph.h"

namespace engine {

class STDRenderer;

namespace text {

class Aligner;

// One character of a text node.
struct Symbol {
    // Top-left corner of the glyph image in font pixels, set by the aligner.
    float x = 0.0f;
    float y = 0.0f;
    // The character as packed UTF-8 bytes.
    int code = 0;
    // The font's glyph, copied at resize; no texture until one is found.
    Glyph glyph;
    // Where the glyph is drawn in the text field's local coordinates.
    RectF destRect;
};

// What drawing hands down the tree.
struct DrawContext {
    // The colour glyphs are drawn with.
    Color primary;
    // The actor's colour premultiplied by its alpha and the render alpha:
    // the base that span colours multiply.
    Color color;
    STDRenderer* renderer = nullptr;
};

// The code a character without a glyph is replaced by (the question mark);
// a character without either is left out.
int getMissingSymbolCode();
void setMissingSymbolCode(int code);

class Node : public PoolObject {
public:
    Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    // Destroys the children, first to last.
    virtual ~Node();

    // The index-th symbol of this subtree in text order, or null; index is
    // reduced by the symbols passed over.
    virtual Symbol* getSymbol(int& index);
    virtual void draw(DrawContext& context);
    virtual void resize(Aligner& aligner);
    virtual void finalize(Aligner& aligner);

    // Takes ownership; appended after the last child.
    void appendNode(Node* node);

    // Resize or finalize of this node and then its subtree, in text order.
    void resizeTree(Aligner& aligner);
    void finalizeTree(Aligner& aligner);

    Node* getFirstChild() const { return _firstChild; }
    Node* getNextSibling() const { return _nextSibling; }

protected:
    void drawChildren(DrawContext& context);

private:
    Node* _firstChild = nullptr;
    Node* _lastChild = nullptr;
    Node* _nextSibling = nullptr;
};

class TextNode : public Node {
public:
    // One symbol per UTF-8 character of the text (a sequence cut short by
    // the end of the text takes what remains).
    explicit TextNode(const char* text);
    // The same for another text, in the storage the symbols already have.
    void setText(const char* text);

    Symbol* getSymbol(int& index) override;
    void draw(DrawContext& context) override;
    void resize(Aligner& aligner) override;
    void finalize(Aligner& aligner) override;

    const std::vector<Symbol>& getSymbols() const { return _symbols; }

private:
    std::vector<Symbol> _symbols;
};

class DivNode : public Node {
public:
    Color color = Color::white();
    // Draws the children in color x the context colour, then restores.
    void draw(DrawContext& context) override;
};

class BrNode : public Node {
public:
    void resize(Aligner& aligner) override;
};

}  // namespace text
}  // namespace engine
