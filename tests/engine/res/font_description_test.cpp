// The text form's tokens and lines, read straight from bytes.
#include <gtest/gtest.h>

#include <string>

#include "engine/res/res_font_description.h"

namespace {

using engine::BMFontDescription;
using engine::parseBMFontDescription;

// The length is passed along with the bytes, so text holding zero bytes reaches the parser whole.
BMFontDescription parse(const std::string& text) {
    return parseBMFontDescription(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

TEST(FontDescriptionText, QuotesDoNotGroupAndTrailingCharactersBelongToNoKey) {
    const auto d = parse(
        "info size=\"  +14px\"\ncommon lineHeight=\"\"\"16 base=12x scaleW=32 scaleH=32 pages=1\n"
        "page file=\"my page.png\" id=0\nchars count=1\nchar id=\"65\"junk x=3\tz=1 y=-2\n");
    EXPECT_FLOAT_EQ(d.size, 0.0f);  // the value ends at the first space: nothing after the quote
    // Quotes before the digits are skipped, and the number ends at the first character that is no
    // digit, so 12x below reads as 12.
    EXPECT_FLOAT_EQ(d.lineHeight, 16.0f);
    EXPECT_FLOAT_EQ(d.base, 12.0f);
    ASSERT_EQ(d.pages.size(), 1u);
    // A quoted space still ends the value; the rest of the file name belongs to no key.
    EXPECT_EQ(d.pages[0], "my");
    ASSERT_EQ(d.chars.size(), 1u);
    EXPECT_EQ(d.chars[0].id, 65);
    EXPECT_EQ(d.chars[0].x, 3);  // a tab is an ordinary character: the value is "3\tz=1"
    EXPECT_EQ(d.chars[0].y, -2);
    EXPECT_FALSE(d.truncated);
}

TEST(FontDescriptionText, ValuesAreDecimalWithSignAndTrailingText) {
    const auto d = parse("info size=-12.7\ncommon lineHeight=+9 base=abc scaleW=99999999999 pages=0\nchars count=0\n");
    // Digits are read up to the decimal point, so -12.7 is -12 and not rounded to -13.
    EXPECT_FLOAT_EQ(d.size, -12.0f);
    EXPECT_FLOAT_EQ(d.lineHeight, 9.0f);
    EXPECT_FLOAT_EQ(d.base, 0.0f);
    // A number too large for an int stops at the largest int instead of wrapping.
    EXPECT_FLOAT_EQ(d.scaleW, 2147483647.0f);
    EXPECT_FALSE(d.truncated);
}

TEST(FontDescriptionText, AnnouncedLinesBeyondTheEndAreNotRead) {
    // Five pages are announced and one follows. The page that was read is kept, and the flag tells
    // the caller the text fell short.
    const auto pagesShort = parse("info size=1\ncommon pages=5\npage file=a\n");
    EXPECT_TRUE(pagesShort.truncated);
    EXPECT_EQ(pagesShort.pages.size(), 1u);

    // No pages are announced, but the chars line that should come next is absent, which also
    // counts as ending early.
    const auto noCount = parse("info size=1\ncommon pages=0\n");
    EXPECT_TRUE(noCount.truncated);
    EXPECT_TRUE(noCount.chars.empty());

    // Reading stops at the end of the text, so an absurd count yields the one character present.
    const auto hugeCount = parse("info\ncommon pages=0\nchars count=2000000000\nchar id=1\n");
    EXPECT_TRUE(hugeCount.truncated);
    EXPECT_EQ(hugeCount.chars.size(), 1u);
}

TEST(FontDescriptionText, EmptyAndGarbageInputGiveAnEmptyDescription) {
    // The explicit length keeps the three zero bytes; built from the literal alone, the string
    // would be empty and repeat the first case.
    for (const std::string text : {std::string(), std::string("\n\n\n"), std::string("===\"\"\"\r\r"),
                                   std::string("\0\0\0", 3)}) {
        const auto d = parse(text);
        EXPECT_TRUE(d.pages.empty());
        EXPECT_TRUE(d.chars.empty());
        EXPECT_FLOAT_EQ(d.size, 0.0f);
    }
}

TEST(FontDescriptionXml, ElementsAreFoundByPositionAfterTheirPredecessor) {
    // "common" before "info" is not seen: it is looked up after "info".
    const auto d = parse(
        "<?xml version='1.0'?><f><common lineHeight='9'/><info size='7'/><pages><page file='a'/></pages>"
        "<common lineHeight='11'/><pages><page file='b'/><x file='c'/><page file='d'/></pages>"
        "<chars><char id='5' x='1'/><other id='6'/></chars></f>");
    EXPECT_FLOAT_EQ(d.size, 7.0f);
    EXPECT_FLOAT_EQ(d.lineHeight, 11.0f);
    // The pages element holding "a" comes before the accepted common element, so it is passed
    // over, and the element named x inside the later one is not a page.
    ASSERT_EQ(d.pages.size(), 2u);
    EXPECT_EQ(d.pages[0], "b");
    EXPECT_EQ(d.pages[1], "d");
    ASSERT_EQ(d.chars.size(), 2u);
    // Children of chars are taken whatever their name, unlike those of pages, so the second
    // element still gives a character.
    EXPECT_EQ(d.chars[1].id, 6);
}

}  // namespace
