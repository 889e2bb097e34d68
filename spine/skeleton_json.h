#pragma once
// Reads skeleton data from the 3.8 JSON form. Attachments take their regions
// from the atlas (by path, else by name); a region missing from it is an
// error naming it. Every reference (parent bone, slot, skin, event,
// constraint) and every count and index (vertices, triangles, bones of
// weights, draw-order offsets) is checked before use.
#include <memory>
#include <string>
#include <string_view>

#include "spine/atlas.h"
#include "spine/skeleton_data.h"

namespace spine {

class SkeletonJson {
public:
    explicit SkeletonJson(const Atlas* atlas) : _atlas(atlas) {}
    void setScale(float scale) { _scale = scale; }

    // The data, or null with getError() telling why.
    std::unique_ptr<SkeletonData> readSkeletonData(std::string_view json);
    const std::string& getError() const { return _error; }

private:
    const Atlas* _atlas;
    float _scale = 1;
    std::string _error;
};

}  // namespace spine
