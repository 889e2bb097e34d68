#pragma once
// What the Lua objects of the table spine hold. Each wrapper owns one object
// of the run-time and shares the wrapper it was built from, so everything a
// skeleton, state or actor needs lives as long as they do; a wrapper deletes
// its own object before it lets go of the one below.
//
// Animations and track entries are handles: a handle keeps nothing alive and
// checks, at every use, that what it names still exists (the skeleton data
// has not gone; the entry is still the one handed out, by its generation).
// A stale handle is a Lua error, never a read of freed or reused memory.
#include <cstdint>
#include <memory>
#include <string>

#include "spine/animation_state.h"
#include "spine/atlas.h"
#include "spine/skeleton.h"
#include "spine/skeleton_data.h"

namespace lua::spine {

namespace rt = ::spine;

struct LuaSpineAtlas {
    ~LuaSpineAtlas() { atlas.reset(); }
    std::unique_ptr<rt::Atlas> atlas;  // empty until the file is delivered (or when it was refused)
    std::string name;
    std::string error;  // why the file was refused
    bool delivered = false;
};

struct LuaSpineSkeletonData {
    ~LuaSpineSkeletonData() {
        data.reset();
        atlas.reset();
    }
    // The data, or std::runtime_error saying why there is none yet (not
    // delivered) or none at all (the file was refused, and why).
    const rt::SkeletonData& require() const;

    std::unique_ptr<rt::SkeletonData> data;
    std::shared_ptr<LuaSpineAtlas> atlas;
    std::string name;
    std::string error;
    bool delivered = false;
};

struct LuaSpineSkeleton {
    ~LuaSpineSkeleton() {
        skeleton.reset();
        data.reset();
    }
    std::unique_ptr<rt::Skeleton> skeleton;
    std::shared_ptr<LuaSpineSkeletonData> data;
};

struct LuaSpineAnimationStateData {
    ~LuaSpineAnimationStateData() {
        stateData.reset();
        data.reset();
    }
    std::unique_ptr<rt::AnimationStateData> stateData;
    std::shared_ptr<LuaSpineSkeletonData> data;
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
    std::weak_ptr<LuaSpineSkeletonData> owner;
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
