/*
 * Checks animation timelines against values worked out by hand: first the curve arithmetic alone,
 * then whole animations applied to a skeleton read from the fixture. In the fixture class, applyAt
 * finds an animation by name, applies it to the shared skeleton and gathers fired events in a
 * shared vector; the tests then read bones, slots and draw order directly. Applying an animation
 * changes local values, while world positions also need updateWorldTransform before a mesh's
 * vertices are computed.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "spine/animation.h"
#include "spine/skeleton.h"
#include "tests/spine/spine_fixtures.h"

namespace spine {
namespace {

// The least that makes CurveTimeline concrete, so that its curve storage can be tested without a
// skeleton. getFrameCount answers 3 whatever `n` is, so build it with 3.
class Curves : public CurveTimeline {
public:
    explicit Curves(size_t n) : CurveTimeline(TimelineType::Rotate, n) {}
    void apply(Skeleton&, float, float, std::vector<const Event*>*, float, MixBlend, MixDirection) const override {}
    int getPropertyId() const override { return 0; }
    size_t getFrameCount() const override { return 3; }
    float getLastTime() const override { return 0; }
};

// One coordinate of a cubic Bézier from 0 to 1; the start point's term is zero and left out. For t
// = 0.5 and controls 0.1 and 1.0 it gives 0.0375 + 0.375 + 0.125 = 0.5375.
double cubic(double t, double p1, double p2) {
    const double u = 1 - t;
    return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
}

TEST(SpineCurves, LinearSteppedAndBezierFollowTheirFormulas) {
    Curves curves(3);
    curves.setStepped(1);
    curves.setCurve(2, 0.25f, 0.1f, 0.25f, 1.0f);
    for (double p : {0.0, 0.2, 0.5, 0.9, 1.0}) {
        EXPECT_NEAR(curves.getCurvePercent(0, float(p)), p, 1e-6);
        EXPECT_EQ(curves.getCurvePercent(1, float(p)), 0.0f);
    }
    // Along the Bézier's parameter: at x(t) the curve answers y(t).
    for (double t = 0; t <= 1.0001; t += 0.05) {
        const double x = cubic(t, 0.25, 0.25), y = cubic(t, 0.1, 1.0);
        EXPECT_NEAR(curves.getCurvePercent(2, float(x)), y, 1e-4) << t;
    }
}

class SpineTimelines : public ::testing::Test {
protected:
    // The order of these members matters: the atlas uses the loader, the data is read with the
    // atlas, and the skeleton is built on the data. Destruction runs the other way round.
    testing::RecordingLoader loader;
    Atlas atlas{testing::kFixtureAtlas, "", &loader};
    std::unique_ptr<SkeletonData> data = testing::readFixture(atlas);
    Skeleton skeleton{*data};

    // A last time of -1 puts events from time 0 up to `time` within the pass. `events` is not
    // cleared here, so it grows over several calls.
    void applyAt(const char* animation, float time, float alpha = 1, MixBlend blend = MixBlend::Setup) {
        data->findAnimation(animation)->apply(skeleton, -1, time, false, &events, alpha, blend, MixDirection::In);
    }
    std::vector<const Event*> events;
};

TEST_F(SpineTimelines, BoneValuesInterpolateAndMixWithTheSetupPose) {
    applyAt("walk", 0.25f);
    EXPECT_FLOAT_EQ(skeleton.findBone("body")->rotation, 22.5f);
    EXPECT_FLOAT_EQ(skeleton.findBone("arm")->x, 20 + 2.5f);
    EXPECT_FLOAT_EQ(skeleton.findBone("arm")->y, 5);
    // Mixing starts from the setup pose, not from the pose left by the call before: half of the 45
    // degrees at 0.5 is 22.5 again.
    applyAt("walk", 0.5f, 0.5f);
    EXPECT_FLOAT_EQ(skeleton.findBone("body")->rotation, 22.5f);
    applyAt("walk", 5);  // held at the last key
    EXPECT_FLOAT_EQ(skeleton.findBone("body")->rotation, 90);
}

TEST_F(SpineTimelines, SteppedAndCurvedKeys) {
    applyAt("curved", 1.5f);
    EXPECT_FLOAT_EQ(skeleton.findBone("arm")->rotation, 100);
    applyAt("curved", 0.5f);
    // The curve's parameter where its x reaches 0.5, found independently.
    double low = 0, high = 1;
    // Bisection works because x rises with the parameter; 60 halvings take the interval down to
    // the precision of a double.
    for (int i = 0; i < 60; ++i) {
        const double mid = (low + high) / 2;
        (cubic(mid, 0.25, 0.25) < 0.5 ? low : high) = mid;
    }
    EXPECT_NEAR(skeleton.findBone("arm")->rotation, 100 * cubic(low, 0.1, 1.0), 1e-2);
}

TEST_F(SpineTimelines, ColourAttachmentDrawOrderDeformAndEvents) {
    applyAt("walk", 0.5f);
    const Color& c = skeleton.findSlot("arm")->color;
    EXPECT_FLOAT_EQ(c.r, 0.5f);
    EXPECT_FLOAT_EQ(c.a, 0.5f);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->intValue, 7);
    EXPECT_EQ(events[0]->stringValue, "stomp");

    Slot* body = skeleton.findSlot("body");
    applyAt("jump", 0.25f);
    EXPECT_NE(body->getAttachment(), nullptr);
    applyAt("jump", 0.75f);
    EXPECT_EQ(body->getAttachment(), nullptr);
    EXPECT_EQ(skeleton.getDrawOrder()[0], body);
    applyAt("jump", 1.5f);
    EXPECT_EQ(skeleton.getDrawOrder()[0]->getData().name, "arm");
    EXPECT_EQ(skeleton.getDrawOrder()[1], body);

    applyAt("bend", 0.5f);
    const std::vector<float>& deform = skeleton.findSlot("arm")->deform;
    // The deform has an x and a y for each bone weight, not for each vertex: four vertices, one of
    // them with two weights, make 5 pairs.
    ASSERT_EQ(deform.size(), 10u);
    EXPECT_FLOAT_EQ(deform[2], 2.5f);
    EXPECT_FLOAT_EQ(deform[3], 2.5f);
    EXPECT_FLOAT_EQ(deform[4], 0);
}

TEST_F(SpineTimelines, EventsFireOncePerPassIncludingAcrossTheLoop) {
    const Animation& walk = *data->findAnimation("walk");
    events.clear();
    walk.apply(skeleton, 0.2f, 0.4f, true, &events, 1, MixBlend::Setup, MixDirection::In);
    EXPECT_TRUE(events.empty());
    walk.apply(skeleton, 0.4f, 0.6f, true, &events, 1, MixBlend::Setup, MixDirection::In);
    EXPECT_EQ(events.size(), 1u);
    events.clear();
    walk.apply(skeleton, 0.9f, 1.6f, true, &events, 1, MixBlend::Setup, MixDirection::In);  // wraps to 0.6
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(SpineTimelines, WeightedMeshVerticesFollowTheirBonesAndDeforms) {
    // The vertices are placed through the bones' world transforms, which must be computed first.
    skeleton.updateWorldTransform();
    Slot* slot = skeleton.findSlot("arm");
    auto* mesh = static_cast<MeshAttachment*>(slot->getAttachment());
    float world[8];
    mesh->computeWorldVertices(*slot, world);
    // arm at (20, 10), hand at (50, 10); vertex 1 halfway; vertex 3 is 10 above the arm.
    const float expected[8] = {20, 10, 35, 10, 50, 10, 20, 20};
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(world[i], expected[i], 1e-4) << i;
    applyAt("bend", 1);
    mesh->computeWorldVertices(*slot, world);
    EXPECT_NEAR(world[2], 35 + 2.5, 1e-4);  // both weights moved by 5 at half weight each
    EXPECT_NEAR(world[3], 10 + 2.5, 1e-4);
}

}  // namespace
}  // namespace spine
