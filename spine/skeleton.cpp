/*
 * Builds live bones, slots and constraints from the SkeletonData and poses them. Setting a skin
 * swaps slot attachments and then runs updateActive, which decides which bones and constraints
 * take part and has buildSteps lay out the work in order. updateWorldTransform walks that prepared
 * list, so a change in what is active reaches the pose once the list is rebuilt. Slots look up
 * their setup attachments through the skeleton, in the set skin first and the default skin after
 * it, and stamp each change with the skeleton's time.
 */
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
    // Cleared first so that finding the same attachment again still counts as a change in
    // setAttachment, which then restarts its time and drops the deform.
    _attachment = nullptr;
    setAttachment(getSkeleton().getAttachment(_data.index, _data.attachmentName));
}

// Setting the attachment already shown keeps its time and deform. A real change clears the deform,
// since those values belonged to the old attachment.
void Slot::setAttachment(Attachment* attachment) {
    if (_attachment == attachment)
        return;
    _attachment = attachment;
    _attachmentTime = getSkeleton().getTime();
    deform.clear();
}

// An attachment set when the skeleton's time was 2 has an attachment time of 1.5 once that time
// reaches 3.5.
float Slot::getAttachmentTime() const { return getSkeleton().getTime() - _attachmentTime; }

float Skeleton::getScaleY() const { return Bone::isYDown() ? -_scaleY : _scaleY; }

