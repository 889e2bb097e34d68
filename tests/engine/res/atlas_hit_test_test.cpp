// Trimming and hit-test masks of frames packed at load time, and the
// checked views into mask bytes read from prebuilt meta descriptions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/memory_texture.h"
#include "engine/res/hit_test_bytes.h"
#include "engine/res/hit_test_mask.h"

using namespace engine;

namespace {

// Zeroed pixels have alpha 0 in the default format, so only what a test sets can rise above the
// threshold.
MemoryTexture transparent(int w, int h, TextureFormat format = TextureFormat::R8G8B8A8) {
    MemoryTexture image;
    image.init(w, h, format);
    image.fillZero();
    return image;
}

// Alpha is the fourth byte of a pixel, which holds for the four-byte default format. On a two-byte
// format this would write into the neighbouring pixel.
void setAlpha(MemoryTexture& image, int x, int y, uint8_t alpha) { image.lock().getPixelPtr(x, y)[3] = alpha; }

}  // namespace

TEST(HitTestMaskTest, SingleOpaquePixelGivesItsBoundsAndOneCell) {
    MemoryTexture image = transparent(10, 10);
    setAlpha(image, 7, 2, 255);
    // New masks are appended, and the offset records where this one starts. The five bytes already
    // present make the offset 5.
    std::vector<uint8_t> buffer(5, 0xEE);  // masks of earlier frames
    Rect bounds(0, 0, 10, 10);
    HitTestMaskPlace mask;
    buildHitTestMask(image.lock(), bounds, buffer, mask, true);
    EXPECT_EQ(bounds, Rect(7, 2, 1, 1));
    ASSERT_TRUE(mask.present);
    EXPECT_EQ(mask.offset, 5u);
    // A cell covers 4 x 4 pixels, and a part cell counts, so 10 pixels need 3 cells. The mask
    // spans the whole image, not the trimmed 1 x 1 bounds. Rows are padded to 32-bit words, hence
    // the pitch of 4 bytes.
    EXPECT_EQ(mask.w, 3);
    EXPECT_EQ(mask.h, 3);
    EXPECT_EQ(mask.pitch, 4);
    ASSERT_EQ(buffer.size(), 5u + 3 * 4);
    // Pixel (7, 2) falls in cell column 7 / 4 = 1 and row 2 / 4 = 0; bits count from the lowest.
    EXPECT_EQ(buffer[5], 0x02);  // bit 1 of row 0
    for (size_t i = 6; i < buffer.size(); ++i)
        EXPECT_EQ(buffer[i], 0) << i;
}

TEST(HitTestMaskTest, NothingAboveTheThresholdGivesOnePixelAndNoMask) {
    MemoryTexture image = transparent(9, 6);
    // Alpha must exceed 5 to count, so this pixel is as good as transparent and the bounds fall
    // back to one pixel instead of an empty rectangle.
    setAlpha(image, 3, 3, 5);  // not above 5
    std::vector<uint8_t> buffer;
    Rect bounds(0, 0, 9, 6);
    HitTestMaskPlace mask;
    buildHitTestMask(image.lock(), bounds, buffer, mask, true);
    EXPECT_EQ(bounds, Rect(0, 0, 1, 1));
    EXPECT_FALSE(mask.present);
    EXPECT_TRUE(buffer.empty());
}

TEST(HitTestMaskTest, WithoutKeepOnlyTrims) {
    MemoryTexture image = transparent(40, 8);
    setAlpha(image, 2, 1, 200);
    // Alpha 6 is the lowest value that counts. Both end pixels are included: 37 - 2 + 1 = 36 wide
    // and 6 - 1 + 1 = 6 high.
    setAlpha(image, 37, 6, 6);
    std::vector<uint8_t> buffer;
    Rect bounds;
    HitTestMaskPlace mask;
    buildHitTestMask(image.lock(), bounds, buffer, mask, false);
    EXPECT_EQ(bounds, Rect(2, 1, 36, 6));
    EXPECT_FALSE(mask.present);
    EXPECT_TRUE(buffer.empty());
}

TEST(HitTestMaskTest, CellsPastThirtyTwoUseTheNextWord) {
    MemoryTexture image = transparent(140, 4);  // 35 cells: two words a row
    setAlpha(image, 33 * 4, 0, 255);            // cell 33
    std::vector<uint8_t> buffer;
    Rect bounds;
    HitTestMaskPlace mask;
    buildHitTestMask(image.lock(), bounds, buffer, mask, true);
    ASSERT_TRUE(mask.present);
    EXPECT_EQ(mask.pitch, 8);
    HitTestData view{buffer.data(), mask.w, mask.h, mask.pitch};
    EXPECT_TRUE(view.cell(33, 0));
    // Cell 33 is bit 1 of the second word. A shift that wrapped round within the first word would
    // set cell 1 instead.
    EXPECT_FALSE(view.cell(1, 0));
    EXPECT_EQ(buffer[4], 0x02);
}

