// The tree packer and the multi-texture packer: every rectangle placed,
// none overlapping another or its padding, all within their page; the tree
// splits along the smaller leftover; the multi-texture packer opens a new
// page when the first is full and copies each image into its own page.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/render/memory_texture.h"
#include "engine/res/multi_texture_packer.h"
#include "engine/res/tree_packer.h"

namespace {

using namespace engine;

ImageData sized(int w, int h) { return ImageData(w, h, w * 4, TextureFormat::R8G8B8A8, nullptr); }

// Right and bottom edges are exclusive: a rectangle ending at x = 10 and one starting at x = 10
// touch but do not overlap.
bool overlap(const Rect& a, const Rect& b) {
    return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

// Rectangles grown by the padding right and below must not meet.
void expectApartAndInside(const std::vector<Rect>& placed, int pad, int pageW, int pageH) {
    // The page limits are checked on the bare rectangles and the spacing on the grown ones, so
    // padding may hang over the page edge but may not reach into a neighbour.
    for (size_t i = 0; i < placed.size(); ++i) {
        const Rect& r = placed[i];
        EXPECT_GE(r.x, 0);
        EXPECT_GE(r.y, 0);
        EXPECT_LE(r.right(), pageW);
        EXPECT_LE(r.bottom(), pageH);
        for (size_t j = i + 1; j < placed.size(); ++j) {
            const Rect a(r.x, r.y, r.w + pad, r.h + pad);
            const Rect b(placed[j].x, placed[j].y, placed[j].w + pad, placed[j].h + pad);
            EXPECT_FALSE(overlap(a, b)) << i << " and " << j;
        }
    }
}

// Each request is the image plus 2 of padding, here 12 x 22. The second image starts at row 22 and
// ends at 42, which is the height of the used bounds.
TEST(TreePacker, SplitsAlongTheSmallerLeftoverAndPadsRightAndBelow) {
    TreePacker packer;
    packer.reset(64, 64);
    Rect dest;
    ASSERT_TRUE(packer.place(nullptr, sized(10, 20), dest));
    EXPECT_EQ(dest, Rect(0, 0, 10, 20));
    // The first cut kept the request's 12 columns (64 - 22 < 64 - 12), the
    // second the request's 22 rows of that column: the next image goes
    // below, into the rest of the column.
    ASSERT_TRUE(packer.place(nullptr, sized(10, 20), dest));
    EXPECT_EQ(dest, Rect(0, 22, 10, 20));
    EXPECT_EQ(packer.usedBounds(), Rect(0, 0, 10, 42));
    // The padded request is 52 x 12 and exactly fills the 64 - 12 = 52 columns right of the first
    // cut. The bounds then reach 12 + 50 = 62 across.
    ASSERT_TRUE(packer.place(nullptr, sized(50, 10), dest));
    EXPECT_EQ(dest, Rect(12, 0, 50, 10));
    EXPECT_FALSE(packer.place(nullptr, sized(63, 63), dest));
    EXPECT_EQ(packer.usedBounds(), Rect(0, 0, 62, 42));
}

// With padding the request would be 18 x 10 and too large for the 16 x 8 target, so an image of
// the target's own size must be accepted without it. Afterwards no room is left for even one
// pixel, and after clear there is no area to place into.
TEST(TreePacker, ImageAsLargeAsTheTargetTakesItWhole) {
    MemoryTexture target;
    target.init(16, 8, TextureFormat::R8G8B8A8);
    std::vector<uint8_t> pixels(16 * 8 * 4, 0x5A);
    TreePacker packer;
    packer.reset(16, 8);
    Rect dest;
    ASSERT_TRUE(packer.place(&target, ImageData(16, 8, 64, TextureFormat::R8G8B8A8, pixels.data()), dest));
    EXPECT_EQ(dest, Rect(0, 0, 16, 8));
    EXPECT_EQ(target.lock().getPixelPtr(15, 7)[0], 0x5A);
    EXPECT_FALSE(packer.place(&target, sized(1, 1), dest));
    packer.clear();
    EXPECT_FALSE(packer.place(nullptr, sized(1, 1), dest));
}

// The fixed seed repeats the same sizes in each run. Even if all 1000 images had the largest
// padded size, 26 x 26, they would cover 676000 of the 1048576 texels, so a failed placement means
// wasted space rather than an overfull page.
TEST(TreePacker, ThousandRectanglesApartWithinThePage) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> side(1, 24);
    TreePacker packer;
    packer.reset(1024, 1024);
    std::vector<Rect> placed;
    for (int i = 0; i < 1000; ++i) {
        Rect dest;
        ASSERT_TRUE(packer.place(nullptr, sized(side(random), side(random)), dest)) << i;
        placed.push_back(dest);
    }
    expectApartAndInside(placed, 2, 1024, 1024);
}

// Pages of 128 x 128 (or larger when an image needs it), counted.
struct Pages {
    // Pages in order of creation. The references keep them alive for the checks.
    std::vector<intrusive_ptr<Texture>> made;
    MultiTexturePacker::TextureMaker maker() {
        // The function captures this object by address, so the Pages must outlive the packer that
        // calls it. The tests declare it first for that reason.
        return [this](int w, int h) -> intrusive_ptr<Texture> {
            intrusive_ptr<MemoryTexture> page(new MemoryTexture());
            page->init(std::max(w, 128), std::max(h, 128), TextureFormat::R8G8B8A8);
            made.push_back(page);
            return page;
        };
    }
};

// An image of 62 with its padding takes 64, so a page of 128 holds two by two. The fifth has to
// open a new page, where it starts again at the origin.
TEST(MultiTexturePacker, OpensASecondPageWhenTheFirstIsFull) {
    Pages pages;
    MultiTexturePacker packer(pages.maker());
    std::vector<uint8_t> pixels(62 * 62 * 4, 0x33);
    const ImageData image(62, 62, 62 * 4, TextureFormat::R8G8B8A8, pixels.data());
    std::vector<Rect> first;
    Rect dest;
    intrusive_ptr<Texture> page;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(packer.place(image, dest, page));
        EXPECT_EQ(page, pages.made[0]);
        first.push_back(dest);
    }
    expectApartAndInside(first, 2, 128, 128);
    ASSERT_TRUE(packer.place(image, dest, page));
    ASSERT_EQ(pages.made.size(), 2u);
    EXPECT_EQ(page, pages.made[1]);
    EXPECT_EQ(dest, Rect(0, 0, 62, 62));
    // Checks the last pixel of the image, which shows that the whole copy went into the second
    // page.
    EXPECT_EQ(static_cast<MemoryTexture*>(page.get())->lock().getPixelPtr(61, 61)[0], 0x33);
}

