// PNG files of every colour type and bit depth, made by the fixture script
// with the pixels they must decode to, through the default libpng hook; and
// files made here whose sizes their data or memory cannot back.
#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/address_sanitizer.h"
#include "engine/render/gl_api.h"
#include "engine/render/image_decoding.h"
#include "engine/render/memory_texture.h"
#include "image_test_support.h"
#include "tests/support/gl/gl_test_context.h"
#include "tests/support/zlib_stream.h"

#if VEK_ADDRESS_SANITIZER
// AddressSanitizer's allocation hook (its header does not come with every compiler).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                                         void (*onFree)(const volatile void*));
#endif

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

// The largest single heap block asked for, on any thread, while one lives:
// seen through AddressSanitizer's allocation hook, which the unit tests
// always run under.
class LargestAllocation {
public:
    static bool available() {
#if VEK_ADDRESS_SANITIZER
        return true;
#else
        return false;
#endif
    }
    LargestAllocation() {
#if VEK_ADDRESS_SANITIZER
        static std::once_flag installed;
        std::call_once(installed, [] { __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree); });
#endif
        largest = 0;
        watching = true;
    }
    ~LargestAllocation() { watching = false; }
    LargestAllocation(const LargestAllocation&) = delete;
    LargestAllocation& operator=(const LargestAllocation&) = delete;
    size_t bytes() const { return largest; }

private:
    static void onMalloc(const volatile void*, size_t size) {
        if (!watching)
            return;
        size_t seen = largest;
        while (size > seen && !largest.compare_exchange_weak(seen, size)) {
        }
    }
    static void onFree(const volatile void*) {}

    static inline std::atomic<bool> watching{false};
    static inline std::atomic<size_t> largest{0};
};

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

Bytes deflate(const Bytes& raw) { return test_support::zlibCompress(raw); }
Bytes deflateBest(const Bytes& raw) { return test_support::zlibCompress(raw, Z_BEST_COMPRESSION); }

Bytes interlacedHeader(uint32_t width, uint32_t height, uint8_t depth, uint8_t colour) {
    Bytes ihdr = header(width, height, depth, colour);
    ihdr[12] = 1;  // Adam7
    return ihdr;
}

// A text chunk of about `size` bytes: ancillary, so it may make a file as
// long as it likes without adding any pixels.
Bytes textChunk(size_t size) {
    Bytes text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0};
    text.resize(size, 'x');
    return chunk("tEXt", text);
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
        {"size beyond its data", pngFile(header(16000, 16000, 8, 6), {chunk("IDAT", goodIdat)}),
         "cannot come from"},
        {"sides beyond the largest picture", pngFile(header(100000, 100000, 8, 6), {chunk("IDAT", goodIdat)}),
         "exceed the largest texture of 16384 x 16384 pixels"},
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

// Bytes of an all-zero image's filtered rows (filter byte 0, samples 0),
// pass by pass for Adam7 as the PNG standard lays the passes out.
Bytes zeroRows(uint32_t width, uint32_t height, unsigned bitsPerPixel, bool interlaced) {
    struct Pass {
        uint32_t x0, y0, dx, dy;
    };
    const std::vector<Pass> passes = interlaced ? std::vector<Pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8},
                                                                    {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2},
                                                                    {0, 1, 1, 2}}
                                                : std::vector<Pass>{{0, 0, 1, 1}};
    size_t size = 0;
    for (const Pass& p : passes) {
        size_t columns = 0, rows = 0;
        for (uint32_t x = p.x0; x < width; x += p.dx)
            ++columns;
        for (uint32_t y = p.y0; y < height; y += p.dy)
            ++rows;
        if (columns > 0)
            size += rows * (1 + (columns * bitsPerPixel + 7) / 8);
    }
    return Bytes(size, 0);
}

