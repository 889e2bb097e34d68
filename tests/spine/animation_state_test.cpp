/*
 * Plays the fixture's animations on a skeleton and compares bone values and track entries with
 * figures worked out by hand. Each test starts from a fresh state, sets or queues entries on
 * tracks and moves time on with step(). The expected numbers rest on walk turning body from 0 to
 * 90 and shifting arm's x by 10 within one second, and on jump holding body at -90. The last test
 * leaves animation aside and solves the two-bone constraint directly.
 */
#include "spine/animation_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "spine/skeleton.h"
#include "tests/spine/spine_fixtures.h"

namespace spine {
namespace {

// The difference of two angles in degrees, brought into -180..180.
double angleOff(double a, double b) { return std::remainder(a - b, 360.0); }

class SpineState : public ::testing::Test {
protected:
    // Members are built in this order and torn down in reverse, so the atlas can still reach the
    // loader when it gives its pages back.
    testing::RecordingLoader loader;
    Atlas atlas{testing::kFixtureAtlas, "", &loader};
    std::unique_ptr<SkeletonData> data = testing::readFixture(atlas);
    Skeleton skeleton{*data};
    AnimationStateData stateData{data.get()};
    AnimationState state{&stateData};

    // The state must write the bones' local values before updateWorldTransform() reads them; the
    // other way round, world values would lag one step behind.
    void step(float seconds) {
        skeleton.update(seconds);
        state.update(seconds);
        state.apply(skeleton);
        skeleton.updateWorldTransform();
    }
    float body() { return skeleton.findBone("body")->rotation; }
    float armX() { return skeleton.findBone("arm")->x; }
};

TEST_F(SpineState, PlaysATrackAndLoops) {
    TrackEntry* entry = state.setAnimation(0, "walk", true);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->getAnimationEnd(), 1);
    EXPECT_EQ(entry->getAnimationLast(), -1);
    EXPECT_EQ(entry->getTrackEnd(), FLT_MAX);
    step(0.5f);
    EXPECT_FLOAT_EQ(body(), 45);
    step(0.75f);  // 1.25 wraps to 0.25
    EXPECT_FLOAT_EQ(body(), 22.5f);
    EXPECT_EQ(state.getCurrent(0), entry);
}

TEST_F(SpineState, MixingIsTheLinearBlendAtKnownMixTimes) {
    stateData.setDefaultMix(0.4f);
    state.setAnimation(0, "walk", false);
    step(0.5f);
    TrackEntry* jump = state.setAnimation(0, "jump", false);
    EXPECT_FLOAT_EQ(jump->getMixDuration(), 0.4f);
    ASSERT_NE(jump->getMixingFrom(), nullptr);
    struct Point {
        float step, walkTime;
    };
    float mixTime = 0;
    // First point: walk at 0.6 s gives 54 degrees and mix is 0.1 / 0.4 = 0.25, so body is 54 - 144
    // * 0.25 = 18 and arm x is 20 + 6 * 0.75 = 24.5. The gap never passes 162 degrees, so the
    // straight blend is also the short way round.
    for (const Point p : {Point{0.1f, 0.6f}, Point{0.1f, 0.7f}, Point{0.1f, 0.8f}}) {
        step(p.step);
        mixTime += p.step;
        const float mix = mixTime / 0.4f;
        const float walkRotation = 90 * p.walkTime, walkX = 10 * p.walkTime;
        EXPECT_NEAR(angleOff(body(), walkRotation + (-90 - walkRotation) * mix), 0, 1e-3) << mixTime;
        // jump does not key the arm: walk's offset fades to the setup value.
        EXPECT_NEAR(armX(), 20 + walkX * (1 - mix), 1e-3) << mixTime;
    }
    step(0.2f);  // past the mix
    EXPECT_NEAR(angleOff(body(), -90), 0, 1e-3);
    EXPECT_NEAR(armX(), 20, 1e-3);
    step(0.01f);
    EXPECT_EQ(jump->getMixingFrom(), nullptr);
}

TEST_F(SpineState, QueuedEntriesStartAfterTheCurrentEndsOrTheirDelay) {
    TrackEntry* walk = state.setAnimation(0, "walk", false);
    TrackEntry* jump = state.addAnimation(0, "jump", false, 0);
    EXPECT_FLOAT_EQ(jump->getDelay(), 1);
    EXPECT_EQ(walk->getNext(), jump);
    step(0);
    step(0.6f);
    step(0.6f);
    EXPECT_EQ(state.getCurrent(0), walk);
    // After 1.2 s walk was still current although the delay of 1 had passed. This step brings the
    // change, and jump starts with 1.3 - 1 = 0.3 s on its clock, so no time is lost.
    step(0.1f);
    EXPECT_EQ(state.getCurrent(0), jump);
    EXPECT_NEAR(jump->getTrackTime(), 0.3f, 1e-5);
    EXPECT_NEAR(angleOff(body(), -90), 0, 1e-3);

    TrackEntry* later = state.addAnimation(0, "walk", true, 0.5f);
    EXPECT_FLOAT_EQ(later->getDelay(), 0.5f);
}

TEST_F(SpineState, EmptyAnimationsMixBackToTheSetupPose) {
    state.setAnimation(0, "walk", false);
    step(1);
    EXPECT_FLOAT_EQ(armX(), 30);
    // walk does not loop, so it holds its last pose, 10 past the setup x of 20, while the mix
    // takes it away: half of 0.5 s leaves 5, hence 25.
    TrackEntry* empty = state.setEmptyAnimation(0, 0.5f);
    ASSERT_NE(empty, nullptr);
    EXPECT_FLOAT_EQ(empty->getTrackEnd(), 0.5f);
    step(0.25f);
    EXPECT_NEAR(armX(), 25, 1e-3);
    step(0.25f);
    step(0.1f);
    EXPECT_NEAR(armX(), 20, 1e-3);
    step(0.5f);
    EXPECT_EQ(state.getCurrent(0), nullptr);
}

TEST_F(SpineState, HigherTracksApplyOverLowerOnes) {
    state.setAnimation(0, "walk", false);
    TrackEntry* top = state.setAnimation(2, "jump", false);
    EXPECT_EQ(top->getTrackIndex(), 2);
    EXPECT_EQ(state.getTracks().size(), 3u);
    EXPECT_EQ(state.getTracks()[1], nullptr);
    step(0.5f);
    EXPECT_FLOAT_EQ(body(), -90);
    top->setAlpha(0.5f);
    step(0);
    EXPECT_FLOAT_EQ(body(), 45 + (-90 - 45) * 0.5f);
}

TEST_F(SpineState, RefusesUnknownNamesAndTracksOutOfRange) {
    EXPECT_EQ(state.setAnimation(0, "fly", true), nullptr);
    EXPECT_EQ(state.addAnimation(0, "fly", true, 0), nullptr);
    EXPECT_EQ(state.setAnimation(-1, "walk", true), nullptr);
    EXPECT_EQ(state.setAnimation(AnimationState::kMaxTracks, "walk", true), nullptr);
    EXPECT_EQ(state.addEmptyAnimation(1 << 30, 0, 0), nullptr);
    // Refusals must come before the track list grows, or an index such as 1 << 30 would ask for a
    // huge list.
    EXPECT_TRUE(state.getTracks().empty());
    EXPECT_EQ(state.getCurrent(7), nullptr);
    state.clearTrack(9);
}

TEST_F(SpineState, DisposedEntriesChangeGenerationAndAreReused) {
    TrackEntry* first = state.setAnimation(0, "walk", true);
    const uint32_t generation = first->getGeneration();
    // Never applied, so replaced outright and given back to the pool.
    TrackEntry* second = state.setAnimation(0, "jump", true);
    // The pool may hand the same object out again as second, so either a cleared use flag or a new
    // generation shows that the old entry is gone.
    EXPECT_FALSE(first->isInUse() && first->getGeneration() == generation);
    EXPECT_TRUE(second->isInUse());
    state.clearTracks();
    EXPECT_FALSE(second->isInUse());
    TrackEntry* third = state.setAnimation(0, "walk", true);
    EXPECT_TRUE(third == first || third == second);
    EXPECT_TRUE(third->isInUse());
}

TEST_F(SpineState, ListenersHearStartEventsCompletionAndEnd) {
    std::string heard;
    state.setListener([&](AnimationState&, EventType type, TrackEntry&, const Event* event) {
        // Indexed by the number of the event type, so the order here must match the enum's.
        const char* names[] = {"start", "interrupt", "end", "complete", "dispose", "event"};
        heard += names[int(type)];
        if (event)
            heard += ":" + event->stringValue;
        heard += " ";
    });
    state.setAnimation(0, "walk", true);
    // Time runs 0.4, 0.6, 1.1: the event keyed at 0.5 falls in the second step and the loop's end
    // at 1 in the third.
    step(0.4f);
    step(0.2f);
    step(0.5f);
    state.clearTracks();
    EXPECT_EQ(heard, "start event:stomp complete end dispose ");
}

TEST_F(SpineState, TwoBoneIkReachesTheTargetWithTheClosedFormElbow) {
    IkConstraint& ik = *skeleton.getIkConstraints()[0];
    ik.mix = 1;
    skeleton.updateWorldTransform();
    const Bone& arm = *skeleton.findBone("arm");
    const Bone& hand = *skeleton.findBone("hand");
    // Base (20, 10), target (40, 40), bones 30 and 20 long.
    const double d2 = 20.0 * 20 + 30.0 * 30;
    // d2 is 1300, and 1300 - 900 - 400 = 0, so the elbow is acos(0), a right angle.
    const double elbow = std::acos((d2 - 30.0 * 30 - 20.0 * 20) / (2 * 30.0 * 20)) * 180 / M_PI;
    EXPECT_NEAR(hand.arotation, elbow, 1e-2);
    float tipX, tipY;
    hand.localToWorld(20, 0, tipX, tipY);
    EXPECT_NEAR(tipX, 40, 1e-2);
    EXPECT_NEAR(tipY, 40, 1e-2);

    // Out of reach: both bones point straight at the target.
    skeleton.findBone("target")->x = 200;
    skeleton.findBone("target")->y = 10;
    skeleton.updateWorldTransform();
    EXPECT_NEAR(arm.getWorldRotationX(), 0, 1e-2);
    EXPECT_NEAR(hand.getWorldRotationX(), 0, 1e-2);
}

}  // namespace
}  // namespace spine
