// IK against closed forms: two bones under a parent scaled unequally along
// x and y, with and without stretch, two bones under a grandparent scaled
// so, and one bone with compress, stretch and uniform.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "spine/skeleton.h"
#include "spine/skeleton_json.h"

namespace spine {
namespace {

constexpr float kDeg = float(M_PI) / 180;

// "grand" at the origin with `grandScale`; "upper" under it with
// `upperScale`; "lower" 50 along upper's x axis, 100 long; the target
// under the root.
std::unique_ptr<SkeletonData> chain(const std::string& grandScale, const std::string& upperScale,
                                    const std::string& ik) {
    const std::string json = R"({"bones": [{"name": "root"},
        {"name": "grand", "parent": "root", )" + grandScale + R"(},
        {"name": "upper", "parent": "grand", "length": 50, )" + upperScale + R"(},
        {"name": "lower", "parent": "upper", "x": 50, "length": 100},
        {"name": "target", "parent": "root"}],
      "ik": [{"name": "reach", "bones": ["upper", "lower"], "target": "target", )" + ik + "}]}";
    SkeletonJson reader(nullptr);
    auto data = reader.readSkeletonData(json);
    EXPECT_TRUE(data) << reader.getError();
    return data;
}

struct Tip {
    float x, y;
};

// Where the lower bone ends in the world.
Tip tipOf(const Skeleton& skeleton) {
    const Bone& lower = *skeleton.findBone("lower");
    return {lower.worldX + lower.a * 100, lower.worldY + lower.c * 100};
}

void placeTarget(Skeleton& skeleton, float x, float y) {
    Bone& target = *skeleton.findBone("target");
    target.x = x;
    target.y = y;
    skeleton.updateWorldTransform();
}

class SpineIk : public ::testing::Test {
protected:
    void SetUp() override { Bone::setYDown(false); }
};

// Upper scaled (2, 0.5): in the grandparent's frame, turned with upper by
// t1, lower starts at (100, 0) and its tip at (100 + 200 cos t2, 50 sin t2)
// for lower's turn t2 (an ellipse). With t2 = +-90 degrees the tip is at
// (100, +-50), sqrt(12500) from the origin at +-26.565 degrees; so a target
// at R(30) (100, 50) is reached with t1 = 30, t2 = 90 bending one way, and
// with t1 = 30 + 2 * 26.565, t2 = -90 the other.
TEST_F(SpineIk, TwoBonesUnderAParentScaledUnequallyReachOnTheirEllipse) {
    const float reach = std::atan2(50.0f, 100.0f) / kDeg;
    const float targetX = 100 * std::cos(30 * kDeg) - 50 * std::sin(30 * kDeg);
    const float targetY = 100 * std::sin(30 * kDeg) + 50 * std::cos(30 * kDeg);
    struct Case {
        const char* ik;
        float upperRotation, lowerRotation;
    };
    const Case cases[] = {
        {R"("bendPositive": true)", 30, 90},
        {R"("bendPositive": false)", 30 + 2 * reach, -90},
        {R"("bendPositive": true, "stretch": true)", 30, 90},
    };
    for (const Case& c : cases) {
        auto data = chain(R"("x": 0)", R"("scaleX": 2, "scaleY": 0.5)", c.ik);
        ASSERT_TRUE(data);
        Skeleton skeleton(*data);
        placeTarget(skeleton, targetX, targetY);
        const Tip tip = tipOf(skeleton);
        EXPECT_NEAR(tip.x, targetX, 0.01) << c.ik;
        EXPECT_NEAR(tip.y, targetY, 0.01) << c.ik;
        EXPECT_NEAR(skeleton.findBone("upper")->arotation, c.upperRotation, 0.01) << c.ik;
        EXPECT_NEAR(skeleton.findBone("lower")->arotation, c.lowerRotation, 0.01) << c.ik;
        EXPECT_FLOAT_EQ(skeleton.findBone("upper")->ascaleX, 2) << c.ik;
    }
}

