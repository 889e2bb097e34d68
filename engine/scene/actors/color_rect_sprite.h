#pragma once
// A solid rectangle in the actor's colour. The material draws it (its
// colour-rectangle operation); the frame, if any, is ignored.
#include "engine/scene/actors/sprite.h"

namespace engine {

class ColorRectSprite : public Sprite {
public:
    ColorRectSprite() = default;
    ~ColorRectSprite() override = default;

    spActor clone(CopyOptions options = 0) const override;
    using Sprite::copyFrom;
    virtual void copyFrom(const ColorRectSprite& source, CopyOptions options = 0);

    // Hands itself to the render state's material.
    void doRender(const RenderState& state) override;

    // Only the VStyleActor attributes; the element becomes "ColorRectSprite".
    void serialize(SerializeData* data) override;
    void deserialize(const DeserializeData* data) override;
};

using spColorRectSprite = intrusive_ptr<ColorRectSprite>;

}  // namespace engine
