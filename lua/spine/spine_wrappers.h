#pragma once
// What the Lua objects of the table spine hold. Atlases and skeleton data
// are the bundle's (bundle/spine_resources.h); each wrapper here owns one
// object of the run-time and shares the wrapper or data it was built from,
// so everything a skeleton, state or actor needs lives as long as they do;
// a wrapper deletes its own object before it lets go of the one below.
//
// Animations and track entries are handles: a handle keeps nothing alive and
// checks, at every use, that what it names still exists (the skeleton data
// has not gone; the entry is still the one handed out, by its generation).
// A stale handle is a Lua error, never a read of freed or reused memory.
#include <cstdint>
#include <memory>

#include "bundle/spine_resources.h"
#include "spine/animation_state.h"
#include "spine/skeleton.h"

namespace lua::spine {

namespace rt = ::spine;

struct LuaSpineSkeleton {
    ~LuaSpineSkeleton() {
        skeleton.reset();
        data.reset();
    }
    std::unique_ptr<rt::Skeleton> skeleton;
    std::shared_ptr<bundle::SpineSkeletonData> data;
};

struct LuaSpineAnimationStateData {
    ~LuaSpineAnimationStateData() {
        stateData.reset();
        data.reset();
    }
    std::unique_ptr<rt::AnimationStateData> stateData;
    std::shared_ptr<bundle::SpineSkeletonData> data;
};

struct LuaSpineAnimationState {
    ~LuaSpineAnimationState() {
        state.reset();
        data.reset();
    }
    std::unique_ptr<rt::AnimationState> state;
    std::shared_ptr<LuaSpineAnimationStateData> data;
};

// spine.Animation.
struct AnimationRef {
    // std::runtime_error once the skeleton data has gone.
    rt::Animation& get() const;
    std::weak_ptr<bundle::SpineSkeletonData> owner;
    rt::Animation* animation = nullptr;
};

// spine.TrackEntry.
struct TrackEntryRef {
    // std::runtime_error once the state has gone or the entry has ended.
    rt::TrackEntry& get() const;
    std::weak_ptr<LuaSpineAnimationState> owner;
    rt::TrackEntry* entry = nullptr;
    uint32_t generation = 0;
};

}  // namespace lua::spine