// Out of reach (400 away at 30 degrees; the ellipse reaches at most
// 100 + 200 = 300, at t2 = 0) the chain lies straight towards the target.
// Under an unequally scaled parent stretch does not apply: upper keeps its
// scale and the tip stops at 300. Scaled alike (1, 1) the straight chain is
// 50 + 100 long and stretch scales upper along x by 300 / 150 = 2, which
// takes lower's start to 100 and, lower inheriting that scale along the same
// axis, its tip to 300: the target.
TEST_F(SpineIk, StretchReachesOnlyUnderAParentScaledAlike) {
    struct Case {
        const char* upperScale;
        const char* ik;
        float distance, upperScaleX, tipDistance;
    };
    const Case cases[] = {
        {R"("scaleX": 2, "scaleY": 0.5)", R"("stretch": true)", 400, 2, 300},
        {R"("scaleX": 2, "scaleY": 0.5)", R"("stretch": false)", 400, 2, 300},
        {R"("scaleX": 1)", R"("stretch": true)", 300, 2, 300},
        {R"("scaleX": 1)", R"("stretch": false)", 300, 1, 150},
    };
    for (const Case& c : cases) {
        auto data = chain(R"("x": 0)", c.upperScale, c.ik);
        ASSERT_TRUE(data);
        Skeleton skeleton(*data);
        placeTarget(skeleton, c.distance * std::cos(30 * kDeg), c.distance * std::sin(30 * kDeg));
        const std::string what = std::string(c.upperScale) + " " + c.ik;
        EXPECT_NEAR(skeleton.findBone("upper")->arotation, 30, 0.01) << what;
        EXPECT_NEAR(skeleton.findBone("lower")->arotation, 0, 0.01) << what;
        EXPECT_NEAR(skeleton.findBone("upper")->ascaleX, c.upperScaleX, 1e-4) << what;
        const Tip tip = tipOf(skeleton);
        EXPECT_NEAR(tip.x, c.tipDistance * std::cos(30 * kDeg), 0.01) << what;
        EXPECT_NEAR(tip.y, c.tipDistance * std::sin(30 * kDeg), 0.01) << what;
    }
}

// The grandparent scaled (2, 0.5) and the chain at scale 1: solved in the
// grandparent's frame, where the target at world (2 u, 0.5 v) is at (u, v),
// 120 from upper's start at 40 degrees. The law of cosines there gives
// lower's turn: cos t2 = (120^2 - 50^2 - 100^2) / (2 * 50 * 100) = 0.19; and
// the grandparent's map takes the reached local tip to the world target.
TEST_F(SpineIk, TwoBonesUnderAGrandparentScaledUnequallyReachTheTarget) {
    auto data = chain(R"("scaleX": 2, "scaleY": 0.5)", R"("scaleX": 1)", R"("bendPositive": true)");
    ASSERT_TRUE(data);
    Skeleton skeleton(*data);
    const float u = 120 * std::cos(40 * kDeg), v = 120 * std::sin(40 * kDeg);
    placeTarget(skeleton, 2 * u, 0.5f * v);
    const Tip tip = tipOf(skeleton);
    EXPECT_NEAR(tip.x, 2 * u, 0.01);
    EXPECT_NEAR(tip.y, 0.5f * v, 0.01);
    EXPECT_NEAR(skeleton.findBone("lower")->arotation, std::acos(0.19f) / kDeg, 0.01);
}

// One bone of length 100 at the origin, the target 50 or 200 away at 45
// degrees: compress (closer) and stretch (farther) scale it along x by
// distance / 100 to reach, uniform along y too; otherwise it only turns.
TEST_F(SpineIk, OneBoneCompressesAndStretchesAlongXOrBothAxes) {
    struct Case {
        const char* ik;
        float distance, scaleX, scaleY;
    };
    const Case cases[] = {
        {R"("compress": true)", 50, 0.5f, 1},
        {R"("compress": true, "uniform": true)", 50, 0.5f, 0.5f},
        {R"("compress": false, "stretch": true)", 50, 1, 1},
        {R"("stretch": true)", 200, 2, 1},
        {R"("stretch": true, "uniform": true)", 200, 2, 2},
        {R"("compress": true)", 200, 1, 1},
    };
    for (const Case& c : cases) {
        const std::string json = R"({"bones": [{"name": "root"}, {"name": "one", "parent": "root", "length": 100},
            {"name": "target", "parent": "root"}],
            "ik": [{"name": "point", "bones": ["one"], "target": "target", )" +
                                 std::string(c.ik) + "}]}";
        SkeletonJson reader(nullptr);
        auto data = reader.readSkeletonData(json);
        ASSERT_TRUE(data) << reader.getError();
        Skeleton skeleton(*data);
        placeTarget(skeleton, c.distance * std::cos(45 * kDeg), c.distance * std::sin(45 * kDeg));
        const Bone& one = *skeleton.findBone("one");
        EXPECT_NEAR(one.getWorldRotationX(), 45, 0.01) << c.ik << " at " << c.distance;
        EXPECT_NEAR(one.getWorldScaleX(), c.scaleX, 1e-4) << c.ik << " at " << c.distance;
        EXPECT_NEAR(one.getWorldScaleY(), c.scaleY, 1e-4) << c.ik << " at " << c.distance;
    }
}

}  // namespace
}  // namespace spine
