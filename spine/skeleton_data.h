#pragma once
// The setup pose and everything a skeleton file describes, shared by every
// skeleton built over it: bones, slots, skins with their attachments, event
// kinds, IK, transform and path constraints, and the animations. Made by
// SkeletonJson or SkeletonBinary; read-only afterwards except for animation
// durations, which scripts may change.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "spine/animation.h"
#include "spine/attachments.h"
#include "spine/spine_types.h"

namespace spine {

struct BoneData {
    int index = 0;
    std::string name;
    BoneData* parent = nullptr;
    float length = 0;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
    TransformMode transformMode = TransformMode::Normal;
    bool skinRequired = false;
};

struct SlotData {
    int index = 0;
    std::string name;
    BoneData* boneData = nullptr;
    Color color;
    Color darkColor{0, 0, 0, 1};
    bool hasDarkColor = false;
    std::string attachmentName;  // empty: none in the setup pose
    BlendMode blendMode = BlendMode::Normal;

    BlendMode getBlendMode() const { return blendMode; }
};

struct IkConstraintData;
struct TransformConstraintData;
struct PathConstraintData;

// Named attachments per slot. The default skin holds what no named skin
// replaces.
class Skin {
public:
    // Orders (slot, name) keys; finds them by a name view without a copy.
    struct KeyLess {
        using is_transparent = void;
        template <class A, class B>
        bool operator()(const A& a, const B& b) const {
            if (a.first != b.first)
                return a.first < b.first;
            return std::string_view(a.second) < std::string_view(b.second);
        }
    };
    using Map = std::map<std::pair<int, std::string>, std::unique_ptr<Attachment>, KeyLess>;

    explicit Skin(std::string name) : _name(std::move(name)) {}
    const std::string& getName() const { return _name; }

    // Takes ownership; a second attachment under the same slot and name replaces the first.
    void setAttachment(int slotIndex, const std::string& name, std::unique_ptr<Attachment> attachment);
    Attachment* getAttachment(int slotIndex, std::string_view name) const;
    // Every (slot, name) entry, in key order.
    const Map& getAttachments() const { return _attachments; }

    // The bones and constraints that are active only while this skin is set.
    std::vector<BoneData*> bones;
    std::vector<IkConstraintData*> ikConstraints;
    std::vector<TransformConstraintData*> transformConstraints;
    std::vector<PathConstraintData*> pathConstraints;

private:
    std::string _name;
    Map _attachments;
};

struct EventData {
    std::string name;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
    std::string audioPath;
    float volume = 1, balance = 0;
};

struct IkConstraintData {
    std::string name;
    int order = 0;
    bool skinRequired = false;
    std::vector<BoneData*> bones;  // one or two
    BoneData* target = nullptr;
    int bendDirection = 1;
    bool compress = false, stretch = false, uniform = false;
    float mix = 1, softness = 0;
};

struct TransformConstraintData {
    std::string name;
    int order = 0;
    bool skinRequired = false;
    std::vector<BoneData*> bones;
    BoneData* target = nullptr;
    float rotateMix = 1, translateMix = 1, scaleMix = 1, shearMix = 1;
    float offsetRotation = 0, offsetX = 0, offsetY = 0, offsetScaleX = 0, offsetScaleY = 0, offsetShearY = 0;
    bool relative = false, local = false;
};

// Where along the path the first bone sits: a distance, or a share of the path's length.
enum class PositionMode : uint8_t { Fixed = 0, Percent = 1 };
// What lies between one bone and the next: the bone's length plus the
// spacing, the spacing as a distance, or the spacing as a share of the path.
enum class SpacingMode : uint8_t { Length = 0, Fixed = 1, Percent = 2 };
// How bones turn: to the path's direction where they sit, towards the next
// bone's place, or that and scaled along their length to reach it.
enum class RotateMode : uint8_t { Tangent = 0, Chain = 1, ChainScale = 2 };

// Bones placed along the path attachment that the target slot shows.
struct PathConstraintData {
    std::string name;
    int order = 0;
    bool skinRequired = false;
    std::vector<BoneData*> bones;
    SlotData* target = nullptr;
    PositionMode positionMode = PositionMode::Percent;
    SpacingMode spacingMode = SpacingMode::Length;
    RotateMode rotateMode = RotateMode::Tangent;
    float offsetRotation = 0, position = 0, spacing = 0, rotateMix = 1, translateMix = 1;
};

class SkeletonData {
public:
    SkeletonData() = default;
    SkeletonData(const SkeletonData&) = delete;
    SkeletonData& operator=(const SkeletonData&) = delete;

    BoneData* findBone(std::string_view name) const;
    SlotData* findSlot(std::string_view name) const;
    Skin* findSkin(std::string_view name) const;
    EventData* findEvent(std::string_view name) const;
    Animation* findAnimation(std::string_view name) const;
    IkConstraintData* findIkConstraint(std::string_view name) const;
    TransformConstraintData* findTransformConstraint(std::string_view name) const;
    PathConstraintData* findPathConstraint(std::string_view name) const;

    const std::vector<std::unique_ptr<Animation>>& getAnimations() const { return animations; }

    std::string name, version, hash;
    float x = 0, y = 0, width = 0, height = 0;
    std::vector<std::unique_ptr<BoneData>> bones;
    std::vector<std::unique_ptr<SlotData>> slots;
    std::vector<std::unique_ptr<Skin>> skins;
    Skin* defaultSkin = nullptr;
    std::vector<std::unique_ptr<EventData>> events;
    std::vector<std::unique_ptr<Animation>> animations;
    std::vector<std::unique_ptr<IkConstraintData>> ikConstraints;
    std::vector<std::unique_ptr<TransformConstraintData>> transformConstraints;
    std::vector<std::unique_ptr<PathConstraintData>> pathConstraints;
};

}  // namespace spine
