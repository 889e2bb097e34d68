/*
 * Looks up the parts of a skeleton's shared data. The lists are scanned from the front and give
 * the first match or null, while a skin finds its attachments through an ordered map keyed by slot
 * index and name. The pointers handed out stay owned by the list or map they came from.
 */
#include "spine/skeleton_data.h"

namespace spine {
namespace {

template <class T>
T* findNamed(const std::vector<std::unique_ptr<T>>& list, std::string_view name) {
    for (const auto& item : list)
        if (item->name == name)
            return item.get();
    return nullptr;
}

}  // namespace

void Skin::setAttachment(int slotIndex, const std::string& name, std::unique_ptr<Attachment> attachment) {
    _attachments[{slotIndex, name}] = std::move(attachment);
}

Attachment* Skin::getAttachment(int slotIndex, std::string_view name) const {
    // A pair with a string_view does not convert by itself to the stored key type, so this call
    // compiles only because KeyLess is transparent and compares the two forms directly.
    const auto found = _attachments.find(std::pair<int, std::string_view>(slotIndex, name));
    return found == _attachments.end() ? nullptr : found->second.get();
}

BoneData* SkeletonData::findBone(std::string_view name) const { return findNamed(bones, name); }
SlotData* SkeletonData::findSlot(std::string_view name) const { return findNamed(slots, name); }
EventData* SkeletonData::findEvent(std::string_view name) const { return findNamed(events, name); }
IkConstraintData* SkeletonData::findIkConstraint(std::string_view name) const { return findNamed(ikConstraints, name); }
TransformConstraintData* SkeletonData::findTransformConstraint(std::string_view name) const {
    return findNamed(transformConstraints, name);
}
PathConstraintData* SkeletonData::findPathConstraint(std::string_view name) const {
    return findNamed(pathConstraints, name);
}

Skin* SkeletonData::findSkin(std::string_view name) const {
    for (const auto& skin : skins)
        if (skin->getName() == name)
            return skin.get();
    return nullptr;
}

Animation* SkeletonData::findAnimation(std::string_view name) const {
    for (const auto& animation : animations)
        if (animation->getName() == name)
            return animation.get();
    return nullptr;
}

}  // namespace spine
