// Animation frames as values: whole-pixel frame sizes, mirroring, and
// clipping with the source rectangle following the cut.
#include <gtest/gtest.h>

#include "engine/res/animation_frame.h"
#include "engine/res/res_anim.h"
#include "res_test_support.h"

using namespace engine;

namespace {

AnimationFrame frameOn(const spNativeTexture& texture, const RectF& src, const RectF& dest, const Vector2& size,
                       ResAnim* anim = nullptr) {
    AnimationFrame frame;
    frame.init(anim, Diffuse(texture), src, dest, size);
    return frame;
}

}  // namespace

TEST(AnimationFrameTest, DefaultsAreAnEmptyPremultipliedUnitFrame) {
    const AnimationFrame frame;
    EXPECT_EQ(frame.getSrcRect(), RectF(0, 0, 1, 1));
    EXPECT_EQ(frame.getDestRect(), RectF(0, 0, 1, 1));
    EXPECT_EQ(frame.getSize(), Vector2(0, 0));
    EXPECT_TRUE(frame.isPremultiplied());
    EXPECT_FALSE(frame.getBaseTexture());
    EXPECT_TRUE(frame.getHitTestData().empty());
}

TEST(AnimationFrameTest, FrameSizeIsTruncatedAndNarrowedToSixteenBits) {
    struct Case {
        Vector2 given;
        Vector2 stored;
    };
    const Case cases[] = {
        {{10.7f, -3.9f}, {10, -3}},
        {{40000, 0.5f}, {-25536, 0}},
        {{65536, 32767.9f}, {0, 32767}},
    };
    for (const Case& c : cases) {
        AnimationFrame frame;
        frame.initCell(nullptr, 2, 3, Diffuse(), RectF(), RectF(), c.given);
        EXPECT_EQ(frame.getSize(), c.stored) << c.given.x << "," << c.given.y;
        EXPECT_EQ(frame.getColumn(), 2);
        EXPECT_EQ(frame.getRow(), 3);
    }
}

TEST(AnimationFrameTest, InitKeepsCellAndHitTest) {
    AnimationFrame frame;
    frame.initCell(nullptr, 4, 5, Diffuse(), RectF(), RectF(), Vector2(1, 1));
    const uint8_t bits[4] = {1, 0, 0, 0};
    frame.setHitTestData(HitTestData{bits, 1, 1, 4});
    frame.init(nullptr, Diffuse(nullptr, nullptr, false), RectF(0, 0, 2, 2), RectF(1, 1, 2, 2), Vector2(3, 3));
    EXPECT_EQ(frame.getColumn(), 4);
    EXPECT_EQ(frame.getRow(), 5);
    EXPECT_EQ(frame.getHitTestData().data, bits);
    EXPECT_FALSE(frame.isPremultiplied());
}

TEST(AnimationFrameTest, FlipsMirrorTheSourceAndTwiceRestoreIt) {
    AnimationFrame frame = frameOn(nullptr, RectF(0.25f, 0.5f, 0.5f, 0.25f), RectF(1, 2, 3, 4), Vector2(8, 8));
    const AnimationFrame both = frame.getFlipped(true, true);
    EXPECT_EQ(both.getSrcRect(), RectF(0.75f, 0.75f, -0.5f, -0.25f));
    EXPECT_EQ(both.getDestRect(), RectF(1, 2, 3, 4));
    EXPECT_EQ(frame.getFlipped(false, true).getSrcRect(), RectF(0.75f, 0.5f, -0.5f, 0.25f));
    EXPECT_EQ(frame.getFlipped(true, false).getSrcRect(), RectF(0.25f, 0.75f, 0.5f, -0.25f));
    frame.flipX();
    frame.flipX();
    frame.flipY();
    frame.flipY();
    EXPECT_EQ(frame.getSrcRect(), RectF(0.25f, 0.5f, 0.5f, 0.25f));
}

TEST(AnimationFrameTest, ClippingCutsDestinationAndSource) {
    spNativeTexture texture(new restest::SizedTexture(100, 100));
    const AnimationFrame frame = frameOn(texture, RectF(0, 0, 1, 1), RectF(0, 0, 100, 100), Vector2(100, 100));
    const AnimationFrame clipped = frame.getClipped(RectF(25, 25, 50, 50));
    EXPECT_EQ(clipped.getDestRect(), RectF(0, 0, 50, 50));
    EXPECT_EQ(clipped.getSrcRect(), RectF(0.25f, 0.25f, 0.5f, 0.5f));
    EXPECT_EQ(clipped.getSize(), Vector2(50, 50));
    EXPECT_EQ(clipped.getBaseTexture(), texture);
}

TEST(AnimationFrameTest, ClippingUsesTheAnimationsScaleFactor) {
    // A frame shown at half size: 200 texels make 100 frame pixels.
    spNativeTexture texture(new restest::SizedTexture(200, 200));
    ResAnim anim;
    anim.setScaleFactor(Vector2(0.5f, 0.5f));
    const AnimationFrame frame =
        frameOn(texture, RectF(0, 0, 1, 1), RectF(0, 0, 100, 100), Vector2(100, 100), &anim);
    const AnimationFrame clipped = frame.getClipped(RectF(50, 0, 50, 100));
    EXPECT_EQ(clipped.getDestRect(), RectF(0, 0, 50, 100));
    // 50 frame pixels cut at scale 0.5 move the source by 25 texels of 200.
    EXPECT_FLOAT_EQ(clipped.getSrcRect().getX(), 0.125f);
    EXPECT_FLOAT_EQ(clipped.getSrcRect().getWidth(), 0.875f);
}

TEST(AnimationFrameTest, ClipThatMissesGivesAnEmptyDestinationAtTheClipsOrigin) {
    spNativeTexture texture(new restest::SizedTexture(10, 10));
    const AnimationFrame frame = frameOn(texture, RectF(0, 0, 1, 1), RectF(0, 0, 10, 10), Vector2(10, 10));
    const AnimationFrame clipped = frame.getClipped(RectF(20, 30, 5, 6));
    EXPECT_EQ(clipped.getDestRect(), RectF(-20, -30, 0, 0));
    EXPECT_EQ(clipped.getSize(), Vector2(5, 6));
}

TEST(AnimationFrameTest, ClippingAFrameWithoutTextureKeepsItsSource) {
    const AnimationFrame frame = frameOn(nullptr, RectF(0.1f, 0.2f, 0.3f, 0.4f), RectF(0, 0, 10, 10), Vector2(10, 10));
    const AnimationFrame clipped = frame.getClipped(RectF(5, 5, 10, 10));
    EXPECT_EQ(clipped.getSrcRect(), RectF(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(clipped.getDestRect(), RectF(0, 0, 5, 5));
}
