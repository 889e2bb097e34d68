#pragma once
// A posed instance of skeleton data: bones with their local and world
// transforms, slots with their colour, attachment and deformed vertices, the
// draw order, the active skin, and the IK, transform and path constraints
// that adjust bones after they are posed. Animations set the local values;
// updateWorldTransform turns them into world transforms (bones first, each
// after its parent, then the constraints in their order, each followed by the
// bones below those it moved).
//
// Bones and constraints that a skin requires are active only while a skin
// that names them is set (a bone a skin names brings its parents with it; a
// constraint also needs its target's bone active). Inactive ones are left
// out of updateWorldTransform, their timelines change nothing, and the slots
// of inactive bones are not drawn.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "spine/skeleton_data.h"

namespace spine {

class Skeleton;

class Bone {
public:
    Bone(const BoneData& data, Skeleton& skeleton, Bone* parent);

    // The world transform from the local values.
    void updateWorldTransform();
    // The world transform from these values, which become the applied ones.
    void updateWorldTransform(float x, float y, float rotation, float scaleX, float scaleY, float shearX, float shearY);
    // The applied values recomputed from the world transform (after a
    // constraint changed it).
    void updateAppliedTransform();
    void setToSetupPose();

    float worldToLocalRotationX() const;
    float getWorldRotationX() const;
    float getWorldScaleX() const;
    float getWorldScaleY() const;
    void worldToLocal(float worldX, float worldY, float& localX, float& localY) const;
    // The frame the local values live in: the parent's world transform, or
    // for a root the skeleton's scale and position.
    void getParentTransform(float& pa, float& pb, float& pc, float& pd, float& px, float& py) const;
    void localToWorld(float localX, float localY, float& worldX, float& worldY) const;

    const BoneData& getData() const { return _data; }
    Skeleton& getSkeleton() const { return _skeleton; }
    Bone* getParent() const { return _parent; }

    // Whether y grows downwards for every skeleton of the process (the
    // roots' y scale is negated).
    static void setYDown(bool down);
    static bool isYDown();

    bool isActive() const { return active; }

    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
    float ax = 0, ay = 0, arotation = 0, ascaleX = 1, ascaleY = 1, ashearX = 0, ashearY = 0;
    bool appliedValid = false;
    bool active = true;
    float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;
    std::vector<Bone*> children;

private:
    const BoneData& _data;
    Skeleton& _skeleton;
    Bone* _parent;
};

class Slot {
public:
    Slot(const SlotData& data, Bone& bone);

    void setToSetupPose();
    Attachment* getAttachment() const { return _attachment; }
    // A new attachment starts undeformed.
    void setAttachment(Attachment* attachment);
    float getAttachmentTime() const;

    const SlotData& getData() const { return _data; }
    Bone& getBone() const { return _bone; }
    Skeleton& getSkeleton() const { return _bone.getSkeleton(); }
    Color& getColor() { return color; }

    Color color;
    Color darkColor{0, 0, 0, 1};
    bool hasDarkColor = false;
    std::vector<float> deform;

private:
    const SlotData& _data;
    Bone& _bone;
    Attachment* _attachment = nullptr;
    float _attachmentTime = 0;
};

class IkConstraint {
public:
    IkConstraint(const IkConstraintData& data, Skeleton& skeleton);
    void apply();
    // Points one bone at the target.
    static void apply(Bone& bone, float targetX, float targetY, bool compress, bool stretch, bool uniform, float alpha);
    // Bends two bones (parent, child) so the child's tip reaches the target.
    static void apply(Bone& parent, Bone& child, float targetX, float targetY, int bendDirection, bool stretch,
                      float softness, float alpha);
    void setToSetupPose();
    bool isActive() const { return active; }

    const IkConstraintData& data;
    std::vector<Bone*> bones;
    Bone* target;
    int bendDirection;
    bool compress, stretch;
    float mix, softness;
    bool active = true;
};

class TransformConstraint {
public:
    TransformConstraint(const TransformConstraintData& data, Skeleton& skeleton);
    void apply();
    void setToSetupPose();
    bool isActive() const { return active; }

    const TransformConstraintData& data;
    std::vector<Bone*> bones;
    Bone* target;
    float rotateMix, translateMix, scaleMix, shearMix;
    bool active = true;

private:
    void applyAbsoluteWorld();
    void applyRelativeWorld();
    void applyAbsoluteLocal();
    void applyRelativeLocal();
};

// Places its bones along the path attachment that its target slot shows,
// one after another at the spacing its mode gives, and turns them to the
// path or towards the next bone; the mixes blend that with the pose.
class PathConstraint {
public:
    PathConstraint(const PathConstraintData& data, Skeleton& skeleton);
    void apply();
    void setToSetupPose();
    bool isActive() const { return active; }

