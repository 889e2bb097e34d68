/*
 * Checks the conversions of a color between text, integer, memory bytes and vertex word, and the
 * product of two colors. Text goes through hexToColor, which falls back to opaque white for null
 * or for five characters or fewer, and colorToHex writes eight digits that read back to the same
 * color. The integer form has red in the highest byte, while the object in memory starts with
 * alpha, so the two layouts cannot be exchanged by a plain copy.
 */
#include "engine/core/color.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

namespace {

using namespace engine;

struct HexCase {
    const char* text;
    uint32_t rgba;
};

// GoogleTest finds this by argument lookup and prints the text instead of the bytes of the struct.
void PrintTo(const HexCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class HexToColorTable : public ::testing::TestWithParam<HexCase> {};

TEST_P(HexToColorTable, ReadsText) {
    const HexCase& c = GetParam();
    EXPECT_EQ(hexToColor(c.text).rgba(), c.rgba) << '"' << c.text << '"';
}

// The length of the text, not the number of digits read, decides about alpha. In "ff00zz" the scan
// gives 0xFF00, and six characters shift it by 8 bits and add FF: 0x00FF00FF. "  ff0000" has eight
// characters, so its 0x00FF0000 stays, with alpha 0.
INSTANTIATE_TEST_SUITE_P(
    Texts, HexToColorTable,
    ::testing::Values(HexCase{"ff0000", 0xFF0000FF},      // six digits: opaque
                      HexCase{"ff000080", 0xFF000080},    // eight digits: with alpha
                      HexCase{"FFa0C0", 0xFFA0C0FF},      // digit case does not matter
                      HexCase{"abc", 0xFFFFFFFF},         // five characters or fewer: opaque white
                      HexCase{"12345", 0xFFFFFFFF},
                      HexCase{"", 0xFFFFFFFF},
                      HexCase{"0000ff", 0x0000FFFF},
                      HexCase{"1234567", 0x01234567},     // seven digits read as they are
                      HexCase{"zzzzzz", 0x000000FF},      // nothing readable: 0, then opaque
                      HexCase{"zzzzzzzz", 0x00000000},
                      HexCase{"ff00zz", 0x00FF00FF},      // the scan stops at the first non-digit
                      HexCase{"  ff0000", 0x00FF0000},    // blanks skipped, but eight characters
                      HexCase{"0x11223344", 0x11223344},
                      HexCase{"aabbccdd99", 0xBBCCDD99}));  // more than eight digits: the last eight

TEST(HexToColor, NullTextIsOpaqueWhite) {
    EXPECT_EQ(hexToColor(static_cast<const char*>(nullptr)), Color::white());
}

TEST(ColorToHex, EightLowerCaseDigits) {
    EXPECT_EQ(colorToHex(Color(255, 0, 0)), "ff0000ff");
    EXPECT_EQ(colorToHex(Color(0x0A, 0xBC, 0x01, 0x00)), "0abc0100");
}

TEST(ColorToHex, RoundTripsThroughText) {
    // 0x000000FF needs its leading zeros in the text: a bare "ff" would be read back as opaque
    // white.
    for (uint32_t value : {0x00000000u, 0xFFFFFFFFu, 0x12345678u, 0x89ABCDEFu, 0x000000FFu}) {
        const Color color(value);
        EXPECT_EQ(hexToColor(colorToHex(color)), color) << std::hex << value;
    }
}

TEST(Color, IntegerFormIsRedGreenBlueAlpha) {
    const Color c(0x11223344u);
    EXPECT_EQ(c.r(), 0x11);
    EXPECT_EQ(c.g(), 0x22);
    EXPECT_EQ(c.b(), 0x33);
    EXPECT_EQ(c.a(), 0x44);
    EXPECT_EQ(c.rgba(), 0x11223344u);
}

TEST(Color, MemoryOrderIsAlphaRedGreenBlue) {
    const Color c(0x11, 0x22, 0x33, 0x44);
    unsigned char bytes[4];
    std::memcpy(bytes, &c, sizeof bytes);
    EXPECT_EQ(bytes[0], 0x44);
    EXPECT_EQ(bytes[1], 0x11);
    EXPECT_EQ(bytes[2], 0x22);
    EXPECT_EQ(bytes[3], 0x33);
}

TEST(Color, VertexWordIsRedGreenBlueAlphaBytes) {
    const Color blue(0x0000FFFFu);
    // The bytes 00 00 FF FF read as a little-endian word give 0xFFFF0000; the expected number
    // holds for that byte order.
    EXPECT_EQ(blue.vertexWord(), 0xFFFF0000u);
    const uint32_t word = Color(0x11, 0x22, 0x33, 0x44).vertexWord();
    unsigned char bytes[4];
    std::memcpy(bytes, &word, sizeof bytes);
    EXPECT_EQ(bytes[0], 0x11);
    EXPECT_EQ(bytes[3], 0x44);
    EXPECT_EQ(Color::fromVertexWord(word), Color(0x11, 0x22, 0x33, 0x44));
}

TEST(Color, ProductsTruncate) {
    EXPECT_EQ(multiplyChannel(255, 255), 255);
    EXPECT_EQ(multiplyChannel(128, 128), 64);  // 16384 / 255 = 64.25
    EXPECT_EQ(multiplyChannel(254, 1), 0);
    EXPECT_EQ(multiplyChannel(0, 255), 0);
    // Each channel is a * b / 255 cut down: 200 * 128 / 255 = 100.39 gives 100. Premultiplying
    // does the same with the color's own alpha and leaves alpha at 128.
    EXPECT_EQ(Color(200, 100, 50, 128) * Color(128, 255, 0, 255), Color(100, 100, 0, 128));
    EXPECT_EQ(Color(255, 128, 0, 128).premultiplied(), Color(128, 64, 0, 128));
}

}  // namespace