TEST(HitTestMaskTest, FormatsWithoutAlphaAreOpaqueAndGetNoMask) {
    MemoryTexture image = transparent(6, 5, TextureFormat::R5G6B5);
    std::vector<uint8_t> buffer;
    Rect bounds;
    HitTestMaskPlace mask;
    buildHitTestMask(image.lock(), bounds, buffer, mask, true);
    // The pixels are all zero, yet a format without alpha counts as opaque, so nothing is trimmed.
    EXPECT_EQ(bounds, Rect(0, 0, 6, 5));
    EXPECT_FALSE(mask.present);
    EXPECT_TRUE(buffer.empty());
}

TEST(HitTestMaskTest, FramesTooWideForAnEightBitPitchAreTrimmedWithoutMask) {
    // 8200 pixels are 2050 cells, which need 65 words or 260 bytes a row, more than the 255 an
    // 8-bit pitch can hold.
    MemoryTexture image = transparent(8200, 1);
    setAlpha(image, 8100, 0, 255);
    std::vector<uint8_t> buffer;
    Rect bounds;
    HitTestMaskPlace mask;
    buildHitTestMask(image.lock(), bounds, buffer, mask, true);
    EXPECT_EQ(bounds, Rect(8100, 0, 1, 1));
    EXPECT_FALSE(mask.present);
    EXPECT_TRUE(buffer.empty());
}

TEST(HitTestBytesTest, Base64SkipsForeignCharactersAndStopsAtTheLength) {
    // "AQID" is 01 02 03; the newline and padding are skipped.
    EXPECT_EQ(decodeHitTestBytes("AQ\nID", 5), (std::vector<uint8_t>{1, 2, 3}));
    // The result is sized from the text length, 8 * 3 / 4 = 6 bytes, and the bytes that padding
    // does not fill stay zero.
    EXPECT_EQ(decodeHitTestBytes("AQID====", 8), (std::vector<uint8_t>{1, 2, 3, 0, 0, 0}));
    // The length limits what is read: the last two characters are ignored.
    EXPECT_EQ(decodeHitTestBytes("AQIDBA", 4), (std::vector<uint8_t>{1, 2, 3}));
    // A length past the text is cut to it: no read beyond, no huge buffer.
    EXPECT_EQ(decodeHitTestBytes("AQID", 4000000000u).size(), 3u);
    EXPECT_TRUE(decodeHitTestBytes("", 0).empty());
}

TEST(HitTestBytesTest, LayoutsThatCannotDescribeAMaskAreRefused) {
    struct Case {
        const char* text;
        int pitch;
    };
    // The fields are the first byte, the row length in bits, and the width and height in cells. A
    // refused text is recognised by its pitch of 0.
    const Case cases[] = {
        {"0,32,8,8", 4},     // the meta example: pitch 32 / 8
        {"64,64,16,8", 8},
        {"0,32,8,0", 0},     // zero height would divide by zero
        {"0,32,0,8", 0},
        {"-4,32,8,8", 0},
        {"0,-32,8,8", 0},
        {"0,2048,8,8", 0},   // pitch 256 does not fit 8 bits
        {"0,8,40,8", 0},     // pitch 1 cannot hold 40 cells
        {"0,32,8,40000", 0}, // height beyond 16 bits
        {"", 0},
        {"junk", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HitTestLayout::parse(c.text).pitch, c.pitch) << c.text;
}

TEST(HitTestBytesTest, ViewsAdvanceByMaskSizeAndNeverReachPastTheBytes) {
    const std::vector<uint8_t> bytes(96, 0);
    // A mask takes 4 bytes * 8 rows = 32 bytes, so view n starts at 32 + 32 * n.
    const HitTestLayout layout = HitTestLayout::parse("32,32,8,8");
    ASSERT_TRUE(layout.usable());
    // The view points into the vector without copying, so the bytes must outlive it.
    EXPECT_EQ(hitTestView(bytes, layout, 0).data, bytes.data() + 32);
    EXPECT_EQ(hitTestView(bytes, layout, 1).data, bytes.data() + 64);
    EXPECT_TRUE(hitTestView(bytes, layout, 2).empty());                   // would end at 128
    // This index times 32 is 2^67, which wraps to 0 in 64 bits; an unchecked product would pass
    // for view 0.
    EXPECT_TRUE(hitTestView(bytes, layout, size_t(1) << 62).empty());    // no wrap-around
    EXPECT_TRUE(hitTestView(bytes, HitTestLayout::parse("97,32,8,8"), 0).empty());
    EXPECT_TRUE(hitTestView({}, layout, 0).empty());
    const HitTestData view = hitTestView(bytes, layout, 0);
    EXPECT_EQ(view.w, 8);
    EXPECT_EQ(view.h, 8);
    EXPECT_EQ(view.pitch, 4);
}

TEST(HitTestBytesTest, CellReadsOutsideTheMaskAreClear) {
    const std::vector<uint8_t> bytes{0xFF, 0xFF, 0xFF, 0xFF};
    // The mask is 8 cells wide although its 4-byte row has 32 set bits. Cell 8 must therefore be
    // refused by the width, not by the bit.
    const HitTestData view{bytes.data(), 8, 1, 4};
    EXPECT_TRUE(view.cell(7, 0));
    for (auto [x, y] : {std::pair{8, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}})
        EXPECT_FALSE(view.cell(x, y)) << x << "," << y;
    // A default view has no bytes behind it, and reading it is still allowed.
    EXPECT_FALSE(HitTestData().cell(0, 0));
}