TEST(MultiTexturePacker, ThousandRectanglesEachWithinItsPage) {
    Pages pages;
    MultiTexturePacker packer(pages.maker());
    std::mt19937 random(11);
    std::uniform_int_distribution<int> side(1, 30);
    std::vector<std::vector<Rect>> perPage;
    for (int i = 0; i < 1000; ++i) {
        Rect dest;
        intrusive_ptr<Texture> page;
        ASSERT_TRUE(packer.place(sized(side(random), side(random)), dest, page)) << i;
        size_t index = 0;
        // The search needs no end check as long as the packer hands out only pages it got from the
        // maker, since each of those is in the list.
        while (pages.made[index] != page)
            ++index;
        // Grows with the number of pages and keeps the rectangles already collected. It must come
        // before the index is used, because this placement may have opened a page.
        perPage.resize(pages.made.size());
        perPage[index].push_back(dest);
    }
    EXPECT_GT(pages.made.size(), 1u);
    for (const std::vector<Rect>& placed : perPage)
        expectApartAndInside(placed, 2, 128, 128);
}

// A maker may return null. The placement then fails, leaves the caller's rectangle alone and adds
// no free entry.
TEST(MultiTexturePacker, NoPageFromTheMakerFailsWithNothingChanged) {
    MultiTexturePacker packer([](int, int) { return intrusive_ptr<Texture>(); });
    Rect dest(1, 2, 3, 4);
    intrusive_ptr<Texture> page;
    EXPECT_FALSE(packer.place(sized(4, 4), dest, page));
    EXPECT_EQ(dest, Rect(1, 2, 3, 4));
    EXPECT_TRUE(packer.freeEntries().empty());
}

}  // namespace
