/*
 * Hands drawing to the state's material and filters pointer events before the base class passes
 * them on. Without a material in the state, neither the actor nor its subtree is drawn from here.
 */
#include "engine/scene/actors/clip_rect_actor.h"

#include "engine/scene/actor_creator.h"
#include "engine/scene/draw/material.h"
#include "engine/scene/touch_event.h"

namespace engine {

spActor ClipRectActor::clone(copyOptions options) const { return cloneActor(*this, options); }

void ClipRectActor::copyFrom(const ClipRectActor& source, copyOptions options) {
    Actor::copyFrom(source, options);
    _clipping = source._clipping;
}

void ClipRectActor::render(const RenderState& parentState) {
    // Only the state's material: the actor's own one is consulted when its
    // subtree is drawn.
    if (parentState.material)
        parentState.material->renderClipRect(this, parentState);
}

void ClipRectActor::handleEvent(Event* event) {
    if (event && TouchEvent::isPointerEvent(event->type)) {
        if (auto* touch = dynamic_cast<TouchEvent*>(event)) {
            // The position is still in the parent's coordinates at this point, hence the
            // conversion before the hit test. Other events skip the test and go straight on.
            if (!isOn(parent2local(touch->getLocalPosition())))
                return;
        }
    }
    Actor::handleEvent(event);
}

void ClipRectActor::serialize(SerializeData* data) {
    Actor::serialize(data);
    data->node.set_name("ClipRectActor");
}

void ClipRectActor::deserialize(const DeserializeData* data) { Actor::deserialize(data); }

}  // namespace engine
