#pragma once
// The text field that scripts create: it holds its font resource by a
// counted reference, so that the font outlives neither a script that drops
// its font object nor an unload of the collection that made it while the
// text field still lays out and draws with it.
#include "engine/res/res_font.h"
#include "engine/scene/text/text_field.h"

namespace lua::scene {

class FontHoldingTextField final : public engine::TextField {
public:
    // Holds the default font the text field starts with, if any.
    FontHoldingTextField();

    // Holds the font, then hands it to the text field.
    void holdFont(engine::ResFont* font);
    engine::ResFont* heldFont() const { return _font.get(); }

    // Copies stay font-holding.
    engine::spActor clone(engine::CopyOptions options = 0) const override;

private:
    engine::spResFont _font;
};

}  // namespace lua::scene
