/*
 * Builds small image files byte by byte and loads them into a MemoryTexture, checking the pixels,
 * the layout and the log. A TGA is decoded into new pixels and the caller keeps its file, while
 * PKM and PVR files are adopted: their bytes move into the texture and the caller's vector ends
 * empty. A load that fails leaves the caller's bytes alone and gives a blank image. PNG and JPEG
 * go to hooks that outlive a case, so a case that sets one must put null back.
 */
#include "engine/render/image_decoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/memory_texture.h"
#include "image_test_support.h"

namespace {

using namespace engine;
using imagetest::Bytes;
using imagetest::LogCapture;
using imagetest::putBE16;
using imagetest::putLE16;
using imagetest::putLE32;

// Logged on a failed load beside any more specific message of the decoder; for empty, unknown and
// JPEG bytes without a hook it is the whole log.
constexpr const char* kFailureLine = "warning: MemoryTexture. can't unpack data unknown file format";

// A TGA of 32-bit pixels given top row first as RGBA; stored bottom-up
// unless topRowFirst, as blue, green, red, alpha.
Bytes makeTga(int width, int height, const Bytes& rgba, bool topRowFirst, int bitsPerPixel = 32) {
    Bytes file(18, 0);
    file[2] = 2;
    putLE16(file, 12, uint32_t(width));
    putLE16(file, 14, uint32_t(height));
    // Only this header byte follows bitsPerPixel. Four bytes are written for each pixel whatever
    // it says, so the 24-bit case differs from a good file in this byte alone.
    file[16] = uint8_t(bitsPerPixel);
    // The two values differ in bit 0x20, which tells a reader that the top row is stored first.
    file[17] = topRowFirst ? 0x28 : 0x08;
    for (int stored = 0; stored < height; ++stored) {
        // With height 2 and bottom-up storage, stored row 0 takes y = 1 and stored row 1 takes y =
        // 0.
        const int y = topRowFirst ? stored : height - 1 - stored;
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &rgba[size_t(y * width + x) * 4];
            file.insert(file.end(), {p[2], p[1], p[0], p[3]});
        }
    }
    return file;
}

// A PKM of 16 header bytes and dataSize bytes of blocks, its sizes big-endian. Both size pairs get
// the same numbers, so a case built here cannot tell which pair a reader uses. From byte 16 on,
// each byte holds the low eight bits of its own offset.
Bytes makePkm(int width, int height, size_t dataSize) {
    Bytes file(16 + dataSize, 0);
    file[0] = 'P', file[1] = 'K', file[2] = 'M', file[3] = ' ', file[4] = '1', file[5] = '0';
    putBE16(file, 8, uint32_t(width));
    putBE16(file, 10, uint32_t(height));
    putBE16(file, 12, uint32_t(width));
    putBE16(file, 14, uint32_t(height));
    for (size_t i = 16; i < file.size(); ++i)
        file[i] = uint8_t(i);
    return file;
}

// A version 3 PVR: 52 header bytes, the metadata, then the pixels. The height is stored before the
// width. Metadata and the header fields not set here stay 0xCC, while the pixel bytes run 0, 7, 14
// and so on, so a case can see where the pixels were taken to start.
Bytes makePvr3(uint32_t low, uint32_t high, uint32_t width, uint32_t height, uint32_t metadataSize,
               size_t dataSize) {
    Bytes file(52 + metadataSize + dataSize, 0xCC);
    putLE32(file, 0, 0x03525650);
    putLE32(file, 4, 0);
    putLE32(file, 8, low);
    putLE32(file, 12, high);
    putLE32(file, 24, height);
    putLE32(file, 28, width);
    putLE32(file, 48, metadataSize);
    for (size_t i = 0; i < dataSize; ++i)
        file[52 + metadataSize + i] = uint8_t(i * 7);
    return file;
}

// A version 2 PVR, recognised by the number at byte 44 and not by its first bytes. The pixel bytes
// count up from 3, so that reading 3 at the start of the view shows the 52 header bytes were
// skipped.
Bytes makePvr2(uint8_t pixelType, uint32_t alphaMask, uint32_t width, uint32_t height, size_t dataSize) {
    Bytes file(52 + dataSize, 0);
    putLE32(file, 0, 52);
    putLE32(file, 4, height);
    putLE32(file, 8, width);
    file[16] = pixelType;
    putLE32(file, 40, alphaMask);
    putLE32(file, 44, 0x21525650);
    for (size_t i = 0; i < dataSize; ++i)
        file[52 + i] = uint8_t(i + 3);
    return file;
}

