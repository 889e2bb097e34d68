/*
 * Links a sprite to its mask and passes the masked drawing on to a material. The mask comes from
 * setMask or from the name read in deserializeLink; render only picks the material and leaves the
 * masking to renderMasked.
 */
#include "engine/scene/actors/masked_sprite.h"

#include "engine/core/log.h"
#include "engine/scene/actor_creator.h"
#include "engine/scene/draw/material.h"

namespace engine {

void MaskedSprite::setMask(const spSprite& mask, bool useRChannel) {
    _mask = mask;
    _useRChannel = useRChannel;
}

spActor MaskedSprite::clone(copyOptions options) const { return cloneActor(*this, options); }

void MaskedSprite::copyFrom(const MaskedSprite& source, copyOptions options) {
    Sprite::copyFrom(source, options);
    _useRChannel = source._useRChannel;
}

void MaskedSprite::render(const RenderState& parentState) {
    Material* material = getMaterial() ? getMaterial() : parentState.material;
    if (!material)
        return;
    // The state is copied so that the chosen material can replace the inherited one without
    // touching the parent's state.
    RenderState state = parentState;
    state.material = material;
    material->renderMasked(this, state);
}

void MaskedSprite::serialize(SerializeData* data) {
    Sprite::serialize(data);
    data->node.set_name("MaskedSprite");
}

void MaskedSprite::deserialize(const DeserializeData* data) { Sprite::deserialize(data); }

void MaskedSprite::deserializeLink(const DeserializeLinkData* data) {
    pugi::xml_attribute attribute = data->node.attribute("mask");
    if (!attribute)
        return;
    // Cleared before the lookup, so every early return below leaves no mask and the alpha channel
    // selected; without the attribute the earlier mask stays.
    _useRChannel = false;
    _mask = nullptr;
    if (!data->root)
        return;
    const char* name = attribute.as_string();
    Actor* found = data->root->getDescendant(name, Silent);
    if (!found)
        return;
    auto* sprite = dynamic_cast<Sprite*>(found);
    if (!sprite) {
        log::warning("MaskedSprite: mask '%s' is not a sprite; drawn unmasked", name);
        return;
    }
    _mask = sprite;
}

}  // namespace engine
