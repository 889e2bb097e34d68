/*
 * Checks the image view as a description of pixels that lie elsewhere: size, pitch, format and a
 * pointer, with the bytes per pixel derived from the format. The cases go from the empty view over
 * a layout moved to other bytes to the addresses of pixels and parts. One formula serves them:
 * data + y * pitch + x * bytesPerPixel, with a negative pitch for images stored bottom-up.
 */
#include "engine/render/image_data.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace engine;

TEST(ImageData, EmptyViewIsAllZero) {
    const ImageData view;
    EXPECT_EQ(view.width, 0);
    EXPECT_EQ(view.height, 0);
    EXPECT_EQ(view.pitch, 0);
    EXPECT_EQ(view.bytesPerPixel, 0);
    EXPECT_EQ(view.data, nullptr);
    EXPECT_EQ(view.format, TextureFormat::undefined);
    EXPECT_EQ(view.getPixelPtr(3, 4), nullptr);
    EXPECT_EQ(view.getRect(Rect(1, 1, 2, 2)).data, nullptr);
}

TEST(ImageData, BytesPerPixelComesFromTheFormat) {
    uint8_t pixels[64] = {};
    EXPECT_EQ(ImageData(2, 2, 8, TextureFormat::R8G8B8A8, pixels).bytesPerPixel, 4);
    EXPECT_EQ(ImageData(2, 2, 6, TextureFormat::R8G8B8, pixels).bytesPerPixel, 3);
    // A block-compressed format has no whole bytes per pixel, and a value outside the enum gets 0
    // as well.
    EXPECT_EQ(ImageData(2, 2, 8, TextureFormat::ETC1, pixels).bytesPerPixel, 0);
    EXPECT_EQ(ImageData(2, 2, 8, static_cast<TextureFormat>(99), pixels).bytesPerPixel, 0);
}

TEST(ImageData, LayoutOverOtherBytes) {
    uint8_t first[32] = {};
    uint8_t second[32] = {};
    ImageData source(4, 2, 16, TextureFormat::R8G8B8A8, first);
    source.bytesPerPixel = 0;  // as compressed-file readers leave it
    const ImageData copy(source, second);
    EXPECT_EQ(copy.width, 4);
    EXPECT_EQ(copy.height, 2);
    EXPECT_EQ(copy.pitch, 16);
    EXPECT_EQ(copy.format, TextureFormat::R8G8B8A8);
    // Derived again from the format, not copied from the source's 0.
    EXPECT_EQ(copy.bytesPerPixel, 4);
    EXPECT_EQ(copy.data, second);
}

TEST(ImageData, PixelAddressesFollowPitch) {
    std::vector<uint8_t> pixels(10 * 4 * 3);
    const ImageData view(10, 3, 40, TextureFormat::R8G8B8A8, pixels.data());
    EXPECT_EQ(view.getPixelPtr(0, 0), pixels.data());
    EXPECT_EQ(view.getPixelPtr(2, 1), pixels.data() + 2 * 4 + 40);
}

TEST(ImageData, RectOfTopDownImage) {
    std::vector<uint8_t> pixels(8 * 3 * 4);
    const ImageData view(8, 4, 24, TextureFormat::R8G8B8, pixels.data());
    const ImageData part = view.getRect(Rect(2, 3, 4, 1));
    // 2 * 3 + 3 * 24 = 78 bytes in. The part keeps the whole image's pitch, as its rows still lie
    // 24 bytes apart.
    EXPECT_EQ(part.data, pixels.data() + 2 * 3 + 3 * 24);
    EXPECT_EQ(part.width, 4);
    EXPECT_EQ(part.height, 1);
    EXPECT_EQ(part.pitch, 24);
    EXPECT_EQ(part.format, TextureFormat::R8G8B8);
    EXPECT_EQ(part.bytesPerPixel, 3);
}

TEST(ImageData, RectOfBottomUpImageMovesToLowerAddresses) {
    // Four rows of four A8 pixels stored bottom-up: row 0 is the last row in memory.
    std::vector<uint8_t> pixels(16);
    for (int i = 0; i < 16; ++i)
        pixels[i] = static_cast<uint8_t>(i);
    // The view's pointer is at byte 12, where row 0 starts; each further row lies 4 bytes lower.
    const ImageData view(4, 4, -4, TextureFormat::A8, pixels.data() + 12);
    const ImageData part = view.getRect(Rect(1, 2, 2, 2));
    EXPECT_LT(part.data, view.data);
    // Two rows down is -8 and one column right is +1, so the part starts at byte 5, which holds 5.
    EXPECT_EQ(part.data, pixels.data() + 12 - 8 + 1);
    EXPECT_EQ(*part.getPixelPtr(0, 0), 5);
    EXPECT_EQ(*part.getPixelPtr(1, 1), 2);  // the next row of the view is the previous one in memory
    EXPECT_EQ(part.pitch, -4);
}

}  // namespace
