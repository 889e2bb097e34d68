/*
 * Turns values already read from a skeleton file into finished data, throwing ReadError where they
 * contradict each other or name something that does not exist. Draw orders are worked out from
 * slot numbers alone. Meshes and regions are first looked up by name, then wired to what was found
 * by pointer.
 */
#include "spine/reader_steps.h"

#include "spine/atlas.h"

namespace spine {

// Moved slots are placed first and the others fill the gaps. With four slots and the single pair
// (0, +2), slot 0 goes to place 2 and 1, 2, 3 fill the rest, giving 1, 2, 0, 3.
std::vector<int> drawOrderFromOffsets(size_t slotCount, const std::vector<std::pair<size_t, int>>& offsets,
                                      const std::string& animation) {
    std::vector<int> order(slotCount, -1);
    std::vector<int> unchanged;
    unchanged.reserve(slotCount);
    size_t original = 0;
    for (const auto& [slot, offset] : offsets) {
        // After each pair `original` is one past its slot, so a repeated slot is refused as well
        // as an earlier one.
        if (slot < original || slot >= slotCount)
            throw ReadError("animation " + animation + ": draw order offsets out of slot order");
        while (original != slot)
            unchanged.push_back(int(original++));
        const long long at = (long long)original + offset;
        if (at < 0 || at >= (long long)slotCount || order[size_t(at)] != -1)
            throw ReadError("animation " + animation + ": a draw order offset out of range");
        order[size_t(at)] = int(original++);
    }
    while (original < slotCount)
        unchanged.push_back(int(original++));
    // Filled from the back because the unchanged slots are taken from the end of their list, which
    // keeps them in ascending order.
    for (size_t at = slotCount; at-- > 0;) {
        if (order[at] != -1)
            continue;
        if (unchanged.empty())
            throw ReadError("animation " + animation + ": draw order offsets do not fit");
        order[at] = unchanged.back();
        unchanged.pop_back();
    }
    return order;
}

void joinLinkedMesh(const SkeletonData& data, const LinkedMesh& linked) {
    const Skin* skin = linked.skin.empty() ? data.defaultSkin : data.findSkin(linked.skin);
    if (!skin)
        throw ReadError("linked mesh '" + linked.mesh->getName() + "': no skin '" + linked.skin + "'");
    Attachment* parent = skin->getAttachment(linked.slotIndex, linked.parent);
    // The type has to be checked before the cast below; a mesh that names itself as parent is
    // refused too.
    if (!parent || parent->getType() != AttachmentType::Mesh || parent == linked.mesh)
        throw ReadError("linked mesh '" + linked.mesh->getName() + "': no parent mesh '" + linked.parent + "'");
    auto* parentMesh = static_cast<MeshAttachment*>(parent);
    if (parentMesh->parentMesh)
        throw ReadError("linked mesh '" + linked.mesh->getName() + "': its parent is itself linked");
    linked.mesh->deformAttachment = linked.inheritDeform ? parentMesh : linked.mesh;
    linked.mesh->setParentMesh(parentMesh);
    linked.mesh->updateUVs();
}

AtlasRegion* regionOf(const Atlas* atlas, const std::string& path) {
    if (!atlas)
        return nullptr;
    AtlasRegion* region = atlas->findRegion(path);
    if (!region)
        throw ReadError("region '" + path + "' is not in the atlas");
    return region;
}

void placeOnRegion(RegionAttachment& attachment, const AtlasRegion* region) {
    if (!region)
        return;
    // The attachment keeps this pointer, while the offsets and sizes below are copied.
    attachment.region = const_cast<AtlasRegion*>(region);
    attachment.regionOffsetX = region->offsetX;
    attachment.regionOffsetY = region->offsetY;
    attachment.regionWidth = float(region->width);
    attachment.regionHeight = float(region->height);
    attachment.regionOriginalWidth = float(region->originalWidth);
    attachment.regionOriginalHeight = float(region->originalHeight);
    attachment.setUVs(region->u, region->v, region->u2, region->v2, region->rotate);
}

}  // namespace spine
