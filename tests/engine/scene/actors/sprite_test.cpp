// Sprite frames, sizes, flips and hit tests, without drawing.
#include "engine/scene/actors/sprite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "actors_test_support.h"
#include "engine/render/native_texture.h"

namespace {

using actors_test::CountingAtlas;
using actors_test::makeAnim;
using actors_test::makeMask;
using engine::AnimationFrame;
using engine::intrusive_ptr;
using engine::RectF;
using engine::spSprite;
using engine::Sprite;
using engine::Vector2;

// Even with no texture or animation, the source rectangle starts as the whole picture (0, 0, 1, 1)
// while the size is 0 by 0.
TEST(SpriteFrames, ANewSpriteIsEmpty) {
    spSprite sprite(new Sprite());
    EXPECT_EQ(sprite->getSize(), Vector2(0, 0));
    EXPECT_FALSE(sprite->getAnimFrame().getBaseTexture());
    EXPECT_EQ(sprite->getResAnim(), nullptr);
    EXPECT_EQ(sprite->getAnimFrame().getSrcRect(), RectF(0, 0, 1, 1));
}

// The animation has 3 columns and 2 rows of 12 x 7 cells, so column 2, row 1 is its last cell.
// Changing the row alone must keep the column.
TEST(SpriteFrames, TheShownCellSetsTheSize) {
    intrusive_ptr<CountingAtlas> atlas(new CountingAtlas());
    auto anim = makeAnim(atlas.get(), 3, 2, 12, 7);
    auto noFrames = makeAnim(atlas.get(), 0, 0);
    spSprite sprite(new Sprite());
    sprite->setResAnim(anim.get(), 2, 1);
    EXPECT_EQ(sprite->getSize(), Vector2(12, 7));
    EXPECT_EQ(sprite->getColumn(), 2);
    EXPECT_EQ(sprite->getRow(), 1);
    EXPECT_EQ(sprite->getResAnim(), anim.get());

    sprite->setRow(0);
    EXPECT_EQ(sprite->getColumn(), 2);
    EXPECT_EQ(sprite->getRow(), 0);

    // No frames: the size stays; no animation: 0 by 0.
    sprite->setSize(40, 30);
    // 40 x 30 matches no cell of the first animation, so finding it afterwards proves the size was
    // left alone and not recomputed.
    sprite->setResAnim(noFrames.get());
    EXPECT_EQ(sprite->getSize(), Vector2(40, 30));
    sprite->setResAnim(nullptr);
    EXPECT_EQ(sprite->getSize(), Vector2(0, 0));
}

TEST(SpriteFrames, FlipsMirrorTheSourceOnceAndFollowLaterFrames) {
    AnimationFrame frame;
    frame.init(nullptr, engine::Diffuse(), RectF(0.25f, 0.5f, 0.5f, 0.25f), RectF(0, 0, 8, 8), Vector2(8, 8));
    spSprite sprite(new Sprite());
    // The flip is a state and not a toggle: the second call must not mirror back. It is also set
    // before the frame, so setAnimFrame has to apply it to a frame that arrives later.
    sprite->setFlippedX(true);
    sprite->setFlippedX(true);
    sprite->setAnimFrame(frame);
    // A mirrored axis starts at its far edge and runs backwards: x = 0.25 + 0.5 = 0.75 with width
    // -0.5.
    EXPECT_EQ(sprite->getAnimFrame().getSrcRect(), RectF(0.75f, 0.5f, -0.5f, 0.25f));

    // X is already flipped and must not be mirrored again; only y changes, to 0.5 + 0.25 = 0.75
    // with height -0.25.
    sprite->setFlipped(true, true);
    EXPECT_EQ(sprite->getAnimFrame().getSrcRect(), RectF(0.75f, 0.75f, -0.5f, -0.25f));
    sprite->setFlipped(false, false);
    EXPECT_EQ(sprite->getAnimFrame().getSrcRect(), RectF(0.25f, 0.5f, 0.5f, 0.25f));
    EXPECT_FALSE(sprite->isFlippedX());
    EXPECT_FALSE(sprite->isFlippedY());
}

// A frame with a texture: its destination rectangle placed by the anchor.
TEST(SpriteBounds, TheFramesRectangleMovedByTheAnchor) {
    engine::spNativeTexture texture(new engine::NativeTextureNull());
    AnimationFrame frame;
    // The destination rectangle (2, 3, 16, 12) is smaller than the 20 x 20 frame, so the bounds
    // show which of the two they come from. The anchor is left at its default, which adds no
    // offset here.
    frame.init(nullptr, engine::Diffuse(texture), RectF(0, 0, 1, 1), RectF(2, 3, 16, 12), Vector2(20, 20));
    spSprite sprite(new Sprite());
    sprite->setAnimFrame(frame);
    EXPECT_EQ(sprite->getLocalBounds(), RectF(2, 3, 16, 12));
    RectF own;
    EXPECT_TRUE(sprite->getOwnBounds(own));
    EXPECT_EQ(own, RectF(2, 3, 16, 12));
}

class SpriteHitTest : public ::testing::Test {
protected:
    // Shows a frame of 16 x 8 without a texture, so only the mask and the rectangle can decide a
    // hit.
    void show(const engine::HitTestData& mask) {
        AnimationFrame frame;
        frame.init(nullptr, engine::Diffuse(), RectF(0, 0, 1, 1), RectF(0, 0, 16, 8), Vector2(16, 8));
        frame.setHitTestData(mask);
        sprite->setAnimFrame(frame);
    }

