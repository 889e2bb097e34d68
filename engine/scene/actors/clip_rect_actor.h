#pragma once
// Limits the drawing (when clipping is on) and the pointer input (always) of
// its subtree to its own rectangle. The material does the clipped drawing.
#include "engine/scene/actor.h"

namespace engine {

class ClipRectActor : public Actor {
public:
    ClipRectActor() = default;
    ~ClipRectActor() override = default;

    void setClipping(bool enabled) { _clipping = enabled; }
    bool getClipping() const { return _clipping; }

    spActor clone(CopyOptions options = 0) const override;
    using Actor::copyFrom;
    virtual void copyFrom(const ClipRectActor& source, CopyOptions options = 0);

    // Hands itself to the render state's material (its clipping operation).
    void render(const RenderState& parentState) override;
    // Pointer events outside the rectangle reach neither the actor nor its
    // children, whether clipping is on or off.
    void handleEvent(Event* event) override;

    // The actor's attributes; clipping is not stored.
    void serialize(SerializeData* data) override;
    void deserialize(const DeserializeData* data) override;

private:
    bool _clipping = true;
};

using spClipRectActor = intrusive_ptr<ClipRectActor>;

}  // namespace engine
