/*
 * Pins down the texture format helpers: the text, pixel size and compressed flag of each format
 * number, and the reading of a format from text. Two tables drive parameterised tests, one from
 * number to properties and one from text to number. A loop then joins both directions by turning
 * each format into text and back. The tests share no state, need no GL context and can run in any
 * order.
 */
#include "engine/render/texture_format.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using namespace engine;

// Casts without a range check, so that the tables can also pass numbers no format has, such as 18
// and 0xFFFFFFFF.
TextureFormat formatOf(unsigned value) { return static_cast<TextureFormat>(value); }

// The rows hold plain numbers instead of enumerators, so renumbering the formats makes the tests
// fail.
struct FormatRow {
    unsigned value;
    const char* text;
    // Zero for compressed formats, which have no whole number of bytes per pixel, and also for
    // undefined and unknown values.
    int bytesPerPixel;
    bool compressed;
};

// GoogleTest finds this overload by the argument's type; without it a failing row would be shown
// as raw bytes, pointer included.
void PrintTo(const FormatRow& row, std::ostream* os) { *os << "value " << row.value; }

class FormatTable : public ::testing::TestWithParam<FormatRow> {};

TEST_P(FormatTable, TextSizeAndKind) {
    const FormatRow& row = GetParam();
    const TextureFormat format = formatOf(row.value);
    // Compares the characters; EXPECT_EQ on two char pointers would compare addresses.
    EXPECT_STREQ(textureFormatToString(format), row.text) << row.value;
    EXPECT_EQ(getBytesPerPixel(format), row.bytesPerPixel) << row.value;
    EXPECT_EQ(isCompressedFormat(format), row.compressed) << row.value;
}

// Text and size are independent: 5 and 10 have no text yet still report 4 and 2 bytes. The last
// two rows lie outside the named formats and must give the fallback values.
INSTANTIATE_TEST_SUITE_P(
    Formats, FormatTable,
    ::testing::Values(FormatRow{0, "undefined", 0, false},
                      FormatRow{1, "A8", 1, false},
                      FormatRow{2, "L8", 1, false},
                      FormatRow{3, "A8L8", 2, false},
                      FormatRow{4, "R8G8B8A8", 4, false},
                      FormatRow{5, "unknown", 4, false},  // B8G8R8A8 has no text form
                      FormatRow{6, "R8G8B8", 3, false},
                      FormatRow{7, "R5G5B5A1", 2, false},
                      FormatRow{8, "R4G4B4A4", 2, false},
                      FormatRow{9, "R5G6B5", 2, false},
                      FormatRow{10, "unknown", 2, false},  // B5G6R5 neither
                      FormatRow{11, "PVRTC_2RGB", 0, true},
                      FormatRow{12, "PVRTC_2RGBA", 0, true},
                      FormatRow{13, "PVRTC_4RGB", 0, true},
                      FormatRow{14, "PVRTC_4RGBA", 0, true},
                      FormatRow{15, "PVRTCII_2", 0, true},
                      FormatRow{16, "PVRTCII_4", 0, true},
                      FormatRow{17, "ETC1", 0, true},
                      FormatRow{18, "unknown", 0, false},
                      FormatRow{0xFFFFFFFFu, "unknown", 0, false}));

struct NameRow {
    const char* text;
    unsigned value;
};

// The quotes make the empty text and a trailing space visible in the output.
void PrintTo(const NameRow& row, std::ostream* os) { *os << '"' << row.text << '"'; }

class FormatNameTable : public ::testing::TestWithParam<NameRow> {};

TEST_P(FormatNameTable, ReadsName) {
    const NameRow& row = GetParam();
    EXPECT_EQ(textureFormatFromString(row.text), formatOf(row.value)) << '"' << row.text << '"';
}

// Letter case does not matter, and short digit forms are accepted, so 565 reads as 9. The text
// must match as a whole: one letter missing or one space too many gives 0, the same result as for
// undefined.
INSTANTIATE_TEST_SUITE_P(
    Formats, FormatNameTable,
    ::testing::Values(NameRow{"R8G8B8A8", 4}, NameRow{"r8g8b8a8", 4}, NameRow{"r8G8b8A8", 4},
                      NameRow{"8888", 4}, NameRow{"888", 6}, NameRow{"R8G8B8", 6},
                      NameRow{"565", 9}, NameRow{"r5g6b5", 9}, NameRow{"5551", 7},
                      NameRow{"4444", 8}, NameRow{"A8", 1}, NameRow{"l8", 2}, NameRow{"a8l8", 3},
                      NameRow{"pvrtc_2rgb", 11}, NameRow{"PVRTC_2RGBA", 12}, NameRow{"PVRTC_4RGB", 13},
                      NameRow{"PVRTC_4RGBA", 14}, NameRow{"PVRTCII_2", 15}, NameRow{"pvrtcii_4", 16},
                      NameRow{"etc1", 17},
                      NameRow{"B8G8R8A8", 0},  // no such form
                      NameRow{"B5G6R5", 0}, NameRow{"", 0}, NameRow{"undefined", 0},
                      NameRow{"unknown", 0}, NameRow{"R8G8B8A", 0}, NameRow{"R8G8B8A8 ", 0}));

TEST(FormatName, EveryNamedFormatReadsBackFromItsText) {
    // The upper bound is inclusive, so the last format is tested too.
    for (unsigned value = 1; value <= kLastTextureFormat; ++value) {
        const TextureFormat format = formatOf(value);
        const std::string text = textureFormatToString(format);
        // Formats 5 and 10 share this text, and it reads back as 0, so the round trip cannot hold
        // for them.
        if (text == "unknown")
            continue;
        EXPECT_EQ(textureFormatFromString(text), format) << text;
    }
}

TEST(FormatName, NullTextIsUndefined) {
    // The cast gives the null the type of a C string, so the call tests a missing text and not an
    // empty one.
    EXPECT_EQ(textureFormatFromString(static_cast<const char*>(nullptr)), TextureFormat::undefined);
}

}  // namespace
