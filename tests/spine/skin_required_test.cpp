// Bones and constraints that a skin requires: active only while a skin that
// names them is set, skipped (world transform, constraint, timelines) while
// not, and back when the skin changes.
#include <gtest/gtest.h>

#include <memory>

#include "spine/skeleton.h"
#include "spine/skeleton_json.h"

namespace spine {
namespace {

// "sword" (skin-required, 10 along x) with "tip" below it; "arm" (always
// there, 20 long) that the skin-required IK "aim" points at the target
// straight above the root. Skin "armed" names both, "plain" neither.
const char* const kSkeleton = R"({
"bones": [
  {"name": "root"},
  {"name": "sword", "parent": "root", "x": 10, "skin": true},
  {"name": "tip", "parent": "sword", "x": 5, "skin": true},
  {"name": "arm", "parent": "root", "length": 20},
  {"name": "target", "parent": "root", "y": 50}
],
"slots": [{"name": "blade", "bone": "tip"}],
"ik": [{"name": "aim", "bones": ["arm"], "target": "target", "skin": true}],
"skins": [
  {"name": "default"},
  {"name": "armed", "bones": ["tip"], "ik": ["aim"]},
  {"name": "plain"}
],
"animations": {"swing": {"bones": {"sword": {"rotate": [{"time": 0, "angle": 30}]}}}}
})";

class SpineSkinRequired : public ::testing::Test {
protected:
    void SetUp() override {
        Bone::setYDown(false);
        SkeletonJson reader(nullptr);
        data = reader.readSkeletonData(kSkeleton);
        ASSERT_TRUE(data) << reader.getError();
        skeleton = std::make_unique<Skeleton>(*data);
        sword = skeleton->findBone("sword");
        tip = skeleton->findBone("tip");
        arm = skeleton->findBone("arm");
    }
    std::unique_ptr<SkeletonData> data;
    std::unique_ptr<Skeleton> skeleton;
    Bone *sword = nullptr, *tip = nullptr, *arm = nullptr;
};

TEST_F(SpineSkinRequired, ASkinTurnsItsBonesAndConstraintsOnAndOff) {
    ASSERT_EQ(data->findSkin("armed")->bones.size(), 1u);
    ASSERT_EQ(data->findSkin("armed")->ikConstraints.size(), 1u);
    const IkConstraint& aim = *skeleton->getIkConstraints()[0];
    struct Step {
        const char* skin;
        bool active;
    };
    // The skin names "tip"; its parent "sword" comes with it.
    for (const Step& step : {Step{nullptr, false}, Step{"armed", true}, Step{"plain", false}, Step{"armed", true}}) {
        if (step.skin)
            ASSERT_TRUE(skeleton->setSkin(step.skin));
        // Poses left from an earlier step must not pass for this one's.
        for (Bone* bone : {sword, tip, arm})
            bone->worldX = bone->worldY = -99;
        skeleton->updateWorldTransform();
        const char* what = step.skin ? step.skin : "no skin";
        EXPECT_EQ(sword->isActive(), step.active) << what;
        EXPECT_EQ(tip->isActive(), step.active) << what;
        EXPECT_EQ(aim.isActive(), step.active) << what;
        EXPECT_TRUE(arm->isActive()) << what;
        // An inactive bone is not posed; an active one is at 10 and 15 along x.
        EXPECT_FLOAT_EQ(sword->worldX, step.active ? 10 : -99) << what;
        EXPECT_FLOAT_EQ(tip->worldX, step.active ? 15 : -99) << what;
        // The IK turns the arm a quarter turn up to the target while active;
        // without it the arm lies along x.
        EXPECT_NEAR(arm->getWorldRotationX(), step.active ? 90 : 0, 1e-3) << what;
        EXPECT_FLOAT_EQ(arm->worldX, 0) << what;
    }
}

TEST_F(SpineSkinRequired, TimelinesLeaveInactiveBonesAlone) {
    const Animation& swing = *data->findAnimation("swing");
    swing.apply(*skeleton, -1, 0, false, nullptr, 1, MixBlend::Setup, MixDirection::In);
    EXPECT_FLOAT_EQ(sword->rotation, 0);
    skeleton->setSkin("armed");
    swing.apply(*skeleton, -1, 0, false, nullptr, 1, MixBlend::Setup, MixDirection::In);
    EXPECT_FLOAT_EQ(sword->rotation, 30);
}

}  // namespace
}  // namespace spine
