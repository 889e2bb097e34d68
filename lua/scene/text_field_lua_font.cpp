#include "lua/scene/text_field_lua_font.h"

namespace lua::scene {

FontHoldingTextField::FontHoldingTextField() : _font(getFont()) {}

void FontHoldingTextField::holdFont(engine::ResFont* font) {
    // The new reference is taken before the old one goes: the same font
    // given again must not be freed on the way.
    engine::spResFont next(font);
    setFont(font);
    _font = std::move(next);
}

engine::spActor FontHoldingTextField::clone(engine::CopyOptions options) const {
    engine::intrusive_ptr<FontHoldingTextField> copy(new FontHoldingTextField());
    copy->copyFrom(*this, options);
    copy->_font = _font;
    return copy;
}

}  // namespace lua::scene
