// Animation resources: cutting a texture into a grid, frame lookups with
// the shared empty frame, resizing the frame list, and loading the atlas.
#include <gtest/gtest.h>

#include "engine/res/load_context.h"
#include "engine/res/res_anim.h"
#include "res_test_support.h"

using namespace engine;

namespace {

// Counts the loads and unloads that reach it.
class CountingResource : public Resource {
public:
    int loads = 0;
    int unloads = 0;
    void onLoad(LoadResourcesContext*) override { ++loads; }
    void onUnload() override { ++unloads; }
};

}  // namespace

TEST(ResAnimTest, NewAnimationHasOneColumnAndOnlyTheEmptyFrame) {
    ResAnim anim;
    EXPECT_EQ(anim.getColumns(), 1);
    EXPECT_EQ(anim.getScaleFactor(), Vector2(1, 1));
    EXPECT_EQ(anim.getFramesCount(), 0);
    // Comparing addresses proves that a failed lookup hands out the one shared object instead of a
    // fresh default frame.
    EXPECT_EQ(&anim.getFrame(0), &ResAnim::emptyFrame());
    EXPECT_EQ(anim.getW(), 0);
}

TEST(ResAnimTest, GridCutsRowMajorFramesWithScaledSizes) {
    spNativeTexture texture(new restest::SizedTexture(96, 32));
    ResAnim anim;
    // Each frame is 96 / 3 = 32 pixels wide, and its source starts at its column divided by 3.
    anim.initGrid(texture, 96, 32, 3, 1, Vector2(1, 1));
    ASSERT_EQ(anim.getFramesCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const AnimationFrame& frame = anim.getFrame(i);
        EXPECT_FLOAT_EQ(frame.getSrcRect().getX(), i / 3.0f);
        EXPECT_FLOAT_EQ(frame.getSrcRect().getWidth(), 1 / 3.0f);
        EXPECT_EQ(frame.getSize(), Vector2(32, 32));
        EXPECT_EQ(frame.getColumn(), i);
        // Each frame points back at its animation, which is how a later clip finds the scale
        // factor.
        EXPECT_EQ(frame.getResAnim(), &anim);
        EXPECT_EQ(frame.getBaseTexture(), texture);
    }
    // Cutting again replaces the earlier grid. The scale of 0.5 turns a 32-texel cell into a
    // 16-pixel frame, in the destination as well as in the size.
    anim.initGrid(texture, 96, 32, 3, 1, Vector2(0.5f, 0.5f));
    EXPECT_EQ(anim.getFrame(2).getDestRect(), RectF(0, 0, 16, 16));
    EXPECT_EQ(anim.getSize(), Vector2(16, 16));
    EXPECT_EQ(anim.getScaleFactor(), Vector2(0.5f, 0.5f));
}

TEST(ResAnimTest, GridWithoutColumnsOrRowsHasNoFrames) {
    spNativeTexture texture(new restest::SizedTexture(8, 8));
    ResAnim anim;
    anim.initGrid(texture, 8, 8, 2, 2, Vector2(1, 1));
    ASSERT_EQ(anim.getFramesCount(), 4);
    // Zero rows discard the four earlier frames, but the column count of 2 is still stored, so
    // columns alone do not tell whether there are frames.
    anim.initGrid(texture, 8, 8, 2, 0, Vector2(1, 1));
    EXPECT_EQ(anim.getFramesCount(), 0);
    EXPECT_EQ(anim.getColumns(), 2);
    // A null texture leaves the frames as they are.
    anim.initGrid(texture, 8, 8, 1, 1, Vector2(1, 1));
    // The scale factor is taken over even though the null texture stops the cutting, so the old
    // frame now sits beside a new scale.
    anim.initGrid(nullptr, 8, 8, 4, 4, Vector2(2, 2));
    EXPECT_EQ(anim.getFramesCount(), 1);
    EXPECT_EQ(anim.getScaleFactor(), Vector2(2, 2));
}

TEST(ResAnimTest, ColumnAndRowAddressTheGrid) {
    spNativeTexture texture(new restest::SizedTexture(30, 20));
    ResAnim anim;
    anim.initGrid(texture, 30, 20, 3, 2, Vector2(1, 1));
    // The index is row times columns plus column, here 1 * 3 + 1 = 4. The column comes first in
    // the argument list.
    EXPECT_EQ(&anim.getFrame(1, 1), &anim.getFrame(4));
    EXPECT_EQ(anim.getFrame(1, 1).getRow(), 1);
    EXPECT_EQ(anim.getRows(), 2);
    // Out of range: the shared empty frame; setFrame does nothing.
    EXPECT_EQ(&anim.getFrame(-1), &ResAnim::emptyFrame());
    // The grid holds 3 * 2 = 6 frames, so 6 is the first index past the end.
    EXPECT_EQ(&anim.getFrame(6), &ResAnim::emptyFrame());
    AnimationFrame other;
    other.setSize(7, 7);
    // Writes outside the range are dropped. If they went through the lookup instead, they would
    // change the shared empty frame for all animations, which the size check below would show.
    anim.setFrame(7, other);
    anim.setFrame(-1, other);
    EXPECT_EQ(ResAnim::emptyFrame().getSize(), Vector2(0, 0));
    // Column 2 of row 1 is index 1 * 3 + 2 = 5.
    anim.setFrame(2, 1, other);
    EXPECT_EQ(anim.getFrame(5).getSize(), Vector2(7, 7));
}

