#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/scene/text/aligner.h"
#include "text_test_support.h"

namespace {

using engine::TextStyle;
using text_test::layOut;
using text_test::StubFont;

// Baseline 12, letters advance 10, the space 5.
struct AlignerTest : ::testing::Test {
    StubFont font{12, 12};
    TextStyle style;
    void SetUp() override {
        font.addLatin(10.0f, 5.0f);
        style.font = &font;
    }
};

TEST_F(AlignerTest, NoFontIsAnError) {
    StubFont empty;
    empty.dropFont();
    style.font = &empty;
    EXPECT_THROW(engine::text::Aligner{style}, std::runtime_error);
    style.font = nullptr;
    try {
        engine::text::Aligner aligner(style);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "aligner: no font");
    }
}

TEST_F(AlignerTest, LinesAreOneLineSkipApart) {
    style.linesOffset = 3;
    const auto layout = layOut(style, "a\nb", 100, 100);
    EXPECT_FLOAT_EQ(layout.symbol(0).y, 15.0f);
    EXPECT_FLOAT_EQ(layout.symbol(2).y, 30.0f);
    EXPECT_EQ(layout.bounds.h, 30);
    EXPECT_EQ(layout.bounds.y, 0);
}

TEST_F(AlignerTest, BaselineAlignmentPutsTheFirstBaselineOnTheTop) {
    style.linesOffset = 3;
    style.vAlign = TextStyle::VALIGN_BASELINE;
    const auto layout = layOut(style, "a", 100, 100);
    EXPECT_EQ(layout.bounds.y, -15);
    EXPECT_FLOAT_EQ(layout.symbol(0).y, 0.0f);
}

struct VerticalCase {
    TextStyle::VerticalAlign align;
    int expectedY;
};

class AlignerVertical : public AlignerTest, public ::testing::WithParamInterface<VerticalCase> {};

TEST_P(AlignerVertical, PlacesTheBlockInTheHeight) {
    style.vAlign = GetParam().align;
    const auto layout = layOut(style, "a\nb", 100, 101);  // two lines: h = 24
    EXPECT_EQ(layout.bounds.h, 24);
    EXPECT_EQ(layout.bounds.y, GetParam().expectedY);
}

INSTANTIATE_TEST_SUITE_P(Alignments, AlignerVertical,
                         ::testing::Values(VerticalCase{TextStyle::VALIGN_DEFAULT, 0},
                                           VerticalCase{TextStyle::VALIGN_TOP, 0},
                                           VerticalCase{TextStyle::VALIGN_MIDDLE, 50 - 12},
                                           VerticalCase{TextStyle::VALIGN_BOTTOM, 101 - 24},
                                           VerticalCase{TextStyle::VALIGN_BASELINE, -12}));

TEST_F(AlignerTest, MiddleCentresEachLineOnItsTruncatedWidth) {
    StubFont narrow;
    for (int c : {'w', 'x', 'y', 'z'})
        narrow.addGlyph(c, 10.4f);
    style.font = &narrow;
    style.hAlign = TextStyle::HALIGN_MIDDLE;
    const auto layout = layOut(style, "wxyz", 100, 20);  // 41.6 wide
    EXPECT_FLOAT_EQ(layout.symbol(0).x, 30.0f);          // 50 - 41 / 2
    EXPECT_EQ(layout.bounds.x, 30);
    EXPECT_EQ(layout.bounds.w, 42);
}

TEST_F(AlignerTest, RightWithoutWidthEndsLinesAtZero) {
    style.hAlign = TextStyle::HALIGN_RIGHT;
    const auto layout = layOut(style, "abcd", 0, 0);  // 40 wide
    EXPECT_FLOAT_EQ(layout.symbol(0).x, -40.0f);
    EXPECT_EQ(layout.bounds.x, -39);  // trunc(-40 + 0.5)
    EXPECT_EQ(layout.bounds.w, 40);
}

// Which line (0, 1, ...) each symbol of the text landed on: "-" for a
// space never placed, "|" for a line feed. A space dropped at a wrap keeps
// the place it had before the wrap.
std::string linesOf(const text_test::Layout& layout, int lineSkip) {
    std::string out;
    for (const auto& s : layout.node->getSymbols()) {
        if (s.code == '\n')
            out += '|';
        else if (s.code == ' ' && s.x == 0.0f && s.y == 0.0f)
            out += '-';
        else
            out += char('0' + int(s.y) / lineSkip - 1);
    }
    return out;
}

