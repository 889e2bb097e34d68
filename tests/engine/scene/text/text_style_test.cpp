/*
 * Checks the default values of a TextStyle and the text that dump makes of a style, either in full
 * or, with true as the second argument, limited to what differs from the defaults.
 */
#include <gtest/gtest.h>

#include "engine/scene/text/text_style.h"
#include "text_test_support.h"

namespace {

using engine::TextStyle;

TEST(TextStyle, DefaultsMatchANewTextField) {
    TextStyle style;
    EXPECT_EQ(style.font, nullptr);
    EXPECT_EQ(style.color, engine::Color::white());
    EXPECT_EQ(style.outlineColor, engine::Color(0, 0, 0, 255));
    EXPECT_FLOAT_EQ(style.weight, 0.5f);
}

TEST(TextStyle, DefaultDumpOfChangesIsEmpty) { EXPECT_EQ(TextStyle::dump(TextStyle(), true), ""); }

TEST(TextStyle, FullDumpNamesEveryField) {
    // Zeros and defaults are written out here, but a null font has no entry.
    EXPECT_EQ(TextStyle::dump(TextStyle(), false),
              "hAlign=default vAlign=default singleline breakLongWords=0 kerning=0 linesOffset=0 fontSize=0 "
              "outline=0");
}

TEST(TextStyle, DumpOfChangesWritesOnlyThem) {
    text_test::StubFont font;
    TextStyle style;
    style.vAlign = TextStyle::VALIGN_MIDDLE;
    style.multiline = true;
    style.kerning = -2;
    style.outline = 0.25f;
    style.font = &font;
    // Entries after hAlign bring their own leading blank, so the text starts with one when hAlign
    // is left at its default.
    EXPECT_EQ(TextStyle::dump(style, true), " vAlign=middle multiline kerning=-2 outline=0.25 font='stub'");
    style.hAlign = TextStyle::HALIGN_RIGHT;
    style.breakLongWords = true;
    EXPECT_EQ(TextStyle::dump(style, true),
              "hAlign=right vAlign=middle multiline breakLongWords=1 kerning=-2 outline=0.25 font='stub'");
}

// Neither 7 nor -1 is a named alignment. They differ from the default, so they are written, as
// "unknown".
TEST(TextStyle, AlignmentsOutsideTheRangeAreUnknown) {
    TextStyle style;
    style.hAlign = static_cast<TextStyle::HorizontalAlign>(7);
    style.vAlign = static_cast<TextStyle::VerticalAlign>(-1);
    EXPECT_EQ(TextStyle::dump(style, true), "hAlign=unknown vAlign=unknown");
}

}  // namespace
