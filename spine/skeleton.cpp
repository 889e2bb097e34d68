#include "spine/skeleton.h"

#include <algorithm>

namespace spine {

Slot::Slot(const SlotData& data, Bone& bone) : _data(data), _bone(bone) { setToSetupPose(); }

void Slot::setToSetupPose() {
    color = _data.color;
    darkColor = _data.darkColor;
    hasDarkColor = _data.hasDarkColor;
    if (_data.attachmentName.empty()) {
        _attachment = nullptr;
        deform.clear();
        return;
    }
    _attachment = nullptr;
    setAttachment(getSkeleton().getAttachment(_data.index, _data.attachmentName));
}

void Slot::setAttachment(Attachment* attachment) {
    if (_attachment == attachment)
        return;
    _attachment = attachment;
    _attachmentTime = getSkeleton().getTime();
    deform.clear();
}

float Slot::getAttachmentTime() const { return getSkeleton().getTime() - _attachmentTime; }

float Skeleton::getScaleY() const { return Bone::isYDown() ? -_scaleY : _scaleY; }

Skeleton::Skeleton(const SkeletonData& data) : _data(data) {
    for (const auto& boneData : data.bones) {
        Bone* parent = boneData->parent ? _bones[size_t(boneData->parent->index)] : nullptr;
        _ownBones.push_back(std::make_unique<Bone>(*boneData, *this, parent));
        Bone* bone = _ownBones.back().get();
        if (parent)
            parent->children.push_back(bone);
        _bones.push_back(bone);
    }
    for (const auto& slotData : data.slots) {
        _ownSlots.push_back(std::make_unique<Slot>(*slotData, *_bones[size_t(slotData->boneData->index)]));
        _slots.push_back(_ownSlots.back().get());
    }
    _drawOrder = _slots;
    for (const auto& ik : data.ikConstraints) {
        _ownIk.push_back(std::make_unique<IkConstraint>(*ik, *this));
        _ik.push_back(_ownIk.back().get());
    }
    for (const auto& tc : data.transformConstraints) {
        _ownTransform.push_back(std::make_unique<TransformConstraint>(*tc, *this));
        _transform.push_back(_ownTransform.back().get());
    }
    buildSteps();
    setSlotsToSetupPose();
}

Skeleton::~Skeleton() = default;

void Skeleton::buildSteps() {
    _steps.clear();
    for (Bone* bone : _bones) {
        Step step;
        step.bone = bone;
        _steps.push_back(std::move(step));
    }
    // Constraints in their order; each is followed by every bone below the
    // bones it moved (in bone order, so parents come before children).
    struct Ordered {
        int order;
        IkConstraint* ik;
        TransformConstraint* transform;
    };
    std::vector<Ordered> constraints;
    for (IkConstraint* ik : _ik)
        constraints.push_back({ik->data.order, ik, nullptr});
    for (TransformConstraint* tc : _transform)
        constraints.push_back({tc->data.order, nullptr, tc});
    std::stable_sort(constraints.begin(), constraints.end(),
                     [](const Ordered& x, const Ordered& y) { return x.order < y.order; });
    for (const Ordered& constraint : constraints) {
        Step step;
        step.ik = constraint.ik;
        step.transform = constraint.transform;
        const std::vector<Bone*>& moved = constraint.ik ? constraint.ik->bones : constraint.transform->bones;
        if (moved.empty() || (constraint.ik && !constraint.ik->target) ||
            (constraint.transform && !constraint.transform->target))
            continue;
        std::vector<bool> marked(_bones.size(), false);
        for (Bone* bone : moved)
            marked[size_t(bone->getData().index)] = true;
        for (Bone* bone : _bones) {
            const size_t index = size_t(bone->getData().index);
            if (marked[index] || !bone->getParent())
                continue;
            if (marked[size_t(bone->getParent()->getData().index)]) {
                marked[index] = true;
                step.followers.push_back(bone);
            }
        }
        _steps.push_back(std::move(step));
    }
}

void Skeleton::updateWorldTransform() {
    for (Bone* bone : _bones)
        bone->appliedValid = false;
    for (Step& step : _steps) {
        if (step.bone) {
            step.bone->updateWorldTransform();
            continue;
        }
        if (step.ik)
            step.ik->apply();
        else
            step.transform->apply();
        for (Bone* follower : step.followers)
            follower->updateWorldTransform();
    }
}

void Skeleton::setToSetupPose() {
    setBonesToSetupPose();
    setSlotsToSetupPose();
}

void Skeleton::setBonesToSetupPose() {
    for (Bone* bone : _bones)
        bone->setToSetupPose();
    for (IkConstraint* ik : _ik)
        ik->setToSetupPose();
    for (TransformConstraint* tc : _transform)
        tc->setToSetupPose();
}

void Skeleton::setSlotsToSetupPose() {
    _drawOrder = _slots;
    for (Slot* slot : _slots)
        slot->setToSetupPose();
}

bool Skeleton::setSkin(std::string_view name) {
    const Skin* skin = _data.findSkin(name);
    if (!skin)
        return false;
    setSkin(skin);
    return true;
}

void Skeleton::setSkin(const Skin* skin) {
    if (skin == _skin)
        return;
    if (skin) {
        if (_skin) {
            // Slots that show an attachment of the old skin take the new skin's of that name.
            for (const auto& [key, attachment] : _skin->getAttachments()) {
                Slot* slot = _slots[size_t(key.first)];
                if (slot->getAttachment() == attachment.get())
                    if (Attachment* replacement = skin->getAttachment(key.first, key.second))
                        slot->setAttachment(replacement);
            }
        } else {
            for (Slot* slot : _slots) {
                const std::string& name = slot->getData().attachmentName;
                if (!name.empty())
                    if (Attachment* attachment = skin->getAttachment(slot->getData().index, name))
                        slot->setAttachment(attachment);
            }
        }
    }
    _skin = skin;
}

Attachment* Skeleton::getAttachment(int slotIndex, std::string_view name) const {
    if (name.empty())
        return nullptr;
    if (_skin)
        if (Attachment* attachment = _skin->getAttachment(slotIndex, name))
            return attachment;
    return _data.defaultSkin ? _data.defaultSkin->getAttachment(slotIndex, name) : nullptr;
}

Bone* Skeleton::findBone(std::string_view name) const {
    for (Bone* bone : _bones)
        if (bone->getData().name == name)
            return bone;
    return nullptr;
}

Slot* Skeleton::findSlot(std::string_view name) const {
    for (Slot* slot : _slots)
        if (slot->getData().name == name)
            return slot;
    return nullptr;
}

}  // namespace spine
