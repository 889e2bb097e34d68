#pragma once
// Shared helpers of the text tests: a font resource whose glyphs the test
// defines (every glyph on one texture without GPU object, so laid-out
// symbols get rectangles), and a layout run outside a text field.
#include <memory>
#include <string>

#include "engine/res/font.h"
#include "engine/res/res_font.h"
#include "engine/scene/text/aligner.h"
#include "engine/scene/text/text_node.h"
#include "engine/scene/text/text_style.h"

namespace text_test {

class StubFont : public engine::ResFont {
public:
    explicit StubFont(int size = 12, int baseline = 12);

    // A glyph whose image is `width` x `height` at the pen offset, moving the pen by `advance`.
    void addGlyph(int code, float advance, float width = 0.0f, float height = 10.0f, float offsetX = 0.0f,
                  float offsetY = 0.0f);
    // Letters a-z and A-Z advancing `letter`, the space `space`, the question mark `letter`.
    void addLatin(float letter, float space);

    const engine::Font* getFont(const char*, int) const override { return _withFont ? _font.get() : nullptr; }
    void onLoad(engine::LoadResourcesContext*) override {}
    void onUnload() override {}

    engine::Font& font() { return *_font; }
    // A resource that gives no font, as one whose description was missing.
    void dropFont() { _withFont = false; }
    // The font arrives, as a delivered bitmap font does.
    void restoreFont() { _withFont = true; }

private:
    std::unique_ptr<engine::Font> _font;
    engine::spNativeTexture _texture;
    bool _withFont = true;
};

// One plain text laid out in an area: the tree and the aligner's results.
struct Layout {
    std::unique_ptr<engine::text::TextNode> node;
    engine::Rect bounds;
    float scale = 1.0f;
    const engine::text::Symbol& symbol(size_t i) const { return node->getSymbols().at(i); }
};

Layout layOut(const engine::TextStyle& style, const std::string& text, int width, int height);

// The part `times` times over: texts of many parts.
std::string repeated(const std::string& part, size_t times);

}  // namespace text_test
