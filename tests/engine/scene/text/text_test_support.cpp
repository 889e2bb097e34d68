/*
 * Builds fonts from glyphs with chosen measures and runs a single text node through an aligner, so
 * that text tests can compare symbol positions with numbers they picked. layOut keeps a fixed
 * order: set the area, begin, resize the tree, end, finalize the tree, and then read bounds and
 * scale.
 */
#include "text_test_support.h"

#include "engine/render/native_texture.h"

namespace text_test {

StubFont::StubFont(int size, int baseline) : _font(new engine::Font()), _texture(new engine::NativeTextureNull()) {
    _font->init("stub", size, baseline, size + 3, false);
    _size = size;
    setName("stub");
}

void StubFont::addGlyph(int code, float advance, float width, float height, float offsetX, float offsetY) {
    engine::Glyph glyph;
    glyph.code = code;
    glyph.src = engine::RectF(0.0f, 0.0f, 0.1f, 0.1f);
    // A width of 0, the default, falls back to the advance: addGlyph('a', 8) gives an image 8
    // wide.
    glyph.size = engine::Vector2(width > 0.0f ? width : advance, height);
    glyph.offset = engine::Vector2(offsetX, offsetY);
    glyph.advance = engine::Vector2(advance, 0.0f);
    glyph.texture = _texture;
    _font->addGlyph(glyph);
}

void StubFont::addLatin(float letter, float space) {
    for (int c = 'a'; c <= 'z'; ++c)
        addGlyph(c, letter);
    for (int c = 'A'; c <= 'Z'; ++c)
        addGlyph(c, letter);
    addGlyph(' ', space);
    addGlyph('?', letter);
}

Layout layOut(const engine::TextStyle& style, const std::string& text, int width, int height) {
    Layout out;
    out.node.reset(new engine::text::TextNode(text.c_str()));
    engine::text::Aligner aligner(style);
    aligner.setArea(width, height);
    aligner.begin();
    out.node->resizeTree(aligner);
    aligner.end();
    out.node->finalizeTree(aligner);
    // Bounds and scale are copied out because the aligner is destroyed at return, while the tree
    // lives on in the Layout.
    out.bounds = aligner.getBounds();
    out.scale = aligner.getScale();
    return out;
}

std::string repeated(const std::string& part, size_t times) {
    std::string text;
    text.reserve(part.size() * times);
    for (size_t i = 0; i < times; ++i)
        text += part;
    return text;
}

}  // namespace text_test