// What a failed load must leave: 16 * 16 * 4 = 1024 zero bytes, with the view starting at the
// first of them. The offset is checked because a texture that held an adopted file before had
// another one.
void expectFailureImage(MemoryTexture& texture) {
    EXPECT_EQ(texture.getWidth(), 16);
    EXPECT_EQ(texture.getHeight(), 16);
    EXPECT_EQ(texture.getFormat(), TextureFormat::R8G8B8A8);
    EXPECT_EQ(texture.getDataOffset(), 0u);
    EXPECT_EQ(texture.getBuffer(), Bytes(16 * 16 * 4, 0));
    EXPECT_EQ(texture.lock().data, texture.getBuffer().data());
}

// --- recognition and sizes ---------------------------------------------

TEST(ImageRecognition, FirstBytesDecideTheType) {
    struct Case {
        Bytes bytes;
        ImageType type;
    };
    // 48 bytes reach just to the end of the number at byte 44, so one byte less is no PVR2 any
    // more. The bytes before it are all 0 and match no other type.
    Bytes pvr2(48, 0);
    putLE32(pvr2, 44, 0x21525650);
    Bytes pvr2Short(pvr2.begin(), pvr2.end() - 1);
    const Case cases[] = {
        {{0x89, 'P', 'N', 'G', '\r'}, ImageType::PNG},
        {{0x89, 'P', 'N'}, ImageType::unknown},
        {{0xFF, 0xD8, 0xFF, 0xE0}, ImageType::JPEG},
        {{0xFF, 0xD8}, ImageType::unknown},
        {{'P', 'K', 'M'}, ImageType::PKM},
        {{'P', 'K', 'X'}, ImageType::unknown},
        {{'P', 'V', 'R', 3}, ImageType::PVR3},
        {{'P', 'V', 'R', 2}, ImageType::unknown},
        {{0, 0, 2}, ImageType::TGA},
        {{0, 0, 10}, ImageType::unknown},  // run-length TGA
        {{0, 1, 2}, ImageType::unknown},   // colour-mapped TGA
        {pvr2, ImageType::PVR2},
        {pvr2Short, ImageType::unknown},
        {{}, ImageType::unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(detectImageType(c.bytes.data(), c.bytes.size()), c.type) << c.bytes.size();
    // The size of 100 must not lead to a read through the null pointer.
    EXPECT_EQ(detectImageType(nullptr, 100), ImageType::unknown);
}

TEST(ImageRecognition, ReadImageSizeReadsOnlyTheHeader) {
    struct Case {
        Bytes bytes;
        ImageType type;
        int width, height;
    };
    // The file stops right after the two sizes, at byte 24. They are big-endian: 0, 0, 1, 2 is 256
    // + 2 = 258, and 0, 0, 3, 4 is 3 * 256 + 4 = 772.
    Bytes png = {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 1, 2, 0, 0, 3, 4};
    const Case cases[] = {
        {png, ImageType::PNG, 258, 772},
        {makePkm(640, 480, 0), ImageType::PKM, 640, 480},
        {makePvr3(6, 0, 300, 200, 0, 0), ImageType::PVR3, 300, 200},
        {makeTga(3, 2, Bytes(24, 0), false), ImageType::TGA, 3, 2},
        {makePvr2(0x18, 0, 128, 64, 0), ImageType::PVR2, 128, 64},
    };
    for (const auto& c : cases) {
        // No case expects these starting values, so the checks show that all three results were
        // written.
        ImageType type = ImageType::unknown;
        int width = -1, height = -1;
        EXPECT_TRUE(readImageSize(c.bytes.data(), c.bytes.size(), type, width, height));
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
}

TEST(ImageRecognition, ReadImageSizeRefusesWhatItCannotMeasure) {
    struct Case {
        const char* what;
        Bytes bytes;
        ImageType type;
        const char* message;
    };
    // One byte short of the 24 that hold both sizes.
    Bytes png(23, 0);
    png[0] = 0x89, png[1] = 'P', png[2] = 'N', png[3] = 'G';
    Bytes hugePng(24, 0);
    std::copy(png.begin(), png.begin() + 4, hugePng.begin());
    // Makes the width 0x80000000, one more than a 32-bit int can hold.
    hugePng[16] = 0x80;
    const Case cases[] = {
        {"jpeg", {0xFF, 0xD8, 0xFF, 0xDB, 0, 0}, ImageType::JPEG, "error: unknown file format to read size"},
        {"unknown", {1, 2, 3, 4}, ImageType::unknown, "error: unknown file format to read size"},
        {"short png", png, ImageType::PNG, "too short to read size"},
        {"short tga", {0, 0, 2, 0, 0, 0}, ImageType::TGA, "too short to read size"},
        {"short pkm", {'P', 'K', 'M', ' ', '1', '0', 0, 0, 1}, ImageType::PKM, "too short to read size"},
        {"png wider than an int", hugePng, ImageType::PNG, "out of range"},
    };
    for (const auto& c : cases) {
        LogCapture log;
        // No case has this type, so the check shows that a refusal still reports the recognised
        // type, while both sizes go from -1 to 0.
        ImageType type = ImageType::PVR3;
        int width = -1, height = -1;
        EXPECT_FALSE(readImageSize(c.bytes.data(), c.bytes.size(), type, width, height)) << c.what;
        EXPECT_EQ(type, c.type) << c.what;
        EXPECT_EQ(width, 0);
        EXPECT_EQ(height, 0);
        EXPECT_TRUE(log.contains(c.message)) << c.what << ": " << log.text();
    }
}

// --- TGA ------------------------------------------------------------------

// 3 x 2 pixels, top row first.
const Bytes kTgaPixels = {
    10, 20, 30, 255, 40, 50, 60, 128, 70, 80, 90, 0,
    1,  2,  3,  4,   5,  6,  7,  8,   9,  10, 11, 12,
};

TEST(TgaDecoding, BothRowOrdersGiveTheTopRowFirst) {
    for (bool topRowFirst : {false, true}) {
        Bytes file = makeTga(3, 2, kTgaPixels, topRowFirst);
        const size_t fileSize = file.size();
        MemoryTexture texture;
        EXPECT_TRUE(texture.initFromBuffer(file, false, TextureFormat::undefined));
        EXPECT_EQ(file.size(), fileSize);  // not taken
        EXPECT_EQ(texture.getWidth(), 3);
        EXPECT_EQ(texture.getHeight(), 2);
        EXPECT_EQ(texture.getFormat(), TextureFormat::R8G8B8A8);
        EXPECT_EQ(texture.getBuffer(), kTgaPixels) << "top row first: " << topRowFirst;
    }
}

TEST(TgaDecoding, PremultipliesAndConvertsWhenAsked) {
    // One file serves all three loads, which works because decoding a TGA does not take the
    // caller's bytes.
    Bytes file = makeTga(3, 2, kTgaPixels, false);
    MemoryTexture premultiplied;
    EXPECT_TRUE(premultiplied.initFromBuffer(file, true, TextureFormat::undefined));
    // Each colour is scaled by its alpha over 255 and rounded down, and alpha stays as it is: 40 *
    // 128 / 255 gives 20, and 11 * 12 / 255 = 0.52 gives 0.
    EXPECT_EQ(premultiplied.getBuffer(), (Bytes{10, 20, 30, 255, 20, 25, 30, 128, 0, 0, 0, 0,
                                                0,  0,  0,  4,   0,  0,  0,  8,   0, 0, 0, 12}));
    MemoryTexture grey;
    EXPECT_TRUE(grey.initFromBuffer(file, false, TextureFormat::L8));
    EXPECT_EQ(grey.getFormat(), TextureFormat::L8);
    // One byte per pixel: 10, 20, 30 gives 20 and 1, 2, 3 gives 2. That is the mean of the colours
    // and also their green, so these pixels do not tell the two apart. The third pixel's alpha of
    // 0 does not darken its 80.
    EXPECT_EQ(grey.getBuffer(), (Bytes{20, 50, 80, 2, 6, 10}));
    // A compressed format cannot be written pixel by pixel: the default is used.
    LogCapture log;
    MemoryTexture compressed;
    EXPECT_TRUE(compressed.initFromBuffer(file, false, TextureFormat::ETC1));
    EXPECT_EQ(compressed.getFormat(), TextureFormat::R8G8B8A8);
    EXPECT_EQ(compressed.getBuffer(), kTgaPixels);
}

TEST(TgaDecoding, BadFilesTakeTheFailurePath) {
    struct Case {
        const char* what;
        Bytes file;
        const char* message;
    };
    Bytes full = makeTga(3, 2, kTgaPixels, true);
    Bytes truncated(full.begin(), full.end() - 1);
    // Without rows or columns makeTga's inner loop never runs, so the empty pixel list is not
    // indexed.
    Bytes zeroHeight = makeTga(3, 0, {}, true);
    Bytes zeroWidth = makeTga(0, 2, {}, true);
    Bytes huge = makeTga(3, 2, kTgaPixels, true);
    // 65535 * 65535 * 4 is about 17 thousand million bytes. In a signed 32-bit number it would
    // wrap to -524284, which a plain comparison with the file's size would let through.
    putLE16(huge, 12, 0xFFFF);
    putLE16(huge, 14, 0xFFFF);
    const Case cases[] = {
        {"24 bits", makeTga(3, 2, kTgaPixels, true, 24), "warning: tga 32bpp only supported"},
        {"header only", Bytes(full.begin(), full.begin() + 17), "tga header too short"},
        {"pixels past the end", truncated, "do not fit"},
        {"height 0", zeroHeight, "do not fit"},
        {"width 0", zeroWidth, "do not fit"},
        {"size far past the end", huge, "do not fit"},
    };
    for (const auto& c : cases) {
        LogCapture log;
        // The load takes a vector it may empty, so each case hands over a copy and compares it
        // with the original afterwards.
        Bytes file = c.file;
        MemoryTexture texture;
        EXPECT_FALSE(texture.initFromBuffer(file, false, TextureFormat::undefined)) << c.what;
        expectFailureImage(texture);
        EXPECT_TRUE(log.contains(c.message)) << c.what << ": " << log.text();
        EXPECT_TRUE(log.contains(kFailureLine)) << c.what;
        EXPECT_EQ(file, c.file);
    }
}

// --- PKM and PVR ------------------------------------------------------------

TEST(AdoptedImages, PkmKeepsItsBlocksBehindTheHeader) {
    MemoryTexture texture;
    // An earlier image of another size and format, all of which the adopted file must replace.
    texture.init(2, 2, TextureFormat::A8);
    Bytes file = makePkm(64, 32, 1024);
    const Bytes original = file;
    // Asks for premultiplied R8G8B8A8, yet the blocks stay byte for byte and the format stays
    // ETC1: an adopted file is not converted.
    EXPECT_TRUE(texture.initFromBuffer(file, true, TextureFormat::R8G8B8A8));
    EXPECT_TRUE(file.empty());
    EXPECT_EQ(texture.getBuffer(), original);
    EXPECT_EQ(texture.getFormat(), TextureFormat::ETC1);
    EXPECT_EQ(texture.getWidth(), 64);
    EXPECT_EQ(texture.getHeight(), 32);
    EXPECT_EQ(texture.getDataOffset(), 16u);
    // ETC1 takes 4 bits a pixel, so 64 x 32 pixels are 1024 bytes, and spread over 32 rows that
    // gives 32. The pixels share blocks, hence no bytes per pixel.
    EXPECT_EQ(texture.getImage().pitch, 32);
    EXPECT_EQ(texture.getImage().bytesPerPixel, 0);
    const ImageData view = texture.lock();
    EXPECT_EQ(view.data, texture.getBuffer().data() + 16);
    EXPECT_EQ(size_t(view.pitch) * size_t(view.height), 1024u);
}

TEST(AdoptedImages, Pvr3DropsHeaderAndMetadata) {
    struct Case {
        uint32_t low, high;
        TextureFormat format;
    };
    // With a high word of 0 the low word is the number of a compressed format. Otherwise the low
    // word spells the channels and the high word their bits, here r, g, b with 5, 6, 5.
    const Case cases[] = {
        {0, 0, TextureFormat::PVRTC_2RGB},  {1, 0, TextureFormat::PVRTC_2RGBA}, {2, 0, TextureFormat::PVRTC_4RGB},
        {3, 0, TextureFormat::PVRTC_4RGBA}, {4, 0, TextureFormat::PVRTCII_2},   {5, 0, TextureFormat::PVRTCII_4},
        {6, 0, TextureFormat::ETC1},        {0x00626772, 0x00050605, TextureFormat::R5G6B5},
    };
    for (const auto& c : cases) {
        // The 2048 bytes are just enough for 32 x 32 pixels of two bytes, the largest format in
        // the table. The pixels start at 52 + 20 = 72.
        Bytes file = makePvr3(c.low, c.high, 32, 32, 20, 2048);
        MemoryTexture texture;
        EXPECT_TRUE(texture.initFromBuffer(file, false, TextureFormat::undefined));
        EXPECT_TRUE(file.empty());
        EXPECT_EQ(texture.getFormat(), c.format) << c.low;
        EXPECT_EQ(texture.getDataOffset(), 0u);
        ASSERT_EQ(texture.getBuffer().size(), 2048u);
        // The file's byte 72 is now the buffer's first.
        EXPECT_EQ(texture.getBuffer()[0], 0);
        EXPECT_EQ(texture.getBuffer()[1], 7);
        // The pitch is the data size over the height, 2048 / 32 = 64, whatever the format: ETC1
        // would need only 16 bytes for 32 pixels.
        EXPECT_EQ(texture.getImage().pitch, 64);
        // This is 0 for R5G6B5 too, although its pixels have two whole bytes.
        EXPECT_EQ(texture.getImage().bytesPerPixel, 0);
    }
}

TEST(AdoptedImages, Pvr3WithAnUnknownFormatLoadsUndefined) {
    LogCapture log;
    Bytes file = makePvr3(0x61626772, 0x08080808, 4, 4, 0, 64);
    MemoryTexture texture;
    // A format the loader does not know is no failed load: the file is adopted, its format is
    // undefined and the log names it.
    EXPECT_TRUE(texture.initFromBuffer(file, false, TextureFormat::undefined));
    EXPECT_EQ(texture.getFormat(), TextureFormat::undefined);
    // Both words appear in hexadecimal, padded with spaces to eight places. 0x08080808 has seven
    // digits without its leading zero, hence the two spaces.
    EXPECT_TRUE(log.contains("unknown format 61626772  8080808\n")) << log.text();
}

TEST(AdoptedImages, Pvr2KeepsItsHeader) {
    struct Case {
        uint8_t type;
        uint32_t alphaMask;
        TextureFormat format;
    };
    // For types 0x18 and 0x19 the alpha mask chooses between the formats with and without alpha: 0
    // gives RGB, while 0xFF and a mask of just 1 give RGBA. The formats 0x10 to 0x12 have alpha
    // even with a mask of 0.
    const Case cases[] = {
        {0x10, 0, TextureFormat::R4G4B4A4},    {0x11, 0, TextureFormat::R5G5B5A1},
        {0x12, 0, TextureFormat::R8G8B8A8},    {0x13, 0, TextureFormat::R5G6B5},
        {0x15, 0, TextureFormat::R8G8B8},      {0x18, 0, TextureFormat::PVRTC_2RGB},
        {0x18, 0xFF, TextureFormat::PVRTC_2RGBA}, {0x19, 0, TextureFormat::PVRTC_4RGB},
        {0x19, 1, TextureFormat::PVRTC_4RGBA},
    };
    for (const auto& c : cases) {
        Bytes file = makePvr2(c.type, c.alphaMask, 16, 16, 1024);
        MemoryTexture texture;
        EXPECT_TRUE(texture.initFromBuffer(file, false, TextureFormat::undefined));
        EXPECT_EQ(texture.getFormat(), c.format) << int(c.type);
        // Unlike version 3, the header stays in the buffer and the offset skips it, so the view
        // starts at byte 52.
        EXPECT_EQ(texture.getDataOffset(), 52u);
        EXPECT_EQ(texture.getBuffer().size(), 52u + 1024u);
        EXPECT_EQ(texture.getImage().pitch, 64);
        EXPECT_EQ(texture.getImage().bytesPerPixel, 0);
        EXPECT_EQ(texture.lock().data[0], 3);
    }
}

TEST(AdoptedImages, Pvr2WithAnUnknownTypeLoadsUndefined) {
    LogCapture log;
    Bytes file = makePvr2(0x42, 0, 4, 4, 16);
    MemoryTexture texture;
    EXPECT_TRUE(texture.initFromBuffer(file, false, TextureFormat::undefined));
    EXPECT_EQ(texture.getFormat(), TextureFormat::undefined);
    EXPECT_TRUE(log.contains("error: unknown pvr2 flag format"));
}

TEST(AdoptedImages, HeadersThatDoNotFitTheBytesTakeTheFailurePath) {
    struct Case {
        const char* what;
        Bytes file;
    };
    Bytes pvr3Header = makePvr3(6, 0, 4, 4, 0, 8);
    pvr3Header.resize(51);
    Bytes pvr2Header = makePvr2(0x18, 0, 8, 8, 0);
    // 51 bytes still hold the number at byte 44, so this is recognised as PVR2 and fails for its
    // short header, not as an unknown file.
    pvr2Header.resize(51);
    // 52 + this metadata size overflows 32 bits.
    Bytes longMetadata = makePvr3(6, 0, 4, 4, 0, 8);
    // One byte more than the 8 that follow the header.
    putLE32(longMetadata, 48, 9);
    Bytes wrappingMetadata = makePvr3(6, 0, 4, 4, 0, 8);
    // In 32 bits 52 + 0xFFFFFFF0 would come out as 36, which seems to lie inside this 60-byte
    // file.
    putLE32(wrappingMetadata, 48, 0xFFFFFFF0u);
    // Several cases are one byte short of what their size needs: 1024 for the PKM, 32 for 8 x 8
    // ETC1, 128 for 8 x 8 at two bytes and 64 for 4 x 4 at four. The PVRTC case has the 8 bytes of
    // one 4 x 4 block, but that format needs at least two blocks each way, 4 * 8 = 32 bytes.
    const Case cases[] = {
        {"pkm header cut", Bytes{'P', 'K', 'M', ' ', '1', '0', 0, 0, 0, 64, 0, 32}},
        {"pkm height 0", makePkm(64, 0, 1024)},
        {"pkm width 0", makePkm(0, 32, 1024)},
        {"pkm blocks past the end", makePkm(64, 32, 1023)},
        {"pvr3 header cut", pvr3Header},
        {"pvr3 metadata past the end", longMetadata},
        {"pvr3 metadata size wraps", wrappingMetadata},
        {"pvr3 height 0", makePvr3(6, 0, 4, 0, 0, 8)},
        {"pvr3 width beyond an int", makePvr3(6, 0, 0x80000000u, 4, 0, 8)},
        {"pvr3 blocks past the end", makePvr3(6, 0, 8, 8, 4, 31)},
        {"pvr3 pixels past the end", makePvr3(0x00626772, 0x00050605, 8, 8, 0, 127)},
        {"pvr2 header cut", pvr2Header},
        {"pvr2 height 0", makePvr2(0x18, 0, 8, 0, 64)},
        {"pvr2 pvrtc below two blocks", makePvr2(0x19, 0, 4, 4, 8)},
        {"pvr2 pixels past the end", makePvr2(0x12, 0, 4, 4, 63)},
    };
    for (const auto& c : cases) {
        LogCapture log;
        Bytes file = c.file;
        MemoryTexture texture;
        EXPECT_FALSE(texture.initFromBuffer(file, false, TextureFormat::undefined)) << c.what;
        expectFailureImage(texture);
        EXPECT_EQ(file, c.file) << c.what << ": the caller keeps its bytes";
        EXPECT_TRUE(log.contains(kFailureLine)) << c.what;
    }
}

// --- failure path and hooks ---------------------------------------------------

TEST(ImageDecoding, EmptyUnknownAndJpegBytesGiveTheBlankImage) {
    // The JPEG bytes fail only while no JPEG hook is set, so this relies on other cases having put
    // null back.
    const Bytes cases[] = {{}, {1, 2, 3, 4, 5, 6, 7, 8}, {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F'}};
    for (const auto& bytes : cases) {
        LogCapture log;
        Bytes file = bytes;
        MemoryTexture texture;
        EXPECT_FALSE(texture.initFromBuffer(file, true, TextureFormat::undefined));
        expectFailureImage(texture);
        EXPECT_EQ(log.text(), std::string(kFailureLine) + "\n");
    }
}

TEST(ImageDecoding, FailureAfterAnAdoptedFileStartsAtTheBufferAgain) {
    MemoryTexture texture;
    // 8 x 8 pixels at 4 bits are exactly these 32 bytes. The adopted file leaves the texture with
    // a data offset of 16, which would shift the view into the blank image if the failure did not
    // reset it.
    Bytes pkm = makePkm(8, 8, 32);
    ASSERT_TRUE(texture.initFromBuffer(pkm, false, TextureFormat::undefined));
    LogCapture log;
    Bytes junk = {9, 9, 9};
    EXPECT_FALSE(texture.initFromBuffer(junk, false, TextureFormat::undefined));
    expectFailureImage(texture);
}

struct HookRecord {
    int calls = 0;
    // Points into the bytes of the caller and is only compared as an address, never read through.
    const uint8_t* data = nullptr;
    int size = 0;
    bool premultiplied = false;
    TextureFormat format = TextureFormat::undefined;
};
// A hook is handed nothing of the test's own, so what it saw passes to the case through this
// variable. It keeps its values between cases and has to be cleared before use.
HookRecord hookRecord;

bool recordingHook(MemoryTexture& texture, const uint8_t* data, int size, bool premultiplied,
                   TextureFormat format) {
    // The old count is read before the assignment replaces the whole record, so the calls add up
    // while the rest shows the latest call.
    hookRecord = {hookRecord.calls + 1, data, size, premultiplied, format};
    // The hook itself fills the texture, and its true becomes the result of the load.
    texture.init(1, 1, TextureFormat::A8);
    return true;
}

bool throwingHook(MemoryTexture&, const uint8_t*, int, bool, TextureFormat) {
    throw std::runtime_error("hook broke");
}

TEST(ImageDecoding, HooksDecodeTheirTypesAndNullRestoresTheDefault) {
    // The recognised first bytes are enough to reach the hook; what follows them need not be a
    // real image.
    Bytes png = {0x89, 'P', 'N', 'G', 1, 2, 3};
    Bytes jpeg = {0xFF, 0xD8, 0xFF, 4, 5};
    hookRecord = {};
    setPngDecodeHook(recordingHook);
    setJpegDecodeHook(recordingHook);
    MemoryTexture texture;
    EXPECT_TRUE(texture.initFromBuffer(png, true, TextureFormat::R5G6B5));
    EXPECT_EQ(hookRecord.calls, 1);
    // The same address shows that the hook is given the caller's bytes and not a copy.
    EXPECT_EQ(hookRecord.data, png.data());
    EXPECT_EQ(hookRecord.size, 7);
    EXPECT_TRUE(hookRecord.premultiplied);
    EXPECT_EQ(hookRecord.format, TextureFormat::R5G6B5);
    EXPECT_TRUE(texture.initFromBuffer(jpeg, false, TextureFormat::undefined));
    EXPECT_EQ(hookRecord.calls, 2);
    EXPECT_EQ(hookRecord.size, 5);
    // The direct call reaches the same hook as a load does.
    EXPECT_TRUE(callJpegDecodeHook(texture, jpeg.data(), 5, false, TextureFormat::undefined));
    EXPECT_EQ(hookRecord.calls, 3);

    setPngDecodeHook(nullptr);
    setJpegDecodeHook(nullptr);
    LogCapture log;
    // With the hooks gone both ways of calling report failure, and the count that stays at 3 shows
    // the old hook is not reached.
    EXPECT_FALSE(texture.initFromBuffer(jpeg, false, TextureFormat::undefined));
    EXPECT_FALSE(callPngDecodeHook(texture, png.data(), 7, false, TextureFormat::undefined));
    EXPECT_EQ(hookRecord.calls, 3);
}

TEST(ImageDecoding, AThrowingHookTakesTheFailurePath) {
    Bytes png = {0x89, 'P', 'N', 'G', 1, 2, 3};
    setPngDecodeHook(throwingHook);
    LogCapture log;
    MemoryTexture texture;
    // The exception does not leave the load: it becomes a false result, with its text in the log.
    EXPECT_FALSE(texture.initFromBuffer(png, false, TextureFormat::undefined));
    // Put back at once, or later cases that load a PNG would run into the throwing hook.
    setPngDecodeHook(nullptr);
    expectFailureImage(texture);
    EXPECT_TRUE(log.contains("hook broke"));
}

}  // namespace
