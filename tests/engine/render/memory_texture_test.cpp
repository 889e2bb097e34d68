/*
 * Tests MemoryTexture, which keeps its pixels in a byte vector and hands out ImageData views into
 * it. The tests fill a texture through lock or from small arrays, run one operation, and compare
 * the raw buffer byte by byte, so layout and padding count as well as colors. Many start from
 * numberedRgba, whose blue byte tells which pixel a view or a conversion really reached.
 */
#include "engine/render/memory_texture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "image_test_support.h"

namespace {

using namespace engine;
using imagetest::Bytes;
using imagetest::viewBytes;

// A texture whose pixel (x, y) of an RGBA image holds the bytes x, y, 10*x + y, 255.
intrusive_ptr<MemoryTexture> numberedRgba(int width, int height) {
    intrusive_ptr<MemoryTexture> texture(new MemoryTexture());
    texture->init(width, height, TextureFormat::R8G8B8A8);
    ImageData view = texture->lock();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Blue reads as the two digits x and y, so pixel (2, 1) holds 21. This is unique while
            // y stays below 10 and the sum fits a byte.
            uint8_t* p = view.getPixelPtr(x, y);
            p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = uint8_t(10 * x + y), p[3] = 255;
        }
    return texture;
}

TEST(MemoryTexture, StartsEmptyWithItsOwnId) {
    intrusive_ptr<MemoryTexture> first(new MemoryTexture());
    intrusive_ptr<MemoryTexture> second(new MemoryTexture());
    EXPECT_NE(first->getObjectID(), 0);
    EXPECT_NE(first->getObjectID(), second->getObjectID());
    EXPECT_EQ(first->getWidth(), 0);
    EXPECT_EQ(first->getHeight(), 0);
    EXPECT_EQ(first->getFormat(), TextureFormat::undefined);
    EXPECT_EQ(first->getDataOffset(), 0u);
    EXPECT_TRUE(first->getBuffer().empty());
    EXPECT_EQ(first->lock().data, nullptr);
}

