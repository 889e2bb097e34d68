// PNG files of every colour type and bit depth, made by the fixture script
// with the pixels they must decode to, through the default libpng hook.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/image_decoding.h"
#include "engine/render/memory_texture.h"
#include "image_test_support.h"

namespace {

using namespace engine;
using imagetest::Bytes;
using imagetest::LogCapture;

struct Fixture {
    imagetest::PngCase info;
    Bytes file;
    Bytes rgba;  // straight alpha, top row first
};

const std::vector<Fixture>& fixtures() {
    static const std::vector<Fixture> all = [] {
        std::vector<Fixture> out;
        const std::string& folder = imagetest::pngFixtureFolder();
        for (const auto& c : imagetest::pngFixtureCases())
            out.push_back({c, imagetest::readHostFile(folder + c.name + ".png"),
                           imagetest::readHostFile(folder + c.name + ".rgba")});
        return out;
    }();
    return all;
}

const Fixture& fixture(const std::string& name) {
    for (const auto& f : fixtures())
        if (f.info.name == name)
            return f;
    throw std::runtime_error("no fixture " + name);
}

bool decode(const Bytes& file, MemoryTexture& texture, bool premultiplied = false,
            TextureFormat format = TextureFormat::undefined) {
    Bytes bytes = file;
    return texture.initFromBuffer(bytes, premultiplied, format);
}

bool isBlankFailureImage(const MemoryTexture& texture) {
    return texture.getWidth() == 16 && texture.getHeight() == 16 && texture.getFormat() == TextureFormat::R8G8B8A8 &&
           texture.getBuffer() == Bytes(16 * 16 * 4, 0);
}

// A PNG chunk with its length and checksum.
Bytes chunk(const std::string& type, const Bytes& data) {
    Bytes out = {uint8_t(data.size() >> 24), uint8_t(data.size() >> 16), uint8_t(data.size() >> 8),
                 uint8_t(data.size())};
    Bytes body(type.begin(), type.end());
    body.insert(body.end(), data.begin(), data.end());
    const uLong crc = crc32(0, body.data(), uInt(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    out.insert(out.end(), {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)});
    return out;
}

Bytes header(uint32_t width, uint32_t height, uint8_t depth, uint8_t colour) {
    return {uint8_t(width >> 24),  uint8_t(width >> 16),  uint8_t(width >> 8),  uint8_t(width),
            uint8_t(height >> 24), uint8_t(height >> 16), uint8_t(height >> 8), uint8_t(height),
            depth,                 colour,                0,                    0,
            0};
}

Bytes deflate(const Bytes& raw) {
    uLongf size = compressBound(uLong(raw.size()));
    Bytes out(size);
    EXPECT_EQ(compress(out.data(), &size, raw.data(), uLong(raw.size())), Z_OK);
    out.resize(size);
    return out;
}

Bytes pngFile(const Bytes& ihdr, const std::vector<Bytes>& chunks) {
    Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes h = chunk("IHDR", ihdr);
    file.insert(file.end(), h.begin(), h.end());
    for (const auto& c : chunks)
        file.insert(file.end(), c.begin(), c.end());
    Bytes end = chunk("IEND", {});
    file.insert(file.end(), end.begin(), end.end());
    return file;
}

TEST(PngDecoding, EveryColourTypeDecodesToItsPixels) {
    ASSERT_GE(fixtures().size(), 20u);
    for (const auto& f : fixtures()) {
        SCOPED_TRACE(f.info.name);
        MemoryTexture texture;
        ASSERT_TRUE(decode(f.file, texture));
        EXPECT_EQ(texture.getWidth(), f.info.width);
        EXPECT_EQ(texture.getHeight(), f.info.height);
        EXPECT_EQ(texture.getFormat(), TextureFormat::R8G8B8A8);
        EXPECT_EQ(texture.getImage().pitch, f.info.width * 4);
        EXPECT_EQ(texture.getBuffer(), f.rgba);
    }
}

TEST(PngDecoding, PremultipliedColourIsScaledByAlpha) {
    for (const auto& f : fixtures()) {
        SCOPED_TRACE(f.info.name);
        Bytes expected = f.rgba;
        for (size_t i = 0; i < expected.size(); i += 4)
            for (size_t c = 0; c < 3; ++c)
                expected[i + c] = uint8_t(expected[i + c] * expected[i + 3] / 255);
        MemoryTexture texture;
        ASSERT_TRUE(decode(f.file, texture, true));
        EXPECT_EQ(texture.getBuffer(), expected);
    }
}

TEST(PngDecoding, GreyWithAlphaKeepsItsAlpha) {
    for (const char* name : {"grey_alpha8", "grey_alpha16", "grey_alpha8_interlaced", "grey8_trns"}) {
        SCOPED_TRACE(name);
        const Fixture& f = fixture(name);
        Bytes alpha;
        for (size_t i = 3; i < f.rgba.size(); i += 4)
            alpha.push_back(f.rgba[i]);
        MemoryTexture texture;
        ASSERT_TRUE(decode(f.file, texture, false, TextureFormat::A8));
        EXPECT_EQ(texture.getFormat(), TextureFormat::A8);
        EXPECT_EQ(texture.getBuffer(), alpha);
        // Asking for grey, or grey with alpha, still gives the alpha (in RGBA).
        for (TextureFormat asked : {TextureFormat::L8, TextureFormat::A8L8}) {
            ASSERT_TRUE(decode(f.file, texture, false, asked));
            EXPECT_EQ(texture.getFormat(), TextureFormat::R8G8B8A8);
            EXPECT_EQ(texture.getBuffer(), f.rgba);
        }
    }
}

TEST(PngDecoding, RequestedFormatsAreWrittenOrWidened) {
    const Fixture& grey = fixture("one_pixel_grey");
    MemoryTexture texture;
    ASSERT_TRUE(decode(grey.file, texture));
    EXPECT_EQ(texture.getBuffer(), (Bytes{99, 99, 99, 255}));

    const Fixture& rgb = fixture("rgb8");
    ASSERT_TRUE(decode(rgb.file, texture, false, TextureFormat::R8G8B8));
    EXPECT_EQ(texture.getFormat(), TextureFormat::R8G8B8A8);
    EXPECT_EQ(texture.getBuffer(), rgb.rgba);

    ASSERT_TRUE(decode(rgb.file, texture, false, TextureFormat::R5G6B5));
    EXPECT_EQ(texture.getFormat(), TextureFormat::R5G6B5);
    ASSERT_EQ(texture.getBuffer().size(), rgb.rgba.size() / 2);
    for (size_t i = 0; i < rgb.rgba.size() / 4; ++i) {
        const uint8_t* p = &rgb.rgba[i * 4];
        const unsigned word = (p[0] >> 3) << 11 | (p[1] >> 2) << 5 | p[2] >> 3;
        EXPECT_EQ(texture.getBuffer()[i * 2], uint8_t(word));
        EXPECT_EQ(texture.getBuffer()[i * 2 + 1], uint8_t(word >> 8));
    }

    const Fixture& rgba = fixture("rgba8");
    ASSERT_TRUE(decode(rgba.file, texture, false, TextureFormat::B8G8R8A8));
    Bytes swapped = rgba.rgba;
    for (size_t i = 0; i < swapped.size(); i += 4)
        std::swap(swapped[i], swapped[i + 2]);
    EXPECT_EQ(texture.getBuffer(), swapped);

    LogCapture log;
    ASSERT_TRUE(decode(rgba.file, texture, false, TextureFormat::PVRTC_4RGBA));
    EXPECT_EQ(texture.getFormat(), TextureFormat::R8G8B8A8);
    EXPECT_EQ(texture.getBuffer(), rgba.rgba);
}

TEST(PngDecoding, ReadImageSizeAgreesWithTheDecoder) {
    for (const auto& f : fixtures()) {
        ImageType type = ImageType::unknown;
        int width = 0, height = 0;
        EXPECT_TRUE(readImageSize(f.file.data(), f.file.size(), type, width, height));
        EXPECT_EQ(type, ImageType::PNG);
        EXPECT_EQ(width, f.info.width);
        EXPECT_EQ(height, f.info.height);
    }
}

TEST(PngDecoding, EveryTruncationFailsCleanly) {
    for (const char* name : {"rgba8_interlaced", "palette4_trns", "grey16", "grey_alpha8"}) {
        const Fixture& f = fixture(name);
        LogCapture log;
        for (size_t length = 0; length < f.file.size(); ++length) {
            MemoryTexture texture;
            const Bytes cut(f.file.begin(), f.file.begin() + ptrdiff_t(length));
            ASSERT_FALSE(decode(cut, texture)) << name << " cut to " << length;
            ASSERT_TRUE(isBlankFailureImage(texture)) << name << " cut to " << length;
        }
        EXPECT_TRUE(log.contains("warning: MemoryTexture. can't unpack data unknown file format"));
        EXPECT_TRUE(log.contains("error: png error"));
    }
}

TEST(PngDecoding, DamagedFilesFailCleanly) {
    const Bytes rows = {0, 10, 20, 0, 30, 40};  // two rows of two grey pixels, no filter
    Bytes goodIdat = deflate(rows);
    Bytes brokenStream = goodIdat;
    brokenStream[2] |= 0x06;  // the first block takes the reserved block type
    Bytes badChecksum = pngFile(header(2, 2, 8, 0), {chunk("IDAT", goodIdat)});
    badChecksum[badChecksum.size() - 13] ^= 1;  // last byte of the IDAT checksum

    struct Case {
        const char* what;
        Bytes file;
        const char* message;
    };
    const Case cases[] = {
        {"idat checksum", badChecksum, "png error"},
        {"broken deflate stream", pngFile(header(2, 2, 8, 0), {chunk("IDAT", brokenStream)}), "png error"},
        {"no image data", pngFile(header(2, 2, 8, 0), {}), "png error"},
        {"too little image data", pngFile(header(2, 3, 8, 0), {chunk("IDAT", goodIdat)}), "png error"},
        {"grey of depth 3", pngFile(header(2, 2, 3, 0), {chunk("IDAT", goodIdat)}), "png error"},
        {"rgb of depth 4", pngFile(header(2, 2, 4, 2), {chunk("IDAT", goodIdat)}), "png error"},
        {"palette without PLTE", pngFile(header(2, 2, 8, 3), {chunk("IDAT", goodIdat)}), "png error"},
        {"zero width", pngFile(header(0, 2, 8, 0), {chunk("IDAT", goodIdat)}), "png error"},
        {"signature tail", [&] {
             Bytes b = pngFile(header(2, 2, 8, 0), {chunk("IDAT", goodIdat)});
             b[5] = 0;
             return b;
         }(),
         "png error"},
        // Far more pixels than its few bytes could inflate to: refused before
        // memory for them is set aside.
        {"size beyond its data", pngFile(header(100000, 100000, 8, 6), {chunk("IDAT", goodIdat)}),
         "cannot come from"},
    };
    for (const auto& c : cases) {
        LogCapture log;
        MemoryTexture texture;
        EXPECT_FALSE(decode(c.file, texture)) << c.what;
        EXPECT_TRUE(isBlankFailureImage(texture)) << c.what;
        EXPECT_TRUE(log.contains(c.message)) << c.what << ": " << log.text();
    }
    // The intact file decodes, so each case above fails for its own damage.
    MemoryTexture texture;
    EXPECT_TRUE(decode(pngFile(header(2, 2, 8, 0), {chunk("IDAT", goodIdat)}), texture));
    EXPECT_EQ(texture.getBuffer(), (Bytes{10, 10, 10, 255, 20, 20, 20, 255, 30, 30, 30, 255, 40, 40, 40, 255}));
}

TEST(PngDecoding, FlippingAnyByteNeverGivesAWrongSizedImage) {
    const Fixture& f = fixture("palette2_trns");
    LogCapture log;
    for (size_t i = 0; i < f.file.size(); ++i) {
        for (uint8_t mask : {0x01, 0x80}) {
            Bytes damaged = f.file;
            damaged[i] ^= mask;
            MemoryTexture texture;
            if (decode(damaged, texture)) {
                EXPECT_EQ(texture.getWidth(), f.info.width) << "byte " << i;
                EXPECT_EQ(texture.getHeight(), f.info.height) << "byte " << i;
            } else {
                EXPECT_TRUE(isBlankFailureImage(texture)) << "byte " << i;
            }
        }
    }
}

}  // namespace