Skeleton::Skeleton(const SkeletonData& data) : _data(data) {
    for (const auto& boneData : data.bones) {
        // The parent is taken from the bones made so far, so the data must list parents before
        // their children, with each bone's index equal to its place in the list.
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
    // Constraints come after bones and slots because their constructors may look these up by
    // index, as PathConstraint does for its target slot and its bones.
    for (const auto& ik : data.ikConstraints) {
        _ownIk.push_back(std::make_unique<IkConstraint>(*ik, *this));
        _ik.push_back(_ownIk.back().get());
    }
    for (const auto& tc : data.transformConstraints) {
        _ownTransform.push_back(std::make_unique<TransformConstraint>(*tc, *this));
        _transform.push_back(_ownTransform.back().get());
    }
    for (const auto& pc : data.pathConstraints) {
        _ownPath.push_back(std::make_unique<PathConstraint>(*pc, *this));
        _path.push_back(_ownPath.back().get());
    }
    updateActive();
    setSlotsToSetupPose();
}

Skeleton::~Skeleton() = default;

namespace {

template <class T>
bool names(const std::vector<T*>& list, const T* item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Active unless the skin must name it and the set skin does not.
template <class Data>
bool skinAllows(const Data& data, const Skin* skin, const std::vector<Data*> Skin::*list) {
    return !data.skinRequired || (skin && names(skin->*list, &data));
}

}  // namespace

// Bones are settled before constraints, because a constraint is active only if its target's bone
// is. The steps are rebuilt last, from the finished flags.
void Skeleton::updateActive() {
    for (Bone* bone : _bones)
        bone->active = !bone->getData().skinRequired;
    // A bone named by the skin brings in all its ancestors, even those marked skinRequired, since
    // its world transform builds on theirs.
    if (_skin)
        for (const BoneData* named : _skin->bones)
            for (Bone* bone = _bones[size_t(named->index)]; bone; bone = bone->getParent())
                bone->active = true;
    for (IkConstraint* ik : _ik)
        ik->active = ik->target && ik->target->active && skinAllows(ik->data, _skin, &Skin::ikConstraints);
    for (TransformConstraint* tc : _transform)
        tc->active = tc->target && tc->target->active && skinAllows(tc->data, _skin, &Skin::transformConstraints);
    for (PathConstraint* pc : _path)
        pc->active = pc->target && pc->target->getBone().active && skinAllows(pc->data, _skin, &Skin::pathConstraints);
    buildSteps();
}

void Skeleton::buildSteps() {
    _steps.clear();
    for (Bone* bone : _bones) {
        if (!bone->active)
            continue;
        Step step;
        step.bone = bone;
        _steps.push_back(std::move(step));
    }
    // Active constraints in their order; each is followed by every active
    // bone below the bones it moved (in bone order, so parents come before
    // children).
    std::vector<Step> constraints;
    std::vector<int> orders;
    // Collects the bones below the moved ones in a single pass: as parents come first, a mark set
    // on a child is already there when its own children are reached. If a constraint moves an
    // upper arm, the forearm gets marked through it and the hand through the forearm.
    auto add = [&](const auto& data, const std::vector<Bone*>& moved, Step step) {
        if (moved.empty())
            return;
        std::vector<bool> marked(_bones.size(), false);
        for (Bone* bone : moved)
            marked[size_t(bone->getData().index)] = true;
        for (Bone* bone : _bones) {
            const size_t index = size_t(bone->getData().index);
            if (marked[index] || !bone->getParent() || !marked[size_t(bone->getParent()->getData().index)])
                continue;
            // Marked before the active test, so that an inactive bone still passes the mark on to
            // active bones below it.
            marked[index] = true;
            if (bone->active)
                step.followers.push_back(bone);
        }
        // `orders` runs parallel to `constraints` and stays sorted. With orders 0 and 2 present, a
        // 1 goes in between; an equal order goes after those already there, so ties run IK, then
        // transform, then path.
        const auto at = std::upper_bound(orders.begin(), orders.end(), data.order);
        constraints.insert(constraints.begin() + (at - orders.begin()), std::move(step));
        orders.insert(at, data.order);
    };
    for (IkConstraint* ik : _ik)
        if (ik->active)
            add(ik->data, ik->bones, Step{nullptr, ik, nullptr, nullptr, {}});
    for (TransformConstraint* tc : _transform)
        if (tc->active)
            add(tc->data, tc->bones, Step{nullptr, nullptr, tc, nullptr, {}});
    for (PathConstraint* pc : _path)
        if (pc->active)
            add(pc->data, pc->bones, Step{nullptr, nullptr, nullptr, pc, {}});
    for (Step& step : constraints)
        _steps.push_back(std::move(step));
}

void Skeleton::updateWorldTransform() {
    for (Bone* bone : _bones)
        bone->appliedValid = false;
    for (Step& step : _steps) {
        // Each step carries exactly one of bone, ik, transform and path, which is why the last
        // branch can use path without a test.
        if (step.bone) {
            step.bone->updateWorldTransform();
            continue;
        }
        if (step.ik)
            step.ik->apply();
        else if (step.transform)
            step.transform->apply();
        else
            step.path->apply();
        // A constraint can write world values straight into its bones, as
        // PathConstraint::moveBones does, so the bones below must be computed again or they would
        // stay where the old parent pose put them.
        for (Bone* follower : step.followers)
            follower->updateWorldTransform();
    }
}

void Skeleton::setToSetupPose() {
    setBonesToSetupPose();
    setSlotsToSetupPose();
}

// Constraints are reset here as well, so mixes and positions changed by an animation return to
// their setup values along with the bones.
void Skeleton::setBonesToSetupPose() {
    for (Bone* bone : _bones)
        bone->setToSetupPose();
    for (IkConstraint* ik : _ik)
        ik->setToSetupPose();
    for (TransformConstraint* tc : _transform)
        tc->setToSetupPose();
    for (PathConstraint* pc : _path)
        pc->setToSetupPose();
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

// Passing null removes the skin but leaves the slots showing what they show. Going from one skin
// to another replaces only attachments that came from the old skin, compared by pointer, and keeps
// those the new skin has no match for.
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
            // With no skin set before, slots are matched by their setup attachment name; a slot
            // whose name the new skin lacks keeps its current attachment.
            for (Slot* slot : _slots) {
                const std::string& name = slot->getData().attachmentName;
                if (!name.empty())
                    if (Attachment* attachment = skin->getAttachment(slot->getData().index, name))
                        slot->setAttachment(attachment);
            }
        }
    }
    // Must be assigned before updateActive, which reads it to decide what is active.
    _skin = skin;
    updateActive();
}

Attachment* Skeleton::getAttachment(int slotIndex, std::string_view name) const {
    if (name.empty())
        return nullptr;
    if (_skin)
        if (Attachment* attachment = _skin->getAttachment(slotIndex, name))
            return attachment;
    return _data.defaultSkin ? _data.defaultSkin->getAttachment(slotIndex, name) : nullptr;
}

// Searches in bone order, so the first match wins; null when no bone has the name.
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