    const PathConstraintData& data;
    std::vector<Bone*> bones;
    Slot* target;
    float position, spacing, rotateMix, translateMix;
    bool active = true;

private:
    // The distance before each place on the path (the first is 0); with
    // ChainScale also each bone's length in the world.
    void computeSpaces(bool tangents, bool scale);
    // x, y and the path's direction (radians) at each place, into _places.
    bool computePlaces(const Slot& slot, const PathAttachment& path);
    // The cumulative length of each curve measured on the posed path as four
    // chords, and of one curve's ten pieces (constant speed).
    void measureCurves(size_t curves);
    void measurePieces(size_t curve);
    float pieceParameter(float distance) const;
    void moveBones(bool tangents, bool scale);

    std::vector<float> _spaces, _lengths, _places, _world, _curves;
    float _pieces[10] = {};
};

class Skeleton {
public:
    explicit Skeleton(const SkeletonData& data);
    ~Skeleton();
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;

    void update(float delta) { _time += delta; }
    void updateWorldTransform();
    void setToSetupPose();
    void setBonesToSetupPose();
    void setSlotsToSetupPose();

    // By name; null for an unknown skin (the skin then stays).
    bool setSkin(std::string_view name);
    void setSkin(const Skin* skin);
    const Skin* getSkin() const { return _skin; }
    // The active skin's attachment, else the default skin's.
    Attachment* getAttachment(int slotIndex, std::string_view name) const;

    Bone* findBone(std::string_view name) const;
    Slot* findSlot(std::string_view name) const;

    const SkeletonData& getData() const { return _data; }
    const std::vector<Bone*>& getBones() const { return _bones; }
    const std::vector<Slot*>& getSlots() const { return _slots; }
    std::vector<Slot*>& getDrawOrder() { return _drawOrder; }
    const std::vector<Slot*>& getDrawOrder() const { return _drawOrder; }
    const std::vector<IkConstraint*>& getIkConstraints() const { return _ik; }
    const std::vector<TransformConstraint*>& getTransformConstraints() const { return _transform; }
    const std::vector<PathConstraint*>& getPathConstraints() const { return _path; }
    Bone* getRootBone() const { return _bones.empty() ? nullptr : _bones.front(); }
    Color& getColor() { return _color; }

    float getTime() const { return _time; }
    void setTime(float time) { _time = time; }
    float getX() const { return _x; }
    float getY() const { return _y; }
    void setX(float x) { _x = x; }
    void setY(float y) { _y = y; }
    void setPosition(float x, float y) {
        _x = x;
        _y = y;
    }
    float getScaleX() const { return _scaleX; }
    // The stored y scale, negated while y grows downwards.
    float getScaleY() const;
    void setScaleX(float scaleX) { _scaleX = scaleX; }
    void setScaleY(float scaleY) { _scaleY = scaleY; }

private:
    // One step of updateWorldTransform: a bone or a constraint with the bones
    // it must bring up to date after it.
    struct Step {
        Bone* bone = nullptr;
        IkConstraint* ik = nullptr;
        TransformConstraint* transform = nullptr;
        PathConstraint* path = nullptr;
        std::vector<Bone*> followers;
    };
    // Which bones and constraints the skin makes active, then the steps.
    void updateActive();
    void buildSteps();

    const SkeletonData& _data;
    std::vector<std::unique_ptr<Bone>> _ownBones;
    std::vector<std::unique_ptr<Slot>> _ownSlots;
    std::vector<std::unique_ptr<IkConstraint>> _ownIk;
    std::vector<std::unique_ptr<TransformConstraint>> _ownTransform;
    std::vector<std::unique_ptr<PathConstraint>> _ownPath;
    std::vector<Bone*> _bones;
    std::vector<Slot*> _slots;
    std::vector<Slot*> _drawOrder;
    std::vector<IkConstraint*> _ik;
    std::vector<TransformConstraint*> _transform;
    std::vector<PathConstraint*> _path;
    std::vector<Step> _steps;
    const Skin* _skin = nullptr;
    Color _color;
    float _time = 0, _x = 0, _y = 0, _scaleX = 1, _scaleY = 1;
};

}  // namespace spine
