/*
 * Checks the image conversions against a small reference: one function turns stored bytes into
 * channels from 0 to 255, another packs channels back, and a third says which alpha a destination
 * keeps for premultiplying. Tables of literal bytes pin the rules down without the reference, a
 * sweep covers all 16-bit words, and a pairwise test runs ten formats against each other with
 * padded and bottom-up rows. Further tests cover refusals, plain and flipped copies, and fills.
 * Destinations are often filled with a pattern or guard value first, so bytes that should stay
 * untouched are compared as well.
 */
#include "engine/render/pixel_conversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "image_test_support.h"

namespace {

using namespace engine;
using imagetest::Bytes;

// The channel rules written out once more, formula by formula, as the
// yardstick for the generated conversions.
struct Rgba {
    // Plain ints leave room for intermediate results: 255 * 255 = 65,025 when multiplying by
    // alpha, and up to 765 when averaging three channels.
    int r, g, b, a;
};

// Scales and rounds down, which is not the same as repeating the upper bits: 4 becomes 1020 / 31 =
// 32, where bit repetition would give 33. 31 still reaches 255.
int expand5(int v) { return v * 255 / 31; }
// Same rule for a 6-bit field: 1 becomes 4 and 63 becomes 255.
int expand6(int v) { return v * 255 / 63; }
// The low byte comes first whatever the machine's byte order, so {0x21, 0x08} is 0x0821. Going
// byte by byte also allows a pixel at an odd address.
int word(const uint8_t* p) { return p[0] | (p[1] << 8); }
void putWord(uint8_t* p, int w) {
    p[0] = uint8_t(w & 0xFF);
    p[1] = uint8_t(w >> 8);
}

Rgba referenceRead(TextureFormat format, const uint8_t* p) {
    // Read for two-byte formats alone, so that a one-byte pixel at the end of a buffer is not
    // overrun. A8L8 has two bytes as well but ignores the word.
    const int w = getBytesPerPixel(format) == 2 ? word(p) : 0;
    switch (format) {
    // An alpha-only pixel reads as white with that alpha, so its colour survives a multiply or a
    // tint.
    case TextureFormat::A8: return {255, 255, 255, p[0]};
    case TextureFormat::L8:
    // A8L8 shares the L8 rule: its stored alpha is not read, and the pixel counts as opaque.
    case TextureFormat::A8L8: return {p[0], p[0], p[0], 255};
    case TextureFormat::R8G8B8A8: return {p[0], p[1], p[2], p[3]};
    case TextureFormat::B8G8R8A8: return {p[2], p[1], p[0], p[3]};
    case TextureFormat::R8G8B8: return {p[0], p[1], p[2], 255};
    case TextureFormat::R5G5B5A1:
        return {expand5((w >> 11) & 31), expand5((w >> 6) & 31), expand5((w >> 1) & 31), (w & 1) ? 255 : 0};
    case TextureFormat::R4G4B4A4:
        // 17 spreads four bits exactly over the range: 15 * 17 = 255, and 0xB becomes 187.
        return {17 * ((w >> 12) & 15), 17 * ((w >> 8) & 15), 17 * ((w >> 4) & 15), 17 * (w & 15)};
    case TextureFormat::R5G6B5: return {expand5((w >> 11) & 31), expand6((w >> 5) & 63), expand5(w & 31), 255};
    case TextureFormat::B5G6R5: return {expand5(w & 31), expand6((w >> 5) & 63), expand5((w >> 11) & 31), 255};
    // A format without a rule fails the test instead of being compared with made-up channels.
    default: ADD_FAILURE() << "no reader"; return {};
    }
}

void referenceWrite(TextureFormat format, uint8_t* p, Rgba c) {
    switch (format) {
    case TextureFormat::A8: p[0] = uint8_t(c.a); break;
    case TextureFormat::L8:
    // For A8L8 this writes byte 0 and leaves byte 1, the alpha, as it was. The expected buffer
    // must therefore start with the same contents as the destination.
    case TextureFormat::A8L8: p[0] = uint8_t((c.r + c.g + c.b) / 3); break;
    case TextureFormat::R8G8B8A8:
        p[0] = uint8_t(c.r), p[1] = uint8_t(c.g), p[2] = uint8_t(c.b), p[3] = uint8_t(c.a);
        break;
    case TextureFormat::B8G8R8A8:
        p[0] = uint8_t(c.b), p[1] = uint8_t(c.g), p[2] = uint8_t(c.r), p[3] = uint8_t(c.a);
        break;
    case TextureFormat::R8G8B8: p[0] = uint8_t(c.r), p[1] = uint8_t(c.g), p[2] = uint8_t(c.b); break;
    // Packing cuts off low bits without rounding, and the alpha bit is the top bit of the channel:
    // 128 sets it, 127 does not. Cutting also undoes the expansion on reading: a field of 4
    // expands to 32, and 32 >> 3 is 4 again.
    case TextureFormat::R5G5B5A1: putWord(p, (c.r >> 3) << 11 | (c.g >> 3) << 6 | (c.b >> 3) << 1 | c.a >> 7); break;
    case TextureFormat::R4G4B4A4: putWord(p, (c.r >> 4) << 12 | (c.g >> 4) << 8 | (c.b >> 4) << 4 | c.a >> 4); break;
    case TextureFormat::R5G6B5: putWord(p, (c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3); break;
    case TextureFormat::B5G6R5: putWord(p, (c.b >> 3) << 11 | (c.g >> 2) << 5 | c.r >> 3); break;
    default: ADD_FAILURE() << "no writer";
    }
}

// Gives the alpha as it will read after being squeezed into the destination, so that colour and
// stored alpha agree. 0x9F keeps its upper four bits, 9, and becomes 9 * 17 = 153. Formats without
// an alpha of their own to match get 255, which leaves the colour unchanged.
int referenceKeptAlpha(TextureFormat destination, int a) {
    switch (destination) {
    case TextureFormat::R8G8B8A8:
    case TextureFormat::B8G8R8A8:
    // A8L8 is multiplied by the full source alpha even though the writer does not store that
    // alpha.
    case TextureFormat::A8L8: return a;
    case TextureFormat::R4G4B4A4: return (a >> 4) * 17;
    case TextureFormat::R5G5B5A1: return a >= 128 ? 255 : 0;
    default: return 255;
    }
}

const TextureFormat kPixelFormats[] = {
    TextureFormat::A8,       TextureFormat::L8,       TextureFormat::A8L8,     TextureFormat::R8G8B8A8,
    TextureFormat::B8G8R8A8, TextureFormat::R8G8B8,   TextureFormat::R5G5B5A1, TextureFormat::R4G4B4A4,
    TextureFormat::R5G6B5,   TextureFormat::B5G6R5,
};

Bytes patternBytes(size_t size, unsigned seed) {
    Bytes bytes(size);
    // A fixed seed gives the same bytes on each run, so a failing pair can be repeated. Unsigned
    // arithmetic wraps by definition, which this generator relies on.
    unsigned state = seed * 2654435761u + 1;
    for (auto& b : bytes) {
        state = state * 1103515245u + 12345u;
        // Takes bits 16 to 23, because the lowest bits of such a generator repeat after very few
        // steps.
        b = uint8_t(state >> 16);
    }
    return bytes;
}

// One pixel of a format from the given bytes, read back as RGBA bytes.
std::vector<int> toRgba(TextureFormat format, Bytes pixel) {
    uint8_t out[4] = {};
    // The pixel forms one row by itself, so its byte count serves as the pitch.
    convertImage(ImageData(1, 1, int(pixel.size()), format, pixel.data()),
                 ImageData(1, 1, 4, TextureFormat::R8G8B8A8, out));
    return {out[0], out[1], out[2], out[3]};
}

// RGBA bytes written into one pixel of a format over the given previous bytes.
Bytes fromRgba(TextureFormat format, std::vector<uint8_t> rgba, Bytes previous, bool premultiplied = false) {
    const ImageData source(1, 1, 4, TextureFormat::R8G8B8A8, rgba.data());
    // The view points into the by-value parameter, so the conversion changes that copy and the
    // caller's bytes stay as they are. The earlier contents matter for formats that write part of
    // a pixel.
    const ImageData destination(1, 1, int(previous.size()), format, previous.data());
    if (premultiplied)
        convertImagePremultiplied(source, destination);
    else
        convertImage(source, destination);
    return previous;
}

struct ReadCase {
    TextureFormat format;
    Bytes pixel;
    std::vector<int> rgba;
};

TEST(PixelConversion, ReadsEachSourceFormatAsItsChannels) {
    // The 16-bit rows list the low byte first. {0x01, 0xF8} is 0xF801: red 31 and the alpha bit.
    // {0x3E, 0x00} is 0x003E: blue 31 and no alpha. {0x4B, 0x1F} is 0x1F4B: nibbles 1, 15, 4 and
    // 11, times 17. In B5G6R5 the low five bits are red, so 0x001F is pure red.
    const ReadCase cases[] = {
        {TextureFormat::A8, {77}, {255, 255, 255, 77}},
        {TextureFormat::L8, {90}, {90, 90, 90, 255}},
        {TextureFormat::A8L8, {90, 7}, {90, 90, 90, 255}},  // the alpha byte is not read
        {TextureFormat::R8G8B8A8, {10, 20, 30, 40}, {10, 20, 30, 40}},
        {TextureFormat::B8G8R8A8, {10, 20, 30, 40}, {30, 20, 10, 40}},
        {TextureFormat::R8G8B8, {10, 20, 30}, {10, 20, 30, 255}},
        {TextureFormat::R5G6B5, {0xFF, 0xFF}, {255, 255, 255, 255}},
        {TextureFormat::R5G6B5, {0x21, 0x08}, {8, 4, 8, 255}},  // word 0x0821: 1 in each field
        {TextureFormat::B5G6R5, {0x1F, 0x00}, {255, 0, 0, 255}},
        {TextureFormat::R5G5B5A1, {0x01, 0xF8}, {255, 0, 0, 255}},
        {TextureFormat::R5G5B5A1, {0x3E, 0x00}, {0, 0, 255, 0}},
        {TextureFormat::R4G4B4A4, {0x4B, 0x1F}, {17, 255, 68, 187}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toRgba(c.format, c.pixel), c.rgba) << textureFormatToString(c.format);
}

TEST(PixelConversion, ExpandsEverySixteenBitWordByTheFieldRules) {
    for (TextureFormat format : {TextureFormat::R5G5B5A1, TextureFormat::R4G4B4A4, TextureFormat::R5G6B5,
                                 TextureFormat::B5G6R5}) {
        Bytes words(65536 * 2);
        for (int w = 0; w < 65536; ++w)
            putWord(&words[size_t(w) * 2], w);
        Bytes rgba(65536 * 4);
        // 256 x 256 pixels make exactly 65,536, and the pitches of 512 and 1024 leave no padding,
        // so pixel number w holds the word w on both sides.
        convertImage(ImageData(256, 256, 512, format, words.data()),
                     ImageData(256, 256, 1024, TextureFormat::R8G8B8A8, rgba.data()));
        for (int w = 0; w < 65536; ++w) {
            const Rgba expected = referenceRead(format, &words[size_t(w) * 2]);
            const uint8_t* got = &rgba[size_t(w) * 4];
            const std::vector<int> wanted = {expected.r, expected.g, expected.b, expected.a};
            // Fatal on purpose: one wrong rule could otherwise print tens of thousands of
            // failures.
            ASSERT_EQ(std::vector<int>(got, got + 4), wanted) << textureFormatToString(format) << " word " << w;
        }
    }
}

struct WriteCase {
    TextureFormat format;
    std::vector<uint8_t> rgba;
    Bytes previous;
    Bytes stored;
};

TEST(PixelConversion, WritesEachDestinationFormatFromItsChannels) {
    // Worked through for R5G5B5A1: {255, 0, 8, 128} packs to 31 << 11 | 1 << 1 | 1 = 0xF803, and
    // {0, 255, 0, 127} to 31 << 6 = 0x07C0 with the alpha bit clear. The second L8 row sums to
    // 764, and 764 / 3 drops the remainder to give 254.
    const WriteCase cases[] = {
        {TextureFormat::A8, {10, 20, 30, 40}, {0}, {40}},
        {TextureFormat::L8, {10, 20, 30, 40}, {0}, {20}},
        {TextureFormat::L8, {255, 255, 254, 0}, {0}, {254}},  // integer division
        {TextureFormat::A8L8, {10, 20, 30, 40}, {0, 99}, {20, 99}},  // byte 1 left as it was
        {TextureFormat::B8G8R8A8, {10, 20, 30, 40}, {0, 0, 0, 0}, {30, 20, 10, 40}},
        {TextureFormat::R8G8B8, {10, 20, 30, 40}, {0, 0, 0}, {10, 20, 30}},
        {TextureFormat::R5G5B5A1, {255, 0, 8, 128}, {0, 0}, {0x03, 0xF8}},
        {TextureFormat::R5G5B5A1, {0, 255, 0, 127}, {0, 0}, {0xC0, 0x07}},
        {TextureFormat::R4G4B4A4, {0x1F, 0xFF, 0x40, 0xB0}, {0, 0}, {0x4B, 0x1F}},
        {TextureFormat::R5G6B5, {8, 4, 8, 0}, {0, 0}, {0x21, 0x08}},
        {TextureFormat::B5G6R5, {255, 0, 0, 0}, {0, 0}, {0x1F, 0x00}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fromRgba(c.format, c.rgba, c.previous), c.stored) << textureFormatToString(c.format);
}

TEST(PixelConversion, PremultipliesByTheAlphaTheDestinationKeeps) {
    // In the first row 255 * 128 / 255 = 128 and 128 * 128 / 255 = 64, rounded down. For A8L8 with
    // alpha 51 the channels become 18, 30 and 48, whose mean is 32; L8 takes the mean of 90, 150
    // and 240, which is 160. R5G6B5 stays white at alpha 0 because it has no alpha to keep.
    const WriteCase cases[] = {
        {TextureFormat::R8G8B8A8, {255, 128, 0, 128}, {0, 0, 0, 0}, {128, 64, 0, 128}},
        {TextureFormat::B8G8R8A8, {255, 128, 0, 128}, {0, 0, 0, 0}, {0, 64, 128, 128}},
        // Alpha 127 keeps no colour and no alpha bit; 128 keeps both.
        {TextureFormat::R5G5B5A1, {255, 255, 255, 127}, {0, 0}, {0x00, 0x00}},
        {TextureFormat::R5G5B5A1, {255, 255, 255, 128}, {0, 0}, {0xFF, 0xFF}},
        // Alpha 0x9F holds as 0x99 in four bits: 255 * 0x99 / 255.
        {TextureFormat::R4G4B4A4, {255, 255, 255, 0x9F}, {0, 0}, {0x99, 0x99}},
        // L8 averages the plain colour, A8L8 the multiplied one.
        {TextureFormat::L8, {90, 150, 240, 51}, {0}, {160}},
        {TextureFormat::A8L8, {90, 150, 240, 51}, {0, 5}, {32, 5}},
        {TextureFormat::R5G6B5, {255, 255, 255, 0}, {0, 0}, {0xFF, 0xFF}},
        {TextureFormat::A8, {255, 255, 255, 77}, {0}, {77}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fromRgba(c.format, c.rgba, c.previous, true), c.stored) << textureFormatToString(c.format);
}

// A source of 5 x 3 pixels with padded rows, optionally stored bottom-up,
// converted into a destination with padded rows whose padding must stay.
struct PairLayout {
    bool bottomUp;
    // Extra bytes at the end of each row, on both sides. An odd number makes 16-bit rows start at
    // odd offsets: 5 * 2 + 3 puts the second row at byte 13.
    int padding;
};

void checkPair(TextureFormat from, TextureFormat to, bool premultiplied, PairLayout layout) {
    const int width = 5, height = 3;
    const int sourceSize = getBytesPerPixel(from), destinationSize = getBytesPerPixel(to);
    const int sourcePitch = width * sourceSize + layout.padding;
    const int destinationPitch = width * destinationSize + layout.padding;
    Bytes source = patternBytes(size_t(sourcePitch) * height, unsigned(from) * 31 + unsigned(to));
    Bytes destination = patternBytes(size_t(destinationPitch) * height, 7);
    // Both buffers begin with the same pattern and the loop changes pixels alone, so the final
    // comparison of whole buffers also catches writes into the padding.
    Bytes expected = destination;

    // Row y of the image is stored at row (height - 1 - y) when bottom-up.
    auto sourceRow = [&](int y) { return &source[size_t(layout.bottomUp ? height - 1 - y : y) * sourcePitch]; };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* s = sourceRow(y) + x * sourceSize;
            uint8_t* d = &expected[size_t(y) * destinationPitch + x * destinationSize];
            // The same format without premultiplying is a byte copy. Going through the reader and
            // writer would lose information here: for A8L8 the alpha byte would not reach the
            // destination.
            if (from == to && !premultiplied) {
                std::copy(s, s + sourceSize, d);
                continue;
            }
            Rgba c = referenceRead(from, s);
            if (premultiplied) {
                // The multiplier comes from the destination's alpha, while the source alpha is
                // handed on as it is, since the writer does its own cut. For R5G5B5A1 an alpha of
                // 200 multiplies by 255, so the colour is kept whole.
                const int k = referenceKeptAlpha(to, c.a);
                c = {c.r * k / 255, c.g * k / 255, c.b * k / 255, c.a};
            }
            referenceWrite(to, d, c);
        }
    }

    // The data pointer is the first byte of the top image row. For a bottom-up image that is the
    // last stored row, at offset 2 * sourcePitch, and the negative pitch set next walks back to
    // the start of the buffer.
    ImageData sourceView(width, height, sourcePitch, from, sourceRow(0));
    if (layout.bottomUp)
        sourceView.pitch = -sourcePitch;
    const ImageData destinationView(width, height, destinationPitch, to, destination.data());
    if (premultiplied)
        convertImagePremultiplied(sourceView, destinationView);
    else
        convertImage(sourceView, destinationView);
    EXPECT_EQ(destination, expected) << textureFormatToString(from) << "(" << unsigned(from) << ") -> "
                                     << textureFormatToString(to) << "(" << unsigned(to) << ")"
                                     << (premultiplied ? " premultiplied" : "")
                                     << (layout.bottomUp ? " bottom-up" : "") << " padding " << layout.padding;
}

TEST(PixelConversion, EveryFormatPairFollowsTheChannelRules) {
    // Ten sources, ten destinations, two modes and four layouts make 800 conversions, the pairs of
    // a format with itself included.
    for (TextureFormat from : kPixelFormats)
        for (TextureFormat to : kPixelFormats)
            for (bool premultiplied : {false, true})
                for (PairLayout layout : {PairLayout{false, 0}, PairLayout{false, 3}, PairLayout{true, 0},
                                          PairLayout{true, 5}})
                    checkPair(from, to, premultiplied, layout);
}

TEST(PixelConversion, BottomUpSourceLandsTopRowFirst) {
    // Stored rows: C, B, A; the view starts at the last stored row.
    uint8_t stored[3] = {'C', 'B', 'A'};
    uint8_t plain[3] = {};
    uint8_t converted[12] = {};
    // Row y is read at stored + 2 - y, which gives A, B, C.
    const ImageData bottomUp(1, 3, -1, TextureFormat::L8, stored + 2);
    copyImage(bottomUp, ImageData(1, 3, 1, TextureFormat::L8, plain));
    EXPECT_EQ(std::string(plain, plain + 3), "ABC");
    convertImage(bottomUp, ImageData(1, 3, 4, TextureFormat::R8G8B8A8, converted));
    EXPECT_EQ(converted[0], 'A');
    // Byte 8 opens the third row of four-byte pixels; looking at both ends catches rows that were
    // converted in stored order.
    EXPECT_EQ(converted[8], 'C');
}

using Operation = void (*)(const ImageData&, const ImageData&);

TEST(PixelConversion, MismatchedOrUnusableViewsWriteNothing) {
    uint8_t source[64] = {1, 2, 3, 4, 5, 6, 7, 8};
    const ImageData good(2, 2, 8, TextureFormat::R8G8B8A8, source);
    // The conversions and the plain copies share one signature and one set of refusals, so the
    // same table serves all four. The copies must turn down compressed and unknown formats too,
    // although they do not interpret pixels.
    const Operation operations[] = {convertImage, convertImagePremultiplied, copyImage, copyImageFlipped};

    struct Case {
        const char* what;
        ImageData sourceView;
        ImageData destinationView;  // data filled in below
    };
    ImageData zeroPitch(2, 2, 0, TextureFormat::R8G8B8A8, source);
    ImageData noPixelSize = good;
    // Overwritten after construction, so the format still looks valid and the zero pixel size
    // alone is left as the reason to refuse.
    noPixelSize.bytesPerPixel = 0;
    const Case cases[] = {
        {"other width", good, ImageData(3, 2, 12, TextureFormat::R8G8B8A8, nullptr)},
        {"other height", good, ImageData(2, 1, 8, TextureFormat::R8G8B8A8, nullptr)},
        {"no source data", ImageData(2, 2, 8, TextureFormat::R8G8B8A8, nullptr),
         ImageData(2, 2, 8, TextureFormat::R8G8B8A8, nullptr)},
        {"zero pitch", zeroPitch, ImageData(2, 2, 8, TextureFormat::R8G8B8A8, nullptr)},
        {"no pixel size", noPixelSize, ImageData(2, 2, 8, TextureFormat::R8G8B8A8, nullptr)},
        {"compressed source", ImageData(2, 2, 8, TextureFormat::ETC1, source),
         ImageData(2, 2, 8, TextureFormat::R8G8B8A8, nullptr)},
        {"compressed destination", good, ImageData(2, 2, 8, TextureFormat::PVRTC_4RGBA, nullptr)},
        {"undefined destination", good, ImageData(2, 2, 8, TextureFormat::undefined, nullptr)},
        {"unknown destination", good, ImageData(2, 2, 8, static_cast<TextureFormat>(40), nullptr)},
        {"negative width", ImageData(-2, 2, 8, TextureFormat::R8G8B8A8, source),
         ImageData(-2, 2, 8, TextureFormat::R8G8B8A8, nullptr)},
    };
    for (const auto& c : cases) {
        for (Operation operation : operations) {
            // 64 guard bytes are more than the largest uncompressed view in the table needs (2
            // rows of 12), so an operation that did write would leave a visible change.
            Bytes destination(64, 0xEE);
            ImageData view = c.destinationView;
            view.data = destination.data();
            operation(c.sourceView, view);
            EXPECT_EQ(destination, Bytes(64, 0xEE)) << c.what;
        }
    }
    // A null destination is refused as well (nothing to observe but the absence of a crash).
    for (Operation operation : operations)
        operation(good, ImageData(2, 2, 8, TextureFormat::R8G8B8A8, nullptr));
}

TEST(PixelConversion, CopyCopiesBytesWhateverTheFormats) {
    Bytes source = patternBytes(2 * 8, 3);
    Bytes destination(2 * 8, 0);
    // Red and blue are not swapped although the two formats order them differently; convertImage
    // would swap them.
    copyImage(ImageData(2, 2, 8, TextureFormat::R8G8B8A8, source.data()),
              ImageData(2, 2, 8, TextureFormat::B8G8R8A8, destination.data()));
    EXPECT_EQ(destination, source);
}

TEST(PixelConversion, CopyIntoSmallerPixelsStaysInsideTheDestinationRows) {
    // RGBA rows of 3 pixels into L8 rows of 3 pixels with one guard byte each:
    // each row copies its first 3 bytes and the guards stay.
    Bytes source = patternBytes(3 * 12, 4);
    Bytes destination(3 * 4, 0xEE);
    // A source row has 12 bytes but a destination row has room for 3 pixels of one byte. Copying
    // by the source's row size would run over the guard and into the next row.
    copyImage(ImageData(3, 3, 12, TextureFormat::R8G8B8A8, source.data()),
              ImageData(3, 3, 4, TextureFormat::L8, destination.data()));
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(Bytes(destination.begin() + y * 4, destination.begin() + y * 4 + 3),
                  Bytes(source.begin() + y * 12, source.begin() + y * 12 + 3));
        EXPECT_EQ(destination[size_t(y) * 4 + 3], 0xEE);
    }
}

TEST(PixelConversion, FlippedCopyReversesTheRows) {
    // Pitch 2 packs the rows tightly and pitch 3 leaves a gap after each, so the flip is checked
    // with and without padding.
    for (int destinationPitch : {2, 3}) {
        uint8_t source[8] = {'a', 'A', 'b', 'B', 'c', 'C', 'd', 'D'};
        Bytes destination(size_t(destinationPitch) * 4, '.');
        copyImageFlipped(ImageData(1, 4, 2, TextureFormat::A8L8, source),
                         ImageData(1, 4, destinationPitch, TextureFormat::A8L8, destination.data()));
        // Collects the two pixel bytes of each row and skips the gap. The rows come out in reverse
        // order, but the bytes inside a row keep theirs: "dD", not "Dd".
        std::string rows;
        for (int y = 0; y < 4; ++y)
            rows += std::string(destination.begin() + y * destinationPitch,
                                destination.begin() + y * destinationPitch + 2);
        EXPECT_EQ(rows, "dDcCbBaA");
    }
}

TEST(PixelConversion, FillWritesTheColourInEveryFormat) {
    const Color color(200, 100, 50, 150);
    for (TextureFormat format : kPixelFormats) {
        const int size = getBytesPerPixel(format);
        // One spare byte per row holds pattern data that the fill must not touch.
        const int pitch = 3 * size + 1;
        Bytes pixels = patternBytes(size_t(pitch) * 2, 9);
        Bytes expected = pixels;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                referenceWrite(format, &expected[size_t(y) * pitch + x * size], {200, 100, 50, 150});
        // The colour is stored as given, without multiplying by its alpha: L8 gets (200 + 100 +
        // 50) / 3 = 116. As with conversions, the alpha byte of A8L8 keeps its earlier value.
        fillImage(ImageData(3, 2, pitch, format, pixels.data()), color);
        EXPECT_EQ(pixels, expected) << textureFormatToString(format);
    }
    Bytes compressed(32, 0xEE);
    // A block format has no single pixels to write, so the fill must leave the buffer as it found
    // it.
    fillImage(ImageData(4, 4, 8, TextureFormat::ETC1, compressed.data()), color);
    EXPECT_EQ(compressed, Bytes(32, 0xEE));
}

}  // namespace