TEST(ResAnimTest, SettingTheFrameCountKeepsFramesAndDropsTheColumns) {
    spNativeTexture texture(new restest::SizedTexture(30, 20));
    ResAnim anim;
    anim.initGrid(texture, 30, 20, 3, 2, Vector2(1, 1));
    // Growing from 6 to 10 keeps frames 0 to 5 and appends default frames without a texture. The
    // column count drops to 0 because the list no longer describes a grid.
    anim.setFramesCount(10);
    EXPECT_EQ(anim.getFramesCount(), 10);
    EXPECT_EQ(anim.getColumns(), 0);
    EXPECT_EQ(anim.getFrame(5).getBaseTexture(), texture);
    EXPECT_FALSE(anim.getFrame(9).getBaseTexture());
    // With no columns a cell lookup addresses the frame whose index is the column.
    EXPECT_EQ(&anim.getFrame(4, 3), &anim.getFrame(4));
    // A negative count acts as zero and empties the list.
    anim.setFramesCount(-3);
    EXPECT_EQ(anim.getFramesCount(), 0);
}

TEST(ResAnimTest, FramesTakenOverAreSwappedAndPointedAtTheAnimation) {
    ResAnim anim;
    ResAnim::Frames frames(2);
    // The vector is swapped, not copied: the caller is left with the animation's previous frames,
    // which are none on this first call.
    anim.initFrames(frames, 2, Vector2(2, 2), Vector2(0.5f, 0.5f));
    EXPECT_TRUE(frames.empty());
    EXPECT_EQ(anim.getFrame(1).getResAnim(), &anim);
    EXPECT_EQ(anim.getTexelScale(), Vector2(0.5f, 0.5f));
    ResAnim::Frames back;
    // The second takeover hands back the two frames passed in above, so the caller's vector is an
    // output as much as an input.
    anim.initFrames(back, 1, Vector2(1, 1), Vector2(1, 1));
    EXPECT_EQ(back.size(), 2u);
}

TEST(ResAnimTest, LoadingLoadsTheAtlasOnceWithoutCounting) {
    CountingResource atlas;
    ResAnim anim(&atlas);
    anim.load(LoadResourcesContext::singleThreadContext());
    // Neither side counts its loads here, so repeating the load must not reach the atlas's onLoad
    // a second time.
    anim.load(LoadResourcesContext::singleThreadContext());
    EXPECT_EQ(atlas.loads, 1);
    // An uncounted atlas is shared by every animation made from it: an
    // animation's unload must not free it under the others.
    anim.unload();
    EXPECT_EQ(atlas.unloads, 0);

    // An animation without an atlas can be loaded and unloaded freely, and its counter ends at
    // zero.
    ResAnim orphan(nullptr);
    orphan.load(LoadResourcesContext::singleThreadContext());
    orphan.unload();
    EXPECT_EQ(orphan.getLoadCounter(), 0);
}

TEST(ResAnimTest, CountedAtlasStaysLoadedUntilItsLastAnimationUnloads) {
    CountingResource atlas;
    // Counting is switched on for the atlas and both animations before the first load, so that
    // each load has an unload to balance it.
    atlas.setUseLoadCounter(true);
    ResAnim first(&atlas), second(&atlas);
    first.setUseLoadCounter(true);
    second.setUseLoadCounter(true);
    first.load(LoadResourcesContext::singleThreadContext());
    second.load(LoadResourcesContext::singleThreadContext());
    // Two loads brought the atlas to 2. This unload takes it to 1, and the one of the second
    // animation to 0, which is when onUnload runs.
    first.unload();
    EXPECT_EQ(atlas.unloads, 0);
    EXPECT_EQ(atlas.getLoadCounter(), 1);
    second.unload();
    EXPECT_EQ(atlas.unloads, 1);
    EXPECT_EQ(atlas.getLoadCounter(), 0);
    EXPECT_EQ(atlas.loads, 1);
}

TEST(ResAnimTest, CutFromAnImageFileOnARealTexture) {
    std::string error;
    ASSERT_TRUE(restest::useEngineGl(&error)) << error;
    restest::DataMount mount;
    ResAnim anim;
    anim.initFile("cells.png", 3, 1);
    ASSERT_EQ(anim.getFramesCount(), 3);
    // This is a reference into the animation's frame, so the animation must keep its frames while
    // the texture is used.
    const spNativeTexture& texture = anim.getFrame(0).getBaseTexture();
    ASSERT_TRUE(texture);
    EXPECT_NE(texture->getHandle(), 0u);
    EXPECT_EQ(texture->getWidth(), 96);
    const std::vector<uint8_t> pixels = restest::texturePixels(*texture);
    ASSERT_EQ(pixels.size(), 96u * 32 * 4);
    // Pixels are four bytes each, row by row, and the added 1 selects green. Cells are 32 columns
    // wide, so column 40 falls in the second.
    EXPECT_EQ(pixels[(0 * 96 + 40) * 4 + 1], 255);  // column 40 lies in the green cell

    // A missing file makes the 16 x 16 transparent image, reported.
    restest::StdoutCapture log;
    ResAnim missing;
    missing.initFile("no-such.png", 2, 2);
    EXPECT_NE(log.text().find("can't read file: no-such.png to buffer"), std::string::npos) << log.text();
    ASSERT_EQ(missing.getFramesCount(), 4);
    EXPECT_EQ(missing.getFrame(3).getSize(), Vector2(8, 8));
}