struct WrapCase {
    const char* text;
    bool multiline;
    bool breakLongWords;
    const char* lines;  // per symbol
};

class AlignerWrap : public AlignerTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(AlignerWrap, BreaksLinesAtTheWidth) {
    style.multiline = GetParam().multiline;
    style.breakLongWords = GetParam().breakLongWords;
    const auto layout = layOut(style, GetParam().text, 50, 200);
    EXPECT_EQ(linesOf(layout, 12), GetParam().lines) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, AlignerWrap,
    ::testing::Values(
        // The fifth letter makes the line 55 wide: the break falls at the space.
        WrapCase{"abc def", true, false, "0000111"},
        // Without multiline the text stays on one line, 65 wide.
        WrapCase{"abc def", false, false, "0000000"},
        // 50 is not greater than 50: five letters stay, the sixth moves down.
        WrapCase{"abcdefgh", true, true, "00000111"},
        WrapCase{"abcdefgh", true, false, "00000000"},
        // A long word without breaking: the next word starts a new line at the first space after it.
        WrapCase{"abcdefgh ij", true, false, "00000000011"},
        // Of two spaces the line breaks at the first; both stay behind.
        WrapCase{"ab cd  efgh", true, false, "00000001111"},
        // A later break point replaces an earlier one on the same line.
        WrapCase{"a b c d ef", true, false, "0000001111"},
        // Leading spaces and spaces after a line feed are not placed.
        WrapCase{"  ab\n c", true, false, "--00|-1"}));

TEST_F(AlignerTest, LeadingSpacesKeepPositionZero) {
    const auto layout = layOut(style, "  ab", 100, 20);
    EXPECT_FLOAT_EQ(layout.symbol(0).x, 0.0f);
    EXPECT_FLOAT_EQ(layout.symbol(1).y, 0.0f);
    EXPECT_FLOAT_EQ(layout.symbol(2).x, 0.0f);
    EXPECT_FLOAT_EQ(layout.symbol(3).x, 10.0f);
}

TEST_F(AlignerTest, KerningAfterTheLastSymbolDoesNotCount) {
    style.kerning = 2;
    const auto layout = layOut(style, "ab", 100, 20);
    EXPECT_FLOAT_EQ(layout.symbol(1).x, 12.0f);
    EXPECT_EQ(layout.bounds.w, 22);
}

TEST_F(AlignerTest, FontSizeScalesTheAreaAndTheRectangles) {
    StubFont big(32, 32);
    big.addLatin(20.0f, 10.0f);
    style.font = &big;
    style.fontSize = 16;
    style.hAlign = TextStyle::HALIGN_RIGHT;
    const auto layout = layOut(style, "ab", 50, 20);
    EXPECT_FLOAT_EQ(layout.scale, 2.0f);
    // The area is 100 font pixels: the line (40) ends at 100, drawn at 30..50.
    EXPECT_FLOAT_EQ(layout.symbol(0).x, 60.0f);
    EXPECT_FLOAT_EQ(layout.symbol(0).destRect.getX(), 30.0f);
    EXPECT_FLOAT_EQ(layout.symbol(0).destRect.getWidth(), 10.0f);
    EXPECT_FLOAT_EQ(layout.symbol(0).destRect.getY(), 16.0f);
}

TEST_F(AlignerTest, AFontWithoutSizeDoesNotMakeInfiniteRectangles) {
    StubFont sizeless(0, 12);
    sizeless.addLatin(10.0f, 5.0f);
    style.font = &sizeless;
    style.fontSize = 16;  // scale would be 0 / 16
    const auto layout = layOut(style, "ab", 50, 20);
    EXPECT_FLOAT_EQ(layout.scale, 1.0f);
    EXPECT_FLOAT_EQ(layout.symbol(1).destRect.getX(), 10.0f);
}

TEST_F(AlignerTest, ASymbolWiderThanTheWidthStaysOnItsLine) {
    StubFont wide;
    wide.addGlyph('W', 80.0f);
    wide.addGlyph('i', 5.0f);
    style.font = &wide;
    style.multiline = true;
    const auto layout = layOut(style, "W", 50, 20);
    EXPECT_FLOAT_EQ(layout.symbol(0).y, 12.0f);
    EXPECT_EQ(layout.bounds.h, 12);
}

}  // namespace