// Each file claims more pixels than its image data could inflate to, or
// sides larger than any picture drawn: it fails at once, saying why, and no
// large block is ever set aside for it.
TEST(PngDecoding, ImagesBeyondTheirDataOrTheLargestPictureFailBeforeAnyPixelMemory) {
    const Bytes emptyBlock = chunk("IDAT", deflate({}));
    struct Case {
        const char* what;
        Bytes file;
        const char* message;
    };
    const Case cases[] = {
        {"8000 x 8000 at 1 bit, one empty data block, padded to 8.3 KB",
         pngFile(header(8000, 8000, 1, 0), {textChunk(8300), emptyBlock}), "cannot come from 8 bytes of image data"},
        {"the same interlaced", pngFile(interlacedHeader(8000, 8000, 1, 0), {textChunk(8300), emptyBlock}),
         "cannot come from 8 bytes of image data"},
        {"16000 x 16000 at 1 bit, padded to 110 KB",
         pngFile(header(16000, 16000, 1, 0), {textChunk(110000), emptyBlock}), "cannot come from"},
        {"palette of 8000 x 8000 at 1 bit, padded",
         pngFile(header(8000, 8000, 1, 3), {chunk("PLTE", {0, 0, 0, 255, 255, 255}), textChunk(8300), emptyBlock}),
         "cannot come from"},
        {"image data cut off by the end of the file", [] {
             Bytes b = pngFile(header(8000, 8000, 1, 0), {chunk("IDAT", Bytes(8000, 0))});
             b.resize(b.size() - 7000);
             return b;
         }(),
         "cannot come from"},
        // Enough image data for every row, but a side over the largest
        // picture a GPU takes.
        {"16385 x 16384 at 1 bit with data for all its rows",
         pngFile(header(16385, 16384, 1, 0), {chunk("IDAT", Bytes(40000, 0))}),
         "exceed the largest texture of 16384 x 16384 pixels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        MemoryTexture texture;
        Bytes bytes = c.file;
        bool decoded = true;
        size_t largest = 0;
        {
            LargestAllocation watch;
            decoded = texture.initFromBuffer(bytes, false, TextureFormat::undefined);
            largest = watch.bytes();
        }
        EXPECT_FALSE(decoded);
        EXPECT_TRUE(isBlankFailureImage(texture));
        EXPECT_TRUE(log.contains(c.message)) << log.text();
        // The failure image keeps the capacity of any pixel buffer made before it.
        EXPECT_LT(texture.getBuffer().capacity(), size_t(1) << 20);
        if (LargestAllocation::available()) {
            EXPECT_LT(largest, size_t(1) << 20);
        }
    }
}

// Deflate's best is about 1032 bytes out for one in; images compressed that
// well, interlaced or not, at any bit depth, are not taken for damaged ones.
TEST(PngDecoding, TheMostCompressibleImagesStillDecode) {
    struct Case {
        const char* what;
        uint32_t width, height;
        uint8_t depth;
        bool interlaced;
    };
    const Case cases[] = {
        {"grey, 8 bits", 2048, 2048, 8, false},
        {"grey, 1 bit", 4096, 1024, 1, false},
        {"grey, 8 bits, interlaced", 2048, 2048, 8, true},
        {"grey, 1 bit, interlaced", 4096, 1024, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes rows = zeroRows(c.width, c.height, c.depth, c.interlaced);
        const Bytes data = deflateBest(rows);
        EXPECT_GT(rows.size() / data.size(), 900u) << "not compressed near deflate's best";
        const Bytes ihdr = c.interlaced ? interlacedHeader(c.width, c.height, c.depth, 0)
                                        : header(c.width, c.height, c.depth, 0);
        MemoryTexture texture;
        ASSERT_TRUE(decode(pngFile(ihdr, {chunk("IDAT", data)}), texture));
        EXPECT_EQ(texture.getWidth(), int(c.width));
        EXPECT_EQ(texture.getHeight(), int(c.height));
        const Bytes& pixels = texture.getBuffer();
        EXPECT_EQ(Bytes(pixels.begin(), pixels.begin() + 4), (Bytes{0, 0, 0, 255}));
        EXPECT_EQ(Bytes(pixels.end() - 4, pixels.end()), (Bytes{0, 0, 0, 255}));
    }
}

// No GL driver takes a texture beyond its largest side, so while one exists
// such images are refused before decoding; without one the largest side of
// a picture any terminal draws is the bound.
TEST(PngDecoding, ImagesBeyondTheDriversLargestTextureAreRefusedWhileItExists) {
    GLint largest = 0;
    const auto zeroImage = [](uint32_t width, uint32_t height) {
        return pngFile(header(width, height, 8, 0), {chunk("IDAT", deflateBest(zeroRows(width, height, 8, false)))});
    };
    {
        engine::test::GlDrawing gl(engine::test::GlKind::desktop);
        ASSERT_TRUE(gl.ok()) << gl.error();
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
        ASSERT_GT(largest, 0);
        EXPECT_EQ(largestTextureSide(), largest);
        const uint32_t side = uint32_t(largest);
        for (const auto& [width, height] : {std::pair{side + 1, 1u}, std::pair{1u, side + 1}}) {
            SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
            LogCapture log;
            MemoryTexture texture;
            EXPECT_FALSE(decode(zeroImage(width, height), texture));
            EXPECT_TRUE(log.contains("exceed the largest texture of " + std::to_string(side))) << log.text();
        }
        MemoryTexture texture;
        EXPECT_TRUE(decode(zeroImage(side, 1), texture));
        EXPECT_TRUE(decode(zeroImage(1, side), texture));
    }
    EXPECT_EQ(largestTextureSide(), 0);
    MemoryTexture texture;
    EXPECT_TRUE(decode(zeroImage(uint32_t(kLargestPictureSide), 1), texture));
    EXPECT_FALSE(decode(zeroImage(uint32_t(kLargestPictureSide) + 1, 1), texture));
}

// A picture the GPU holds is decoded whatever memory its decode takes: a
// palette picture of 16,384 x 7,300 pixels sets aside 9 bytes a pixel (the
// texture, the indices and the expanded colours), over 1 GiB.
TEST(PngDecoding, APictureWithinTheLargestTextureIsDecodedWhateverItsDecodeTakes) {
    const uint32_t width = uint32_t(kLargestPictureSide), height = 7300;
    const Bytes file = pngFile(header(width, height, 8, 3),
                               {chunk("PLTE", {10, 20, 30}), chunk("IDAT", deflateBest(zeroRows(width, height, 8, false)))});
    LogCapture log;
    MemoryTexture texture;
    ASSERT_TRUE(decode(file, texture)) << log.text();
    EXPECT_EQ(texture.getWidth(), int(width));
    EXPECT_EQ(texture.getHeight(), int(height));
    const Bytes& pixels = texture.getBuffer();
    EXPECT_EQ(Bytes(pixels.end() - 4, pixels.end()), (Bytes{10, 20, 30, 255}));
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

namespace {

// The lines of a capture that hold anything.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        if (end > start)
            lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// A test's own lowered limit, put back when it ends.
class LargestSideOverride {
public:
    explicit LargestSideOverride(int side) : _before(largestTextureSide()) { setLargestTextureSide(side); }
    ~LargestSideOverride() { setLargestTextureSide(_before); }

private:
    int _before;
};

}  // namespace

// An index past the palette has no colour: it is drawn opaque black, as
// the reference decoder draws it, and a line says how many pixels have one,
// at every bit depth.
TEST(PngDecoding, IndexesBeyondThePaletteAreDrawnBlackAndSaid) {
    const Bytes palette = {255, 0, 0, 0, 0, 255};  // red, blue
    const Bytes trns = {128};                       // red half transparent
    const Bytes red = {255, 0, 0, 128}, blue = {0, 0, 255, 255}, black = {0, 0, 0, 255};
    const auto pixels = [](std::initializer_list<Bytes> list) {
        Bytes out;
        for (const Bytes& p : list)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    struct Case {
        const char* what;
        uint8_t depth;
        int colours;
        Bytes row;  // filter byte, then three packed indexes
        Bytes expected;
    };
    const Case cases[] = {
        {"8 bits", 8, 2, {0, 0, 1, 7}, pixels({red, blue, black})},
        {"2 bits", 2, 2, {0, 0b00011100}, pixels({red, blue, black})},
        {"1 bit of a one-colour palette", 1, 1, {0, 0b01000000}, pixels({red, black, red})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes colours(palette.begin(), palette.begin() + 3 * c.colours);
        const Bytes file = pngFile(header(3, 1, c.depth, 3),
                                   {chunk("PLTE", colours), chunk("tRNS", trns), chunk("IDAT", deflate(c.row))});
        LogCapture log;
        MemoryTexture texture;
        texture.setName("pictures/lamp.png");
        ASSERT_TRUE(decode(file, texture));
        EXPECT_EQ(texture.getBuffer(), c.expected);
        EXPECT_TRUE(log.contains("png: 1 pixels have a palette index beyond the palette of " +
                                 std::to_string(c.colours) + " colours and are drawn black (file 'pictures/lamp.png')"))
            << log.text();
    }
}

// Whatever a decoder says of a file whose texture is named after it, every
// line names the file: libpng's errors and warnings, the driver's limit,
// the failure, and those of the other decoders.
TEST(PngDecoding, EveryLineOfADecodeNamesItsFile) {
    const Bytes rows = {0, 10, 20, 0, 30, 40};
    Bytes badChecksum = pngFile(header(2, 2, 8, 0), {chunk("IDAT", deflate(rows))});
    badChecksum[badChecksum.size() - 13] ^= 1;
    // An sRGB chunk of the wrong length is only warned about.
    const Bytes warned = pngFile(header(2, 2, 8, 0), {chunk("sRGB", {0, 0}), chunk("IDAT", deflate(rows))});
    const Bytes wide = pngFile(header(5, 1, 8, 0), {chunk("IDAT", deflate({0, 1, 2, 3, 4, 5}))});
    Bytes tga24(18, 0);
    tga24[2] = 2, tga24[12] = 1, tga24[14] = 1, tga24[16] = 24;
    Bytes tgaWide(18 + 5 * 4, 0);
    tgaWide[2] = 2, tgaWide[12] = 5, tgaWide[14] = 1, tgaWide[16] = 32;
    struct Case {
        const char* what;
        Bytes file;
        const char* line;
    };
    const Case cases[] = {
        {"damaged", badChecksum, "png error: "},
        {"warned about", warned, "png: "},
        {"wider than the driver takes", wide, "png error: 5 x 1 pixels exceed the largest texture of 4 x 4 pixels"},
        {"a TGA of 24 bits", tga24, "tga 32bpp only supported"},
        {"a TGA wider than the driver takes", tgaWide, "tga error: 5 x 1 pixels exceed the largest texture of 4 x 4"},
    };
    const LargestSideOverride limit(4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        MemoryTexture texture;
        texture.setName("pictures/gold.png");
        decode(c.file, texture);
        EXPECT_TRUE(log.contains(c.line)) << log.text();
        const std::vector<std::string> lines = linesOf(log.text());
        EXPECT_FALSE(lines.empty());
        for (const std::string& line : lines)
            EXPECT_NE(line.find("(file 'pictures/gold.png')"), std::string::npos) << line;
    }
}
