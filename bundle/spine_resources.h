#pragma once
// Spine's atlases and skeleton data as the bundle loads them
// (spine_loading.h): each holds its object of the run-time once the file is
// delivered, or why the file was refused.
#include <memory>
#include <string>

#include "spine/atlas.h"
#include "spine/skeleton_data.h"

namespace bundle {

// An atlas and what became of its file. Whatever is built over it shares it,
// so the atlas lives as long as they do.
struct SpineAtlas {
    ~SpineAtlas() { atlas.reset(); }
    std::unique_ptr<spine::Atlas> atlas;  // empty until the file is delivered (or when it was refused)
    std::string name;
    std::string error;  // why the file was refused
    bool delivered = false;
};

// Skeleton data and what became of its file; it shares the atlas it was read
// against, and deletes its data before it lets go of the atlas.
struct SpineSkeletonData {
    ~SpineSkeletonData() {
        data.reset();
        atlas.reset();
    }
    // The data, or std::runtime_error saying why there is none yet (not
    // delivered) or none at all (the file was refused, and why).
    const spine::SkeletonData& require() const;

    std::unique_ptr<spine::SkeletonData> data;
    std::shared_ptr<SpineAtlas> atlas;
    std::string name;
    std::string error;
    bool delivered = false;
};

}  // namespace bundle
