#pragma once
// An actor that shows one skeleton posed by one animation state. Both belong
// to someone else (the actor keeps plain pointers; its owner keeps them alive
// while the actor shows them), and they must be built over the same skeleton
// data: a pair over different data is refused. Without both the actor
// neither updates nor draws.
//
// Each frame the state advances by the frame's time, poses the skeleton and
// the world transforms follow. Drawing turns the region and mesh attachments
// into indexed, textured triangles in the renderer's batch, slot by slot in
// draw order, with the slot's blend mode and the product of the skeleton's,
// slot's and attachment's colours (premultiplied, times the render alpha),
// clipped while a clipping attachment is active; slots whose bone the skin
// leaves inactive are not drawn. Each source vertex enters
// the batch once per slot; a batch is drawn when texture or blend mode
// change, and after a whole triangle once it holds more than 1200 vertices.
#include <cstdint>
#include <vector>

#include "engine/scene/actor.h"
#include "spine/animation_state.h"
#include "spine/skeleton.h"
#include "spine/skeleton_clipping.h"

namespace oxspine {

class SpineActor : public engine::Actor {
public:
    // The vertex count after which a batch is drawn (between triangles).
    static constexpr size_t kBatchVertexLimit = 1200;

    // Turns the run-time's y-down mode on (drawing is in pixels, y down).
    SpineActor();
    ~SpineActor() override;

    // False (nothing changes) when the other one is set over other skeleton data.
    bool setSkeleton(spine::Skeleton* skeleton);
    bool setAnimationState(spine::AnimationState* state);
    spine::Skeleton* getSkeleton() const { return _skeleton; }
    spine::AnimationState* getAnimationState() const { return _state; }

    void doUpdate(const engine::UpdateState& state) override;
    void doRender(const engine::RenderState& state) override;

private:
    bool matches(const spine::Skeleton* skeleton, const spine::AnimationState* state) const;

    spine::Skeleton* _skeleton = nullptr;
    spine::AnimationState* _state = nullptr;
    spine::SkeletonClipping _clipper;
    std::vector<float> _worldVertices;
    std::vector<uint16_t> _quadIndices;
    std::vector<uint16_t> _vertexRemap;
};

}  // namespace oxspine