TEST(MemoryTexture, InitDescribesATightImage) {
    struct Case {
        TextureFormat format;
        int width, height;
        size_t bufferSize;
        int pitch;
    };
    // The pitch is width times bytes per pixel and the buffer is pitch times height: 3 RGBA pixels
    // take 12 bytes, and two rows 24. ETC1 and undefined get no buffer and a pitch of 0, yet init
    // still succeeds and keeps their size and format.
    const Case cases[] = {
        {TextureFormat::R8G8B8A8, 3, 2, 24, 12}, {TextureFormat::R8G8B8, 5, 1, 15, 15},
        {TextureFormat::R5G6B5, 3, 3, 18, 6},    {TextureFormat::A8, 7, 2, 14, 7},
        {TextureFormat::ETC1, 8, 8, 0, 0},       {TextureFormat::undefined, 4, 4, 0, 0},
        {TextureFormat::R8G8B8A8, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        MemoryTexture texture;
        EXPECT_TRUE(texture.init(c.width, c.height, c.format));
        EXPECT_EQ(texture.getBuffer().size(), c.bufferSize);
        const ImageData& image = texture.getImage();
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_EQ(image.pitch, c.pitch);
        EXPECT_EQ(image.format, c.format);
        EXPECT_EQ(image.bytesPerPixel, getBytesPerPixel(c.format));
        // Compared with the vector's own pointer and not with null, because data() of an empty
        // vector may be either.
        EXPECT_EQ(image.data, texture.getBuffer().data());
    }
}

TEST(MemoryTexture, InitKeepsLeadingBytesAndZeroesNewOnes) {
    MemoryTexture texture;
    texture.init(2, 1, TextureFormat::R8G8B8A8);
    uint8_t* p = texture.lock().data;
    for (int i = 0; i < 8; ++i)
        p[i] = uint8_t(i + 1);
    texture.init(1, 1, TextureFormat::R8G8B8A8);
    EXPECT_EQ(texture.getBuffer(), (Bytes{1, 2, 3, 4}));
    // Growing again must give zeros after the fourth byte, not the 5 to 8 that stood there before
    // the image shrank.
    texture.init(3, 1, TextureFormat::R8G8B8A8);
    EXPECT_EQ(texture.getBuffer(), (Bytes{1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(MemoryTexture, InitRefusesSizesWithoutAnImage) {
    imagetest::LogCapture log;
    // The last width needs 0x40000000 * 4 = 2^32 bytes a row, more than an int pitch can hold.
    for (auto size : {std::pair{-1, 4}, std::pair{4, -1}, std::pair{0x40000000, 1}}) {
        MemoryTexture texture;
        // Starts from a valid image, to show that a refused init also drops the old one instead of
        // leaving it in place.
        texture.init(2, 2, TextureFormat::R8G8B8A8);
        EXPECT_FALSE(texture.init(size.first, size.second, TextureFormat::R8G8B8A8));
        EXPECT_EQ(texture.getWidth(), 0);
        EXPECT_EQ(texture.getHeight(), 0);
        EXPECT_TRUE(texture.getBuffer().empty());
        EXPECT_EQ(texture.lock().data, nullptr);
    }
    EXPECT_TRUE(log.contains("error: MemoryTexture. can't make an image of -1 x 4 pixels"));
}

TEST(MemoryTexture, LockGivesTheRectangleInsideTheImage) {
    auto texture = numberedRgba(4, 3);
    const Rect rect(1, 1, 2, 2);
    const ImageData view = texture->lock(Texture::kLockRead, &rect);
    EXPECT_EQ(view.width, 2);
    EXPECT_EQ(view.height, 2);
    // The view keeps the pitch of the whole image, 4 pixels * 4 bytes, because its rows still lie
    // in the texture's buffer.
    EXPECT_EQ(view.pitch, 16);
    EXPECT_EQ(view.format, TextureFormat::R8G8B8A8);
    // View pixel (0, 0) is image pixel (1, 1), hence 11; view pixel (1, 1) is image pixel (2, 2),
    // hence 22.
    EXPECT_EQ(view.getPixelPtr(0, 0)[2], 11);
    EXPECT_EQ(view.getPixelPtr(1, 1)[2], 22);
    const ImageData whole = texture->lock();
    EXPECT_EQ(whole.data, texture->getBuffer().data());
    EXPECT_EQ(whole.width, 4);
    EXPECT_EQ(whole.height, 3);
}

TEST(MemoryTexture, LockClipsRectanglesToTheImage) {
    auto texture = numberedRgba(4, 3);
    struct Case {
        Rect asked;
        int x, y, width, height;  // the part inside; width 0 for none
    };
    // In the 4 x 3 image, the first rectangle is cut to 4 - 2 = 2 columns and 3 - 1 = 2 rows. The
    // second ends at x = 2 and y = 2, so 2 x 2 pixels remain from the origin. The next ones only
    // touch an edge or have no width. In the last, x + width exceeds the int range, so a wrapped
    // sum must not pass as a position inside.
    const Case cases[] = {
        {Rect(2, 1, 5, 5), 2, 1, 2, 2},
        {Rect(-1, -2, 3, 4), 0, 0, 2, 2},
        {Rect(4, 0, 1, 1), 0, 0, 0, 0},
        {Rect(0, 3, 4, 1), 0, 0, 0, 0},
        {Rect(-5, 0, 5, 3), 0, 0, 0, 0},
        {Rect(1, 1, 0, 1), 0, 0, 0, 0},
        {Rect(0x7FFFFFF0, 0, 0x7FFFFFF0, 1), 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const ImageData view = texture->lock(Texture::kLockRead, &c.asked);
        if (c.width == 0) {
            EXPECT_EQ(view.data, nullptr) << c.asked.x << "," << c.asked.y;
            continue;
        }
        EXPECT_EQ(view.width, c.width);
        EXPECT_EQ(view.height, c.height);
        // Equal addresses prove that the view points into the texture and isn't a copy.
        EXPECT_EQ(view.data, texture->lock().getPixelPtr(c.x, c.y));
    }
}

TEST(MemoryTexture, UpdateRegionConvertsIntoThePlace) {
    MemoryTexture texture;
    texture.init(3, 2, TextureFormat::L8);
    uint8_t source[8] = {10, 20, 30, 40, 50, 60, 70, 80};  // 2 x 1 RGBA
    texture.updateRegion(1, 1, ImageData(2, 1, 8, TextureFormat::R8G8B8A8, source));
    // The target starts at byte 1 * 3 + 1 = 4. Each gray value, 20 and 60, is both the green and
    // the mean of its pixel's red, green and blue; alpha has no part in it.
    EXPECT_EQ(texture.getBuffer(), (Bytes{0, 0, 0, 0, 20, 60}));
}

TEST(MemoryTexture, UpdateRegionLeavesOutWhatFallsOutside) {
    struct Case {
        int x, y;
        Bytes expected;
    };
    // A 3 x 3 source numbered 1..9 into a 3 x 3 texture of zeros.
    const Case cases[] = {
        {1, 1, {0, 0, 0, 0, 1, 2, 0, 4, 5}},
        {-1, -2, {8, 9, 0, 0, 0, 0, 0, 0, 0}},
        {2, -1, {0, 0, 4, 0, 0, 7, 0, 0, 0}},
        {3, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {0, -3, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    uint8_t source[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (const auto& c : cases) {
        MemoryTexture texture;
        texture.init(3, 3, TextureFormat::A8);
        texture.updateRegion(c.x, c.y, ImageData(3, 3, 3, TextureFormat::A8, source));
        EXPECT_EQ(texture.getBuffer(), c.expected) << c.x << "," << c.y;
    }
}

TEST(MemoryTexture, InitFromImageCopiesAView) {
    // A bottom-up view of two rows.
    uint8_t stored[6] = {4, 5, 6, 1, 2, 3};
    MemoryTexture texture;
    // The view's first row is at stored + 3, and the pitch of -3 leads back to the second. The
    // copy comes out top-down.
    texture.initFromImage(ImageData(1, 2, -3, TextureFormat::R8G8B8, stored + 3));
    EXPECT_EQ(texture.getFormat(), TextureFormat::R8G8B8);
    EXPECT_EQ(texture.getBuffer(), (Bytes{1, 2, 3, 4, 5, 6}));
}

TEST(MemoryTexture, ConvertMakesTheDestinationInTheFormat) {
    auto source = numberedRgba(2, 2);
    MemoryTexture destination;
    source->convert(destination, TextureFormat::B8G8R8A8);
    EXPECT_EQ(destination.getFormat(), TextureFormat::B8G8R8A8);
    EXPECT_EQ(destination.getWidth(), 2);
    // Pixel (1, 0) is red 1, green 0, blue 10, so it is stored as 10, 0, 1, 255.
    EXPECT_EQ(destination.getBuffer(), (Bytes{0, 0, 0, 255, 10, 0, 1, 255, 1, 1, 0, 255, 11, 1, 1, 255}));

    MemoryTexture empty;
    // The destination still holds the pixels from above; converting an empty texture must clear
    // them but still set the format asked for.
    empty.convert(destination, TextureFormat::A8);
    EXPECT_EQ(destination.getWidth(), 0);
    EXPECT_EQ(destination.getFormat(), TextureFormat::A8);
    EXPECT_TRUE(destination.getBuffer().empty());
}

TEST(MemoryTexture, ConvertIntoItselfUsesTheOldPixels) {
    auto texture = numberedRgba(2, 2);
    // Source and destination are one object, so setting up the destination before the source is
    // read would destroy the pixels to convert.
    texture->convert(*texture, TextureFormat::B8G8R8A8);
    EXPECT_EQ(texture->getFormat(), TextureFormat::B8G8R8A8);
    EXPECT_EQ(texture->getBuffer(), (Bytes{0, 0, 0, 255, 10, 0, 1, 255, 1, 1, 0, 255, 11, 1, 1, 255}));
}

TEST(MemoryTexture, CleanupKeepsCapacityAndSwapExchangesEverything) {
    auto texture = numberedRgba(8, 8);
    // Taken before the swap, because the buffer and its capacity then move to the other texture,
    // where cleanup is checked.
    const size_t capacity = texture->getBuffer().capacity();
    MemoryTexture other;
    other.init(1, 1, TextureFormat::A8);
    texture->swap(other);
    EXPECT_EQ(texture->getFormat(), TextureFormat::A8);
    EXPECT_EQ(texture->getBuffer().size(), 1u);
    EXPECT_EQ(other.getWidth(), 8);
    EXPECT_EQ(other.getBuffer().size(), 256u);
    // The numbering gives 10 * 1 + 2 = 12, so the view's pitch moved along with the bytes.
    EXPECT_EQ(other.lock().getPixelPtr(1, 2)[2], 12);

    other.cleanup();
    EXPECT_TRUE(other.getBuffer().empty());
    EXPECT_EQ(other.getBuffer().capacity(), capacity);
    EXPECT_EQ(other.getWidth(), 0);
    EXPECT_EQ(other.getFormat(), TextureFormat::undefined);
}

TEST(MemoryTexture, FillZeroClearsEveryByte) {
    auto texture = numberedRgba(3, 3);
    texture->fillZero();
    // 3 * 3 pixels of 4 bytes, with the alpha of 255 cleared too.
    EXPECT_EQ(texture->getBuffer(), Bytes(36, 0));
}

TEST(MemoryTexture, AdoptedBytesAreLockedPastTheirHeaderUntilInit) {
    MemoryTexture texture;
    texture.init(1, 1, TextureFormat::A8);
    // A 16-byte header, then 8 x 8 ETC1 pixels at half a byte each, 32 bytes. The marker at index
    // 16 is the first byte of pixel data.
    Bytes file(16 + 32, 0);
    file[16] = 0xAB;
    ImageData image(8, 8, 4, TextureFormat::ETC1, nullptr);
    // The vectors are exchanged, not copied, so the caller's vector is changed by the call.
    texture.adopt(file, 16, image);
    EXPECT_EQ(file.size(), 0u);  // the texture's old, emptied buffer
    EXPECT_EQ(texture.lock().data[0], 0xAB);
    // The stored description keeps its null pointer; lock finds the pixels from the buffer and the
    // data offset.
    EXPECT_EQ(texture.getImage().data, nullptr);
    // A new image starts at the buffer's first byte again.
    texture.init(2, 2, TextureFormat::A8);
    EXPECT_EQ(texture.getDataOffset(), 0u);
    EXPECT_EQ(texture.lock().data, texture.getBuffer().data());
}

}  // namespace
