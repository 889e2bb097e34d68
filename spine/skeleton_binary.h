#pragma once
// Reads skeleton data from the 3.8 binary form (big-endian numbers, variable
// length integers, a table of shared strings). Every count is checked against
// the bytes left and every index against its list before use, so a short or
// corrupt file is refused with a message, never read past its end.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "spine/atlas.h"
#include "spine/skeleton_data.h"

namespace spine {

class SkeletonBinary {
public:
    explicit SkeletonBinary(const Atlas* atlas) : _atlas(atlas) {}
    void setScale(float scale) { _scale = scale; }

    // The data, or null with getError() telling why.
    std::unique_ptr<SkeletonData> readSkeletonData(const uint8_t* bytes, size_t length);
    const std::string& getError() const { return _error; }

private:
    const Atlas* _atlas;
    float _scale = 1;
    std::string _error;
};

}  // namespace spine
