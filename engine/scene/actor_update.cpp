// The per-frame walks of an actor: update (own clock, tweens, callback,
// children) and render (render state, culling, the material).
#include <algorithm>

#include "engine/scene/actor.h"
#include "engine/scene/draw/material.h"
#include "engine/scene/draw/shader_tweens.h"

namespace engine {

// The walk below goes one call deeper per level of the tree: what an actor
// does for itself (a clock of its own, tweens, callback) runs in calls of
// its own, so that the frames left on the stack per level stay small.
void Actor::update(const UpdateState& parentState) {
    if (_clock)
        updateOnOwnClock(parentState);
    else
        internalUpdate(parentState);
}

void Actor::updateOnOwnClock(const UpdateState& parentState) {
    UpdateState state = parentState;
    // The clock may be replaced by the subtree's own update.
    spClock clock = _clock;
    state.iteration = 0;
    clock->update(Clock::kUseEngineTime);
    for (int32_t dt = clock->doTick(); dt > 0; dt = clock->doTick()) {
        state.dt = dt;
        state.time = clock->getTime();
        internalUpdate(state);
        ++state.iteration;
    }
}

void Actor::updateOwn(const UpdateState& state) {
    updateTweens(state);
    if (_shaderTweens) {
        // Held for the step: a tween's event may give the actor another piece.
        intrusive_ptr<ShaderTweens> tweens = _shaderTweens;
        tweens->updateTweens(state);
    }
    if (_updateCallback) {
        UpdateCallback callback = _updateCallback;
        callback(state);
    }
    doUpdate(state);
}

void Actor::internalUpdate(const UpdateState& state) {
    updateOwn(state);

    // A child may remove itself or its siblings during its update. The walk
    // keeps the successor taken before each call; when that one has left the
    // list, it goes on after the last child it visited that is still listed,
    // so the siblings behind a removed one still get their frame.
    spActor child = _firstChild;
    spActor lastListed;
    while (child) {
        spActor next = child->_next;
        if (child->_parent == this)
            child->update(state);
        if (child->_listOwner == this)
            lastListed = child;
        if (!next)
            break;
        if (next->_listOwner == this)
            child = std::move(next);
        else if (lastListed && lastListed->_listOwner == this)
            child = lastListed->_next;
        else
            break;
    }
}

void Actor::render(const RenderState& parentState) {
    RenderState state = parentState;
    Material* material = _material ? _material : parentState.material;
    state.material = material;
    if (material)
        material->render(this, state);
}

bool Actor::calcRenderState(RenderState& child, const RenderState& parent) {
    if (!(_flags & kFlagVisible))
        return false;
    const uint8_t alpha = static_cast<uint8_t>(parent.alpha * _alpha / 255);
    if (alpha == 0)
        return false;
    child = parent;
    child.alpha = alpha;

    updateTransform();
    if (_flags & kFlagFastTransform) {
        // A pure translation: move the parent's origin by the parent's linear
        // part applied to the offset, no matrix product.
        const AffineTransform& p = parent.transform;
        child.transform.x = p.x + p.a * _transform.x + p.c * _transform.y;
        child.transform.y = p.y + p.b * _transform.x + p.d * _transform.y;
    } else {
        child.transform = AffineTransform::combine(parent.transform, _transform);
    }

    if ((_flags & kFlagCull) && parent.clip) {
        const RectF r = getTransformedBounds(child.transform);
        const RectF& clip = *parent.clip;
        if (std::min(clip.getRight(), r.getRight()) - std::max(clip.pos.x, r.pos.x) <= 0 ||
            std::min(clip.getBottom(), r.getBottom()) - std::max(clip.pos.y, r.pos.y) <= 0)
            return false;
    }
    return true;
}

bool Actor::prepareRenderState(RenderState& child, const RenderState& parent) {
    if (!calcRenderState(child, parent))
        return false;
    doRender(child);
    return true;
}

}  // namespace engine
