// World transforms checked against the affine products written out by hand:
// a bone's matrix is built from its local values, its parent's world matrix
// is applied (or, per transform mode, only parts of it), and the skeleton's
// position and scale come last.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "spine/skeleton.h"

namespace spine {
namespace {

// Rows are (a, b) and (c, d), so the x axis lands on (a, c) and the y axis on (b, d).
struct M {
    double a, b, c, d;
};

// Applies l first and p after it, so the parent goes on the left; the order matters once rotation
// meets uneven scale.
M mul(const M& p, const M& l) {
    return {p.a * l.a + p.b * l.c, p.a * l.b + p.b * l.d, p.c * l.a + p.d * l.c, p.c * l.b + p.d * l.d};
}
M rot(double deg) {
    const double r = deg * M_PI / 180;
    return {std::cos(r), -std::sin(r), std::sin(r), std::cos(r)};
}
M scale(double x, double y) { return {x, 0, 0, y}; }
// The local matrix without shear: rotation, then scale.
M local(double rotation, double sx, double sy) { return mul(rot(rotation), scale(sx, sy)); }

// root (rotation 30, scale rs x rs) → child (x 10, y 5, rotation 45, scale 1.5 x 0.5) in `mode`.
struct Pair {
    // Declared before the skeleton built from it, so it is destroyed after it. The raw bone
    // pointers below stay valid when a Pair is moved, since only the unique_ptrs change hands.
    std::unique_ptr<SkeletonData> data;
    std::unique_ptr<Skeleton> skeleton;
    Bone* root;
    Bone* child;
};

Pair makePair(TransformMode mode, float rootScaleX, float rootScaleY) {
    Pair p;
    p.data = std::make_unique<SkeletonData>();
    auto root = std::make_unique<BoneData>();
    root->name = "root";
    root->rotation = 30;
    root->scaleX = rootScaleX;
    root->scaleY = rootScaleY;
    auto child = std::make_unique<BoneData>();
    child->name = "child";
    // Matches the place in data->bones that the push_backs below give it; root keeps the default
    // index.
    child->index = 1;
    // Taken while root still owns the object; the later std::move passes on ownership without
    // moving the BoneData, so the pointer stays good.
    child->parent = root.get();
    child->x = 10;
    child->y = 5;
    child->rotation = 45;
    child->scaleX = 1.5f;
    child->scaleY = 0.5f;
    child->transformMode = mode;
    p.data->bones.push_back(std::move(root));
    p.data->bones.push_back(std::move(child));
    p.skeleton = std::make_unique<Skeleton>(*p.data);
    p.root = p.skeleton->getBones()[0];
    p.child = p.skeleton->getBones()[1];
    return p;
}

void expectMatrix(const Bone& bone, const M& m, const char* what) {
    EXPECT_NEAR(bone.a, m.a, 1e-4) << what;
    EXPECT_NEAR(bone.b, m.b, 1e-4) << what;
    EXPECT_NEAR(bone.c, m.c, 1e-4) << what;
    EXPECT_NEAR(bone.d, m.d, 1e-4) << what;
}

class SpineBoneTransform : public ::testing::Test {
protected:
    // The y direction is a static setting shared by all bones, so it is reset on both sides of a
    // test; otherwise a test that turns it on would flip those after it.
    void SetUp() override { Bone::setYDown(false); }
    void TearDown() override { Bone::setYDown(false); }
};

TEST_F(SpineBoneTransform, EachModeTakesItsShareOfTheParent) {
    const M parent = local(30, 2, 2);
    const M own = local(45, 1.5, 0.5);
    struct Case {
        TransformMode mode;
        M expected;
        const char* what;
    };
    // The parent here mirrors nothing, so both no-scale modes expect the same matrix.
    const Case cases[] = {
        {TransformMode::Normal, mul(parent, own), "normal: the whole parent"},
        {TransformMode::OnlyTranslation, own, "only translation: none of it"},
        // The parent's scale (2) without its rotation.
        {TransformMode::NoRotationOrReflection, mul(scale(2, 2), own), "no rotation"},
        // The parent's rotation (30) without its scale.
        {TransformMode::NoScale, mul(rot(30), own), "no scale"},
        {TransformMode::NoScaleOrReflection, mul(rot(30), own), "no scale or reflection"},
    };
    for (const Case& c : cases) {
        Pair p = makePair(c.mode, 2, 2);
        p.skeleton->updateWorldTransform();
        expectMatrix(*p.root, parent, "root");
        expectMatrix(*p.child, c.expected, c.what);
        // The position always follows the whole parent.
        EXPECT_NEAR(p.child->worldX, parent.a * 10 + parent.b * 5, 1e-4) << c.what;
        // With parent a = 1.732, b = -1, c = 1 and d = 1.732 the child sits at (17.32 - 5, 10 +
        // 8.66) = (12.32, 18.66) in each mode.
        EXPECT_NEAR(p.child->worldY, parent.c * 10 + parent.d * 5, 1e-4) << c.what;
    }
}

TEST_F(SpineBoneTransform, NonUniformParentScaleShearsANormalChild) {
    Pair p = makePair(TransformMode::Normal, 2, 0.5f);
    p.skeleton->updateWorldTransform();
    // Uneven scale after a turn breaks the right angle: the child's axes along (1, 1) and (-1, 1)
    // become (2, 0.5) and (-2, 0.5), whose dot product is -3.75.
    expectMatrix(*p.child, mul(local(30, 2, 0.5), local(45, 1.5, 0.5)), "sheared");
}

TEST_F(SpineBoneTransform, SkeletonPositionScaleAndYDownComeLast) {
    Pair p = makePair(TransformMode::Normal, 1, 1);
    p.skeleton->setPosition(100, 50);
    p.skeleton->setScaleX(2);
    p.skeleton->setScaleY(3);
    p.skeleton->updateWorldTransform();
    const M world = mul(scale(2, 3), mul(local(30, 1, 1), local(45, 1.5, 0.5)));
    expectMatrix(*p.child, world, "scaled skeleton");
    const M rootM = mul(scale(2, 3), local(30, 1, 1));
    EXPECT_NEAR(p.child->worldX, 100 + rootM.a * 10 + rootM.b * 5, 1e-3);
    EXPECT_NEAR(p.child->worldY, 50 + rootM.c * 10 + rootM.d * 5, 1e-3);

    Bone::setYDown(true);
    // The scale of 3 was not set again: the sign comes from the static flag, and the bones follow
    // only at the next updateWorldTransform().
    EXPECT_FLOAT_EQ(p.skeleton->getScaleY(), -3);
    p.skeleton->updateWorldTransform();
    expectMatrix(*p.child, mul(scale(2, -3), mul(local(30, 1, 1), local(45, 1.5, 0.5))), "y down");
}

TEST_F(SpineBoneTransform, AppliedValuesComeBackFromTheWorldTransform) {
    Pair p = makePair(TransformMode::Normal, 2, 2);
    p.skeleton->updateWorldTransform();
    // Works the local values back out of the world matrix by undoing the parent. The root scales
    // evenly, so no shear comes in and the values given in makePair() return.
    p.child->updateAppliedTransform();
    EXPECT_NEAR(p.child->ax, 10, 1e-3);
    EXPECT_NEAR(p.child->ay, 5, 1e-3);
    EXPECT_NEAR(p.child->arotation, 45, 1e-3);
    EXPECT_NEAR(p.child->ascaleX, 1.5, 1e-4);
    EXPECT_NEAR(p.child->ascaleY, 0.5, 1e-4);
    EXPECT_NEAR(p.child->ashearY, 0, 1e-3);
}

}  // namespace
}  // namespace spine
