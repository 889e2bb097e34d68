#pragma once
// What the skeleton fuzzers do with data a reader accepted: build a skeleton,
// pose it under each skin (which turns the bones and constraints a skin
// requires on and off), play every animation through an animation state
// with mixing, and compute every attachment's world vertices, so that
// indices the reader let through are used as drawing uses them.
#include <vector>

#include "spine/animation_state.h"
#include "spine/skeleton.h"
#include "spine/skeleton_clipping.h"

namespace spinefuzz {

inline void pose(const spine::SkeletonData& data) {
    spine::Skeleton skeleton(data);
    spine::AnimationStateData stateData(&data);
    stateData.setDefaultMix(0.1f);
    spine::AnimationState state(&stateData);
    std::vector<float> world;
    spine::SkeletonClipping clipper;
    for (const auto& skin : data.skins) {
        skeleton.setSkin(skin.get());
        skeleton.updateWorldTransform();
    }
    for (const auto& animation : data.getAnimations()) {
        state.setAnimation(0, animation.get(), true);
        state.addAnimation(1, animation.get(), false, 0.05f);
        for (float step : {0.0f, 0.07f, 0.3f, 1.5f}) {
            state.update(step);
            state.apply(skeleton);
            skeleton.updateWorldTransform();
            for (spine::Slot* slot : skeleton.getDrawOrder()) {
                spine::Attachment* attachment = slot->getAttachment();
                if (!attachment)
                    continue;
                if (attachment->getType() == spine::AttachmentType::Region) {
                    world.resize(8);
                    static_cast<spine::RegionAttachment*>(attachment)->computeWorldVertices(slot->getBone(), world.data(), 0, 2);
                } else if (attachment->getType() != spine::AttachmentType::Point) {
                    auto* vertices = static_cast<spine::VertexAttachment*>(attachment);
                    world.resize(vertices->getWorldVerticesLength());
                    vertices->computeWorldVertices(*slot, world.data());
                    if (attachment->getType() == spine::AttachmentType::Mesh) {
                        auto* mesh = static_cast<spine::MeshAttachment*>(attachment);
                        for (uint16_t index : mesh->getTriangles())
                            if (size_t(index) * 2 + 1 >= world.size())
                                __builtin_trap();
                        if (clipper.isClipping())
                            clipper.clipTriangles(world.data(), world.size(), mesh->getTriangles().data(),
                                                  mesh->getTriangles().size(), mesh->getUVs().data(), 2);
                    } else if (attachment->getType() == spine::AttachmentType::Clipping) {
                        clipper.clipStart(*slot, static_cast<spine::ClippingAttachment*>(attachment));
                    }
                }
                clipper.clipEnd(*slot);
            }
            clipper.clipEnd();
        }
    }
    state.clearTracks();
}

}  // namespace spinefuzz
