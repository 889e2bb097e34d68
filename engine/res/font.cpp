#include "engine/res/font.h"

#include <typeinfo>

namespace engine {

Font::Font() : ObjectBase(true), _glyphs(1) { _glyphs.max_load_factor(1.0f); }

Font::~Font() = default;

void Font::init(const char* name, int size, int baseline, int lineHeight, bool sdf) {
    setName(name ? name : "");
    _size = size;
    _baseline = baseline;
    _lineHeight = lineHeight;
    _sdf = sdf;
}

void Font::addGlyph(const Glyph& glyph) {
    _glyphs.try_emplace(glyph.code, glyph);
}

const Glyph* Font::getGlyph(int code) const {
    const auto found = _glyphs.find(code);
    if (found != _glyphs.end())
        return &found->second;
    // A lookup of a missing character must stay cheap on fonts without the
    // hook: the layout falls back to the replacement character at once.
    if (!hasOwnLoadGlyph())
        return nullptr;
    Glyph made;
    Font* self = const_cast<Font*>(this);
    if (!self->loadGlyph(code, made))
        return nullptr;
    self->addGlyph(made);
    const auto again = _glyphs.find(code);
    return again != _glyphs.end() ? &again->second : nullptr;
}

bool Font::hasOwnLoadGlyph() const {
    // Only subclasses override the hook; the base class's answer is fixed.
    return typeid(*this) != typeid(Font);
}

}  // namespace engine
