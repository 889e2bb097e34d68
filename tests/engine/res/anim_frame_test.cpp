// Animation frames as values: whole-pixel frame sizes, mirroring, and
// clipping with the source rectangle following the cut.
#include <gtest/gtest.h>

#include <limits>

#include "engine/res/animation_frame.h"
#include "engine/res/res_anim.h"
#include "res_test_support.h"

using namespace engine;

namespace {

// With the default null animation a clip takes one frame pixel per texel, as the 100 x 100
// clipping test shows; pass an animation to have its scale factor applied.
AnimationFrame frameOn(const spNativeTexture& texture, const RectF& src, const RectF& dest, const Vector2& size,
                       ResAnim* anim = nullptr) {
    AnimationFrame frame;
    frame.init(anim, Diffuse(texture), src, dest, size);
    return frame;
}

}  // namespace

TEST(AnimationFrameTest, DefaultsAreAnEmptyPremultipliedUnitFrame) {
    const AnimationFrame frame;
    // The defaults cover the whole texture and one destination unit, yet the size is zero, so a
    // frame has no extent until it is initialised or sized.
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
    // A side is cut towards zero first and then wrapped into a signed 16-bit range. 40000 becomes
    // 40000 - 65536 = -25536, 65536 becomes 0, and 32767.9 loses its fraction before the range
    // matters, so it stays 32767.
    const Case cases[] = {
        {{10.7f, -3.9f}, {10, -3}},
        {{40000, 0.5f}, {-25536, 0}},
        {{65536, 32767.9f}, {0, 32767}},
        // 2^30 + 2^15 + 2^7 wraps to 2^15 + 2^7; a float beyond an integer
        // type (and beyond 2^40) is a multiple of 2^16, and what is no
        // number is no side.
        {{1073774720.0f, -1073774720.0f}, {-32640, 32640}},
        {{1e30f, -1e30f}, {0, 0}},
        {{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}, {0, 0}},
    };
    for (const Case& c : cases) {
        AnimationFrame frame;
        // The texture and both rectangles are empty, so the size is the one value under test.
        // Column and row are checked as well to show that narrowing the size leaves the cell
        // alone.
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
    // The hit-test data is a view: the check below compares the pointer itself, so the bytes have
    // to outlive the frame that refers to them.
    frame.setHitTestData(HitTestData{bits, 1, 1, 4});
    // Initialising again replaces the picture, rectangles and size, but not the cell or the mask
    // set earlier. The third Diffuse argument turns premultiplied off.
    frame.init(nullptr, Diffuse(nullptr, nullptr, false), RectF(0, 0, 2, 2), RectF(1, 1, 2, 2), Vector2(3, 3));
    EXPECT_EQ(frame.getColumn(), 4);
    EXPECT_EQ(frame.getRow(), 5);
    EXPECT_EQ(frame.getHitTestData().data, bits);
    EXPECT_FALSE(frame.isPremultiplied());
}

TEST(AnimationFrameTest, FlipsMirrorTheSourceAndTwiceRestoreIt) {
    AnimationFrame frame = frameOn(nullptr, RectF(0.25f, 0.5f, 0.5f, 0.25f), RectF(1, 2, 3, 4), Vector2(8, 8));
    const AnimationFrame both = frame.getFlipped(true, true);
    // A mirror moves the origin to the far edge and negates the extent: x is 0.25 + 0.5 = 0.75
    // with width -0.5, and y is 0.5 + 0.25 = 0.75 with height -0.25. The destination does not
    // change.
    EXPECT_EQ(both.getSrcRect(), RectF(0.75f, 0.75f, -0.5f, -0.25f));
    EXPECT_EQ(both.getDestRect(), RectF(1, 2, 3, 4));
    // The first argument flips vertically and the second horizontally, so swapping them by mistake
    // mirrors the wrong axis.
    EXPECT_EQ(frame.getFlipped(false, true).getSrcRect(), RectF(0.75f, 0.5f, -0.5f, 0.25f));
    EXPECT_EQ(frame.getFlipped(true, false).getSrcRect(), RectF(0.25f, 0.75f, 0.5f, -0.25f));
    // The in-place flips undo themselves: the second flipX gives 0.75 - 0.5 = 0.25 and a positive
    // width again. These fractions are exact in binary, so plain equality holds.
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
    // The destination is expressed relative to the clip's origin, so the part that starts at 25
    // lands at 0. The source keeps its place in the texture: 25 of 100 texels is 0.25.
    EXPECT_EQ(clipped.getDestRect(), RectF(0, 0, 50, 50));
    EXPECT_EQ(clipped.getSrcRect(), RectF(0.25f, 0.25f, 0.5f, 0.5f));
    EXPECT_EQ(clipped.getSize(), Vector2(50, 50));
    EXPECT_EQ(clipped.getBaseTexture(), texture);
}

// The scale factor is frame pixels per texel: cutting half of the frame
// away cuts half of the source, at any scale (a cut multiplied by the scale
// gave a negative width, a mirrored picture, at scale 2).
TEST(AnimationFrameTest, ClippingUsesTheAnimationsScaleFactor) {
    struct Row {
        float scale;
        int texels;  // the texture's side; the frame is 100 x 100 pixels
    };
    // Scale times texels is 100 in each row, so the same clip must give the same normalised source
    // whatever the scale.
    for (const Row row : {Row{0.5f, 200}, Row{1.0f, 100}, Row{2.0f, 50}, Row{4.0f, 25}}) {
        SCOPED_TRACE(row.scale);
        spNativeTexture texture(new restest::SizedTexture(row.texels, row.texels));
        ResAnim anim;
        anim.setScaleFactor(Vector2(row.scale, row.scale));
        const AnimationFrame frame =
            frameOn(texture, RectF(0, 0, 1, 1), RectF(0, 0, 100, 100), Vector2(100, 100), &anim);
        // At scale 2 the 50 pixels cut away are 25 of the texture's 50 texels, which is again one
        // half.
        const AnimationFrame right = frame.getClipped(RectF(50, 0, 50, 100));
        EXPECT_EQ(right.getDestRect(), RectF(0, 0, 50, 100));
        EXPECT_FLOAT_EQ(right.getSrcRect().getX(), 0.5f);
        EXPECT_FLOAT_EQ(right.getSrcRect().getWidth(), 0.5f);
        EXPECT_FLOAT_EQ(right.getSrcRect().getHeight(), 1.0f);
        // At scale 4 the 10 pixels on the left are 2.5 of 25 texels, or 0.1. Tenths are not exact
        // in binary, hence the tolerant comparison.
        const AnimationFrame corner = frame.getClipped(RectF(10, 20, 30, 40));
        EXPECT_FLOAT_EQ(corner.getSrcRect().getX(), 0.1f);
        EXPECT_FLOAT_EQ(corner.getSrcRect().getY(), 0.2f);
        EXPECT_FLOAT_EQ(corner.getSrcRect().getWidth(), 0.3f);
        EXPECT_FLOAT_EQ(corner.getSrcRect().getHeight(), 0.4f);
    }
}

TEST(AnimationFrameTest, ClipThatMissesGivesAnEmptyDestinationAtTheClipsOrigin) {
    spNativeTexture texture(new restest::SizedTexture(10, 10));
    const AnimationFrame frame = frameOn(texture, RectF(0, 0, 1, 1), RectF(0, 0, 10, 10), Vector2(10, 10));
    const AnimationFrame clipped = frame.getClipped(RectF(20, 30, 5, 6));
    // The frame's origin 0 minus the clip's 20 and 30 gives the negative position, while the frame
    // size is still the clip's 5 x 6 although nothing remains to draw.
    EXPECT_EQ(clipped.getDestRect(), RectF(-20, -30, 0, 0));
    EXPECT_EQ(clipped.getSize(), Vector2(5, 6));
}

TEST(AnimationFrameTest, ClippingAFrameWithoutTextureKeepsItsSource) {
    const AnimationFrame frame = frameOn(nullptr, RectF(0.1f, 0.2f, 0.3f, 0.4f), RectF(0, 0, 10, 10), Vector2(10, 10));
    // Without a texture there are no texel dimensions to convert the cut with, so the source stays
    // whole. The clip reaches past the frame, and the destination keeps the 5 x 5 overlap.
    const AnimationFrame clipped = frame.getClipped(RectF(5, 5, 10, 10));
    EXPECT_EQ(clipped.getSrcRect(), RectF(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(clipped.getDestRect(), RectF(0, 0, 5, 5));
}
