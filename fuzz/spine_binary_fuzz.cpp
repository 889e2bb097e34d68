// Reads arbitrary bytes as a binary skeleton over a small atlas: the reader
// accepts or refuses with a message, and what it accepts poses and plays
// without reading out of bounds.
#include <cstddef>
#include <cstdint>

#include "spine/skeleton_binary.h"
#include "spine_skeleton_fuzz_pose.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const spine::Atlas atlas("p.png\nsize: 16,16\na\n  xy: 0,0\n  size: 8,8\n", "", nullptr);
    spine::SkeletonBinary reader(&atlas);
    auto skeleton = reader.readSkeletonData(data, size);
    if (!skeleton) {
        if (reader.getError().empty())
            __builtin_trap();
        return 0;
    }
    spinefuzz::pose(*skeleton);
    return 0;
}
