// The guillotine packer: the worked example as a golden, padding rules,
// the order of free rectangles, and failures that change nothing.
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "engine/render/memory_texture.h"
#include "engine/res/atlas_packer.h"

using engine::AtlasPacker;
using engine::ImageData;
using engine::MemoryTexture;
using engine::Rect;
using engine::TextureFormat;

namespace {

// A view of that size without pixels: enough for placing without a target.
ImageData sized(int w, int h) { return ImageData(w, h, w * 4, TextureFormat::R8G8B8A8, nullptr); }

// Copies the free rectangles in the packer's own order, so that comparisons check the order in
// which they are tried as well as their sizes.
std::vector<Rect> freeList(const AtlasPacker& packer) {
    return std::vector<Rect>(packer.freeRects().begin(), packer.freeRects().end());
}

}  // namespace

// With an offset of 2 on each side the 10 x 10 image takes a 14 x 14 cell. That leaves 64 - 14 =
// 50 columns to the right, only as high as the cell, and 50 full-width rows below. The rectangle
// with the smaller short side (14 against 50) comes first, so the second image lands at 14 + 2 =
// 16.
TEST(AtlasPackerTest, WorkedExampleSplitsAndOrdersFreeRectangles) {
    AtlasPacker packer;
    packer.reset(64, 64, 3);
    Rect dest;
    ASSERT_TRUE(packer.place(nullptr, sized(10, 10), dest, 2, 2));
    EXPECT_EQ(dest, Rect(2, 2, 10, 10));
    EXPECT_EQ(freeList(packer), (std::vector<Rect>{Rect(14, 0, 50, 14), Rect(0, 14, 64, 50)}));

    ASSERT_TRUE(packer.place(nullptr, sized(10, 10), dest, 2, 2));
    EXPECT_EQ(dest, Rect(16, 2, 10, 10));
    // The bounds cover the images without their outer padding: from 2 to 16 + 10 = 26 across,
    // which is 24 wide.
    EXPECT_EQ(packer.usedBounds(), Rect(2, 2, 24, 10));
}

// With padding the image would need 2 + 32 + 2 = 36 columns of 32 and never fit, so x is 0. The
// vertical padding is kept, so y is 2.
TEST(AtlasPackerTest, ImageAsWideAsTheTargetGetsNoHorizontalPadding) {
    MemoryTexture target;
    target.init(32, 64, TextureFormat::R8G8B8A8);
    AtlasPacker packer;
    packer.reset(32, 64, 3);
    std::vector<uint8_t> pixels(32 * 8 * 4, 0xAB);
    const ImageData image(32, 8, 32 * 4, TextureFormat::R8G8B8A8, pixels.data());
    Rect dest;
    ASSERT_TRUE(packer.place(&target, image, dest, 2, 2));
    EXPECT_EQ(dest, Rect(0, 2, 32, 8));
    // The pixels were copied in at the destination.
    EXPECT_EQ(target.lock().getPixelPtr(0, 2)[0], 0xAB);
    // The padding row above the image is not written to.
    EXPECT_EQ(target.lock().getPixelPtr(0, 1)[0], 0);
}

// A leftover must be wider than the skip size of 3 to be kept: 14 - 10 = 4 stays, 13 - 10 = 3 is
// dropped. Nothing is left below, as the image is as high as the atlas.
TEST(AtlasPackerTest, SkipSizeDropsThinLeftovers) {
    struct Case {
        int atlasW;
        size_t expectedFree;
    };
    // 10 x 100 image with no padding: the right strip is (atlasW - 10) x 100.
    for (const Case& c : {Case{14, 1u}, Case{13, 0u}}) {
        AtlasPacker packer;
        packer.reset(c.atlasW, 100, 3);
        Rect dest;
        ASSERT_TRUE(packer.place(nullptr, sized(10, 100), dest, 0, 0));
        EXPECT_EQ(packer.freeRects().size(), c.expectedFree) << "atlas width " << c.atlasW;
    }
}

TEST(AtlasPackerTest, AmongEqualSmallerSidesTheNewestIsTriedFirst) {
    AtlasPacker packer;
    packer.reset(100, 100, 3);
    Rect dest;
    // Leaves below (0, 80, 100, 20), inserted first, and right (80, 0, 20, 80):
    // both have a smaller side of 20.
    ASSERT_TRUE(packer.place(nullptr, sized(80, 80), dest, 0, 0));
    EXPECT_EQ(freeList(packer), (std::vector<Rect>{Rect(80, 0, 20, 80), Rect(0, 80, 100, 20)}));
    ASSERT_TRUE(packer.place(nullptr, sized(10, 10), dest, 0, 0));
    EXPECT_EQ(dest, Rect(80, 0, 10, 10));
}

// The first image leaves strips only 4 wide or high, so a second 12 x 12 finds no room. The other
// two images exceed the page in one direction each.
TEST(AtlasPackerTest, FailedPlacementChangesNothing) {
    AtlasPacker packer;
    packer.reset(16, 16, 3);
    Rect dest(7, 7, 7, 7);
    ASSERT_TRUE(packer.place(nullptr, sized(12, 12), dest, 0, 0));
    const Rect bounds = packer.usedBounds();
    const auto before = freeList(packer);
    for (const ImageData& image : {sized(12, 12), sized(17, 1), sized(1, 17)}) {
        Rect untouched(1, 2, 3, 4);
        EXPECT_FALSE(packer.place(nullptr, image, untouched, 0, 0));
        EXPECT_EQ(untouched, Rect(1, 2, 3, 4));
        EXPECT_EQ(packer.usedBounds(), bounds);
        EXPECT_EQ(freeList(packer), before);
    }
}

TEST(AtlasPackerTest, ZeroOffsetPacksEdgeToEdge) {
    AtlasPacker packer;
    packer.reset(64, 64, 3);
    Rect first, second;
    ASSERT_TRUE(packer.place(nullptr, sized(8, 8), first, 0, 0));
    ASSERT_TRUE(packer.place(nullptr, sized(8, 8), second, 0, 0));
    EXPECT_EQ(first, Rect(0, 0, 8, 8));
    // The sum is 8 for both (8, 0) and (0, 8), so the test does not depend on which free rectangle
    // is tried first.
    EXPECT_EQ(second.x + second.y, 8);  // right beside or right below, touching
}

TEST(AtlasPackerTest, ResetForgetsBoundsAndFreeRectangles) {
    AtlasPacker packer;
    packer.reset(32, 32, 3);
    Rect dest;
    ASSERT_TRUE(packer.place(nullptr, sized(5, 5), dest, 0, 0));
    packer.reset(20, 10, 4);
    EXPECT_EQ(packer.usedBounds(), Rect());
    EXPECT_EQ(freeList(packer), (std::vector<Rect>{Rect(0, 0, 20, 10)}));
    EXPECT_EQ(packer.getSkipSize(), 4);
    // Unlike reset, clear leaves no free rectangle at all, so even a 1 x 1 image is refused until
    // the next reset.
    packer.clear();
    EXPECT_TRUE(packer.freeRects().empty());
    EXPECT_FALSE(packer.place(nullptr, sized(1, 1), dest, 0, 0));
}
