/*
 * Leaves the drawing of the rectangle to the state's material and draws nothing without one.
 * Saving and loading both bypass Sprite for VStyleActor and must stay a pair, so that what is read
 * matches what was written.
 */
#include "engine/scene/actors/color_rect_sprite.h"

#include "engine/scene/actor_creator.h"
#include "engine/scene/draw/material.h"

namespace engine {

spActor ColorRectSprite::clone(copyOptions options) const { return cloneActor(*this, options); }

void ColorRectSprite::copyFrom(const ColorRectSprite& source, copyOptions options) {
    Sprite::copyFrom(source, options);
}

void ColorRectSprite::doRender(const RenderState& state) {
    if (state.material)
        state.material->renderColorRect(this, state);
}

void ColorRectSprite::serialize(SerializeData* data) {
    // Sprite's animation and flip attributes mean nothing here.
    VStyleActor::serialize(data);
    data->node.set_name("ColorRectSprite");
}

void ColorRectSprite::deserialize(const DeserializeData* data) { VStyleActor::deserialize(data); }

}  // namespace engine
