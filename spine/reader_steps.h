#pragma once
// The steps both skeleton readers take once they have read the values of a
// file's part: a draw-order key from its slot offsets, a linked mesh joined
// to its parent, a region attachment placed on its atlas region. Each refuses
// what does not fit with ReadError.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "spine/skeleton_data.h"

namespace spine {

class Atlas;
struct AtlasRegion;

// The atlas's region for an attachment's path; null without an atlas (data
// read for its bones and animations alone), ReadError when the atlas lacks it.
AtlasRegion* regionOf(const Atlas* atlas, const std::string& path);

// The slot index at each draw position, from (slot, offset) pairs in slot
// order; the slots without an offset keep their order in the places left.
std::vector<int> drawOrderFromOffsets(size_t slotCount, const std::vector<std::pair<size_t, int>>& offsets,
                                      const std::string& animation);

struct LinkedMesh {
    MeshAttachment* mesh;
    std::string skin;  // empty: the default skin
    int slotIndex;
    std::string parent;
    bool inheritDeform;
};

// Gives the linked mesh its parent's geometry (the parent must be a mesh
// that is not linked itself) and its own UVs.
void joinLinkedMesh(const SkeletonData& data, const LinkedMesh& linked);

// The attachment's UVs and the region's stripped white space; null changes nothing.
void placeOnRegion(RegionAttachment& attachment, const AtlasRegion* region);

}  // namespace spine