    spSprite sprite{new Sprite()};
    // Storage handed to makeMask. It is a member so that it outlives the show() call and is still
    // there when isOn reads the mask.
    std::vector<uint8_t> bytes;
};

// Cells of 4 x 4 pixels: the 16 x 8 sprite has 4 x 2 cells.
TEST_F(SpriteHitTest, OpaqueCellsHitAndTransparentOnesMiss) {
    show(makeMask({"#..#", ".##."}, bytes));
    struct Case {
        float x, y;
        bool hit;
    };
    // A point is divided by the cell size: (13, 3) falls in column 3, row 0, which is '#', and
    // (15.9, 7.9) in column 3, row 1, which is '.'. The right edge is exclusive, so x = 16 already
    // misses.
    const Case cases[] = {
        {1, 1, true}, {5, 1, false}, {13, 3, true}, {1, 5, false}, {6, 6, true}, {15.9f, 7.9f, false},
        {-1, 1, false},  // outside the rectangle
        {16, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sprite->isOn(Vector2(c.x, c.y)), c.hit) << c.x << "," << c.y;
}

TEST_F(SpriteHitTest, AnExtendedClickAreaUsesTheRectangle) {
    show(makeMask({"....", "...."}, bytes));
    EXPECT_FALSE(sprite->isOn(Vector2(5, 5)));
    // The mask has no opaque cell, so these hits can come only from the rectangle. Grown by 3 it
    // also takes in x = -2, which lies outside the sprite itself.
    sprite->setExtendedClickArea(3);
    EXPECT_TRUE(sprite->isOn(Vector2(5, 5)));
    EXPECT_TRUE(sprite->isOn(Vector2(-2, 5)));
}

// A mask smaller than the sprite: cells beyond its width or height miss.
TEST_F(SpriteHitTest, CellsOutsideTheMaskMiss) {
    // The mask covers 2 x 1 cells, that is pixels 0..8 by 0..4. (9, 1) falls in column 2 and (1,
    // 5) in row 1, both beyond it.
    show(makeMask({"##"}, bytes));
    EXPECT_TRUE(sprite->isOn(Vector2(5, 1)));
    EXPECT_FALSE(sprite->isOn(Vector2(9, 1)));
    EXPECT_FALSE(sprite->isOn(Vector2(1, 5)));
}

// A row pitch too small for the width would read the next row's bits (or
// past the data): such a mask is not used and the rectangle decides.
TEST_F(SpriteHitTest, AMaskWhosePitchCannotHoldItsWidthIsIgnored) {
    // Every cell is transparent, so a hit can only mean that the mask was left out.
    engine::HitTestData mask = makeMask({"................................................", "."}, bytes, 4);
    ASSERT_FALSE(mask.pitchFits());
    show(mask);
    EXPECT_TRUE(sprite->isOn(Vector2(5, 5)));
}

TEST_F(SpriteHitTest, PointsThatNoIntegerHoldsMiss) {
    // The mask is opaque everywhere, so only the coordinate can cause the miss. Converting NaN to
    // an integer is undefined in C++, so it has to be turned away before a cell index is computed.
    show(makeMask({"####", "####"}, bytes));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(sprite->isOn(Vector2(nan, 1)));
    EXPECT_FALSE(sprite->isOn(Vector2(1, nan)));
}

}  // namespace
