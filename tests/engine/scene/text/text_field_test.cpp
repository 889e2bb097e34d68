#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "engine/scene/serializable.h"
#include "engine/scene/text/text_field.h"
#include "engine/scene/text/text_node.h"
#include "tests/support/stdout_capture.h"
#include "text_test_support.h"

namespace {

using engine::TextField;
using engine::TextStyle;

// The field keeps a pointer to the font, so the font is declared first: members are destroyed in
// reverse order and the field goes before it.
struct TextFieldTest : ::testing::Test {
    text_test::StubFont font;
    engine::intrusive_ptr<TextField> field{new TextField()};
    void SetUp() override {
        font.addLatin(10.0f, 5.0f);
        field->setFont(&font);
        field->setSize(engine::Vector2(100.0f, 40.0f));
        // Carries out the rebuild a new field waits for, so that a pending rebuild seen in a test
        // comes from that test's own setters.
        field->getTextRect();
    }
};

// Needs a field of its own, since SetUp has already laid out the fixture's and given it a font.
TEST_F(TextFieldTest, ANewFieldWaitsForARebuildInPlainMode) {
    engine::intrusive_ptr<TextField> fresh(new TextField());
    EXPECT_TRUE(fresh->isRebuildPending());
    EXPECT_FALSE(fresh->isHtml());
    EXPECT_EQ(fresh->getFont(), nullptr);  // no system resources in this test
}

TEST_F(TextFieldTest, TheSameTextTwiceRequestsOneRebuild) {
    field->setText("ab");
    EXPECT_TRUE(field->isRebuildPending());
    // Clears the mark left by the first setText; without this the check after the second one could
    // not tell whether it asked for a rebuild.
    field->getTextRect();
    field->setText("ab");
    EXPECT_FALSE(field->isRebuildPending());
}

TEST_F(TextFieldTest, SwitchingModeAloneKeepsTheOldTree) {
    field->setText("<div>a</div>");
    EXPECT_EQ(field->getTextRect().w, 120);  // twelve characters drawn as plain text
    // The string is the same as before, so no rebuild is asked for although the mode has changed.
    field->setHtmlText("<div>a</div>");
    EXPECT_TRUE(field->isHtml());
    EXPECT_FALSE(field->isRebuildPending());
    // Kerning is 0 already, but the setter asks for a rebuild without comparing. That rebuild
    // reads the string as markup, which leaves the one letter "a", 10 wide.
    field->setKerning(0);
    EXPECT_EQ(field->getTextRect().w, 10);
}

// Outline, weight and outline colour change how the symbols are painted, not where they stand, so
// the finished layout remains valid.
TEST_F(TextFieldTest, DrawingParametersDoNotRequestARebuild) {
    field->setOutline(0.2f);
    field->setWeight(0.7f);
    field->setOutlineColor(engine::Color(1, 2, 3, 4));
    EXPECT_FALSE(field->isRebuildPending());
    EXPECT_FLOAT_EQ(field->getOutline(), 0.2f);
}

TEST_F(TextFieldTest, LayoutSettersRequestARebuild) {
    // The setters run in turn on one field, so their effects add up; what counts is the pending
    // mark, not the resulting layout.
    const std::function<void(TextField&)> setters[] = {
        [](TextField& f) { f.setHAlign(TextStyle::HALIGN_RIGHT); },
        [](TextField& f) { f.setVAlign(TextStyle::VALIGN_BOTTOM); },
        [](TextField& f) { f.setAlign(TextStyle::VALIGN_TOP, TextStyle::HALIGN_LEFT); },
        [](TextField& f) { f.setLinesOffset(2); },
        [](TextField& f) { f.setKerning(1); },
        [](TextField& f) { f.setMultiline(true); },
        [](TextField& f) { f.setBreakLongWords(true); },
        [](TextField& f) { f.setFontSize(24); },
        [](TextField& f) { f.setStyle(TextStyle()); },
        [](TextField& f) { f.setSize(engine::Vector2(50.0f, 10.0f)); },
    };
    int i = 0;
    for (const auto& set : setters) {
        // Lays out what the setter before has changed, so that the mark checked below can only
        // come from the current one.
        field->getTextRect();
        set(*field);
        EXPECT_TRUE(field->isRebuildPending()) << "setter " << i;
        ++i;
    }
}

// A zero alignment or font size in the given style means "not set" and leaves the field's own
// value, while kerning is taken over as it is.
TEST_F(TextFieldTest, SetStyleKeepsAlignmentsAndSizeThatAreZero) {
    field->setAlign(TextStyle::VALIGN_BOTTOM, TextStyle::HALIGN_MIDDLE);
    field->setFontSize(20);
    TextStyle style;
    style.kerning = 3;
    field->setStyle(style);
    EXPECT_EQ(field->getHAlign(), TextStyle::HALIGN_MIDDLE);
    EXPECT_EQ(field->getVAlign(), TextStyle::VALIGN_BOTTOM);
    EXPECT_EQ(field->getFontSize(), 20);
    EXPECT_EQ(field->getKerning(), 3);
    // The null font is taken over, unlike the zeros above: a style without a font leaves the field
    // without one.
    EXPECT_EQ(field->getFont(), nullptr);
}

TEST_F(TextFieldTest, WithoutAFontNothingIsBuiltOrHit) {
    engine::intrusive_ptr<TextField> bare(new TextField());
    bare->setText("abc");
    EXPECT_EQ(bare->getRootNode(), nullptr);
    EXPECT_EQ(bare->getTextRect(), engine::Rect());
    EXPECT_FALSE(bare->isOn(engine::Vector2(0.0f, 0.0f)));
    // The queries above have not used up the request, so the text is still due for a layout when a
    // font is set.
    EXPECT_TRUE(bare->isRebuildPending());
}

// A field asked to show a text without any font says so once, however
// often it is drawn or its text changes; each field for itself, and a field
// without a text says nothing.
TEST_F(TextFieldTest, WithoutAFontATextIsReportedOnceAField) {
    engine::intrusive_ptr<TextField> first(new TextField());
    engine::intrusive_ptr<TextField> second(new TextField());
    engine::intrusive_ptr<TextField> empty(new TextField());
    first->setName("credit");
    second->setName("label");
    // Begins before the first drawing, because that is when the warning is given.
    test_support::StdoutCapture capture;
    // Two texts drawn for three frames make six chances for each named field to repeat its
    // warning.
    for (const char* text : {"CREDIT 10", "CREDIT 20"}) {
        first->setText(text);
        second->setText(text);
        for (int frame = 0; frame < 3; ++frame) {
            first->getRootNode();
            second->getRootNode();
            empty->getRootNode();
        }
    }
    const std::string log = capture.text();
    // The line quotes "CREDIT 10", the text at the first drawing; the change to "CREDIT 20" adds
    // no second line.
    const std::string line = "warning: TextField 'credit' has no font: its text \"CREDIT 10\" is not shown";
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_NE(log.find("TextField 'label' has no font"), std::string::npos) << log;
    size_t count = 0;
    // Counts the occurrences by searching on from one past the last hit. Two are expected, one for
    // each named field; the field without a text would make a third.
    for (size_t at = log.find("has no font"); at != std::string::npos; at = log.find("has no font", at + 1))
        ++count;
    EXPECT_EQ(count, 2u) << log;
}

// Drawing a field whose font has not arrived draws nothing and says so
// once; a script asking for the text's rectangle is told there is no font
// (not an empty text), and the layout runs once the font is there.
TEST_F(TextFieldTest, AFontResourceWithoutAFontLogsOnceAndLaysOutWhenItArrives) {
    text_test::StubFont late;
    late.addLatin(10.0f, 5.0f);
    // From here the field has a font resource that is not null but has no font to give, which is a
    // different case from a null font.
    late.dropFont();
    field->setFont(&late);
    field->setText("abc");
    test_support::StdoutCapture capture;
    EXPECT_NO_THROW(field->getRootNode());
    field->setText("abcd");
    EXPECT_NO_THROW(field->getRootNode());
    const std::string log = capture.text();
    EXPECT_NE(log.find("font 'stub' has no glyphs"), std::string::npos) << log;
    // First and last occurrence at the same place mean the message stands there once; the check
    // above has made sure it is there at all.
    EXPECT_EQ(log.find("has no glyphs"), log.rfind("has no glyphs")) << log;
    // The inner catch compares the message and throws the exception on, so that EXPECT_THROW still
    // sees it and checks its type.
    EXPECT_THROW(
        try { field->getTextRect(); } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "aligner: no font");
            throw;
        },
        std::runtime_error);
    int first = 0;
    // The tree exists although its layout failed: the symbols are there but have no texture, so
    // there is nothing to draw.
    ASSERT_NE(field->getRootNode()->getSymbol(first), nullptr);
    EXPECT_FALSE(field->getSymbol(0)->glyph.texture);

    late.restoreFont();
    // No setter is called after the font is back, so the failed layout must have stayed due. Four
    // letters of 10 give the width of 40.
    EXPECT_EQ(field->getTextRect(), engine::Rect(0, 0, 40, 12));
}

// A character the font lacks is drawn as the font's "?" and told once per
// font and character, in one warning line that names both, however often
// texts with it are laid out.
TEST_F(TextFieldTest, ACharacterTheFontLacksIsToldOnceNamingTheFontAndTheCharacter) {
    test_support::StdoutCapture capture;
    // The character comes in the middle of one text and at the start of the next, so two layouts
    // meet it and the log may still hold one line.
    for (const char* text : {"a \u20AC b", "\u20AC a"}) {
        field->setText(text);
        field->getTextRect();
    }
    const std::string log = capture.text();
    EXPECT_NE(log.find("warning: font 'stub' has no glyph for U+20AC \"\u20AC\": drawn as \"?\"\n"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("has no glyph"), log.rfind("has no glyph")) << log;
}

TEST_F(TextFieldTest, TextRectIsTheLaidOutBlock) {
    field->setText("ab\ncde");
    // The longest line, "cde", gives the width of 30, and two lines of 12 give the height of 24.
    EXPECT_EQ(field->getTextRect(), engine::Rect(0, 0, 30, 24));
    field->setHAlign(TextStyle::HALIGN_RIGHT);
    // Aligned right, the block starts at 100 - 30 = 70; its size is unchanged.
    EXPECT_EQ(field->getTextRect(), engine::Rect(70, 0, 30, 24));
    engine::RectF bounds;
    EXPECT_TRUE(field->getOwnBounds(bounds));
    EXPECT_EQ(bounds, engine::RectF(70.0f, 0.0f, 30.0f, 24.0f));
}

// Texts far longer than any screen: a word of a million letters, and markup
// of hundreds of thousands of parts. Each lays out in one pass over its
// symbols (a layout that searched the line again for every letter past the
// width would take hours here, and the test command ends it long before).
TEST_F(TextFieldTest, HugeTextsLayOutInOnePass) {
    struct Case {
        const char* name;
        bool markup;
        std::string text;
        bool breakLongWords;
        engine::Rect laidOut;  // 10 letters to a line of 100, 12 high
    };
    const std::string word(1000000, 'w');
    // Worked sizes: 100,000 letters cut at 10 a line fill 10,000 lines and "ij" takes one more.
    // 200,000 spans of two letters have no space to break at, so they make one line of 4,000,000.
    // 20,000 such spans cut at the width hold 40,000 letters, which is 4,000 lines. With 20,000
    // line breaks the last one opens an empty line, hence 20,001.
    const Case cases[] = {
        {"a word wider than the field stays whole, the next one wraps", false, word + " ij", false,
         engine::Rect(0, 0, 10000000, 24)},
        {"a word cut at the width", false, std::string(100000, 'w') + " ij", true,
         engine::Rect(0, 0, 100, 10001 * 12)},
        {"one word of 200,000 spans", true, text_test::repeated("<div c='ff00ff'>ab</div>", 200000), false,
         engine::Rect(0, 0, 4000000, 12)},
        {"spans cut at the width", true, text_test::repeated("<div c='ff00ff'>ab</div>", 20000), true,
         engine::Rect(0, 0, 100, 4000 * 12)},
        {"spans with a line break each", true, text_test::repeated("<div c='ff00ff'>ab</div><br/>", 20000), false,
         engine::Rect(0, 0, 20, 20001 * 12)},
    };
    field->setMultiline(true);
    for (const Case& c : cases) {
        // Set for each case, since the field is shared and would otherwise keep the choice of the
        // case before.
        field->setBreakLongWords(c.breakLongWords);
        if (c.markup)
            field->setHtmlText(c.text);
        else
            field->setText(c.text);
        EXPECT_EQ(field->getTextRect(), c.laidOut) << c.name;
    }
}

TEST_F(TextFieldTest, MarkupWrapsAsThePlainTextOfItsLetters) {
    // Words that cross span borders wrap where the same words without
    // markup do: the spans only colour them.
    std::string plain;
    std::string markup;
    // Word lengths run from 1 to 13 letters. Those of 11 to 13 are wider than the field, so the
    // two settings of breakLongWords treat them differently.
    for (int i = 0; i < 5000; ++i) {
        const std::string word(size_t(1 + i % 13), char('a' + i % 26));
        plain += word + " ";
        // The first half goes into a div: 6 of 13 letters, or none of a single one. The second
        // half has at least one letter and carries the space, because text made of whitespace
        // alone between elements would be dropped and the words would join.
        markup += "<div c='ff00ff'>" + word.substr(0, word.size() / 2) + "</div>" + word.substr(word.size() / 2) + " ";
    }
    for (const bool breakLongWords : {false, true}) {
        field->setMultiline(true);
        field->setBreakLongWords(breakLongWords);
        field->setText(plain);
        const engine::Rect expected = field->getTextRect();
        field->setHtmlText(markup);
        EXPECT_EQ(field->getTextRect(), expected) << "breakLongWords " << breakLongWords;
        // Guards the comparison itself: more than a thousand lines show that the text did wrap and
        // that two empty rectangles were not compared.
        EXPECT_GT(expected.h, 12 * 1000);
    }
}

// A field whose text changes lays each text out exactly as a new field
// given only that text would: the plain node it refills keeps nothing of the
// texts before, and a change of mode never reuses the other mode's tree.
struct TextChange {
    const char* name;
    std::vector<std::pair<bool, std::string>> texts;  // (markup, text) in order; the last is compared
};

class TextFieldChange : public TextFieldTest, public ::testing::WithParamInterface<TextChange> {};

// The fixture's field goes through the whole sequence while the fresh one gets the last text
// alone. Both share font, size and multiline, so a difference in rectangle or symbols can only
// come from the earlier texts.
TEST_P(TextFieldChange, EachTextIsLaidOutAsInANewField) {
    engine::intrusive_ptr<TextField> fresh(new TextField());
    fresh->setFont(&font);
    fresh->setSize(engine::Vector2(100.0f, 40.0f));
    field->setMultiline(true);
    fresh->setMultiline(true);
    for (const auto& [markup, text] : GetParam().texts) {
        if (markup)
            field->setHtmlText(text);
        else
            field->setText(text);
        // Forces a layout of each text in between. Without it the setters would merely replace the
        // string, and the tree would never have held the earlier texts.
        field->getTextRect();
    }
    const auto& [markup, text] = GetParam().texts.back();
    if (markup)
        fresh->setHtmlText(text);
    else
        fresh->setText(text);
    EXPECT_EQ(field->getTextRect(), fresh->getTextRect());
    // Has no bound of its own: getSymbol gives null past the end, and the loop stops there.
    for (int i = 0;; ++i) {
        const engine::text::Symbol* ours = field->getSymbol(i);
        const engine::text::Symbol* theirs = fresh->getSymbol(i);
        // Stops the test if one field has run out of symbols before the other, so neither null
        // pointer is read below.
        ASSERT_EQ(ours == nullptr, theirs == nullptr) << "symbol " << i;
        if (!ours)
            break;
        EXPECT_EQ(ours->code, theirs->code) << "symbol " << i;
        EXPECT_EQ(ours->x, theirs->x) << "symbol " << i;
        EXPECT_EQ(ours->y, theirs->y) << "symbol " << i;
        EXPECT_EQ(ours->destRect, theirs->destRect) << "symbol " << i;
    }
}

// The sequences grow, shrink, rewrap and empty a text and switch the mode in both directions. The
// name becomes part of the test's name, where GoogleTest accepts letters, digits and underscores,
// and must be unique.
INSTANTIATE_TEST_SUITE_P(
    Sequences, TextFieldChange,
    ::testing::Values(TextChange{"LongerAfterShorter", {{false, "ab"}, {false, "abcdef ghij klmnop"}}},
                      TextChange{"ShorterAfterLonger", {{false, "abcdef ghij klmnop"}, {false, "xy"}}},
                      TextChange{"WrappedAfterLines", {{false, "a\nb\nc"}, {false, "abcd efgh ijkl"}}},
                      TextChange{"EmptyAfterText", {{false, "abc"}, {false, ""}}},
                      TextChange{"PlainAfterMarkup", {{false, "ab"}, {true, "<div>cd</div>e"}, {false, "fg"}}},
                      TextChange{"MarkupAfterPlain", {{false, "ab"}, {true, "c<div>de</div>"}}}),
    [](const ::testing::TestParamInfo<TextChange>& info) { return std::string(info.param.name); });

// A point in the field's own coordinates and whether it must count as a hit.
struct HitCase {
    float x, y;
    bool on;
};

class TextFieldHit : public TextFieldTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(TextFieldHit, OnlyTheTextRectangleWidenedByTheClickAreaIsHit) {
    // Text rectangle (10, 0, 40, 24): four letters after a kerning-free offset.
    field->setSize(engine::Vector2(60.0f, 40.0f));
    // Centres the 40 wide text in the 60 wide field: (60 - 40) / 2 = 10 is its left edge.
    field->setHAlign(TextStyle::HALIGN_MIDDLE);
    field->setText("abcd\nabcd");
    // The points are chosen for this rectangle, so the test ends here if the layout differs.
    ASSERT_EQ(field->getTextRect(), engine::Rect(10, 0, 40, 24));
    // Adds 5 on all four sides, so x runs from 5 to 55 and y from -5 to 29.
    field->setExtendedClickArea(5);
    EXPECT_EQ(field->isOn(engine::Vector2(GetParam().x, GetParam().y)), GetParam().on)
        << GetParam().x << ", " << GetParam().y;
}

// The upper edge at -5 still belongs to the area, the far edges at 55 and 29 do not. 1e30 fits no
// int and NaN compares false with any number; both must be a miss.
INSTANTIATE_TEST_SUITE_P(Points, TextFieldHit,
                         ::testing::Values(HitCase{5.9f, 0.0f, true}, HitCase{4.9f, 0.0f, false},
                                           HitCase{54.9f, 0.0f, true}, HitCase{55.0f, 0.0f, false},
                                           HitCase{20.0f, -5.0f, true}, HitCase{20.0f, 29.0f, false},
                                           HitCase{1e30f, 0.0f, false}, HitCase{NAN, 0.0f, false}));

// The count runs on across nodes: "ab" takes 0 and 1, so the letter inside the div is 2. A
// negative index gives null like one past the end.
TEST_F(TextFieldTest, GetSymbolPastTheEndIsNull) {
    field->setHtmlText("ab<div>c</div>");
    EXPECT_EQ(field->getSymbol(2)->code, 'c');
    EXPECT_EQ(field->getSymbol(3), nullptr);
    EXPECT_EQ(field->getSymbol(-1), nullptr);
}

TEST_F(TextFieldTest, DumpCutsTheTextAndNamesTheStyle) {
    field->setText("abcdefghijklmnopqrst");
    field->setMultiline(true);
    const std::string dump = field->dump();
    // Searching backwards from position 0 can match nowhere but at the start, so this checks the
    // beginning of the dump.
    EXPECT_EQ(dump.rfind("{TextField}\n", 0), 0u) << dump;
    // Of the 20 letters the first 15 are shown, followed by dots.
    EXPECT_NE(dump.find(" text=<div c='2b1a94'>'<![CDATA[abcdefghijklmno...']]></div>"), std::string::npos)
        << dump;
    EXPECT_NE(dump.find(" textStyle={ multiline font='stub'}"), std::string::npos) << dump;
    // The full text is measured, not the shortened one: 20 letters of 10 without a space stay one
    // line, since breakLongWords is off.
    EXPECT_NE(dump.find(" textRect=(0, 0, 200, 12)"), std::string::npos) << dump;
    EXPECT_EQ(dump.find("htmlMode"), std::string::npos);
}

TEST_F(TextFieldTest, SerializeWritesOnlyWhatDiffers) {
    pugi::xml_document doc;
    engine::SerializeData data;
    // The node starts as "x" to show that serialize gives it the type's name.
    data.node = doc.append_child("x");
    data.withChildren = false;
    engine::intrusive_ptr<TextField> bare(new TextField());
    bare->serialize(&data);
    EXPECT_STREQ(data.node.name(), "TextField");
    EXPECT_FALSE(data.node.attribute("text"));
    EXPECT_FALSE(data.node.attribute("font"));

    // A new document, so that nothing written for the bare field can be mistaken for an attribute
    // of this one.
    pugi::xml_document doc2;
    data.node = doc2.append_child("x");
    field->setText("hi");
    field->setHAlign(TextStyle::HALIGN_RIGHT);
    field->setMultiline(true);
    field->serialize(&data);
    EXPECT_STREQ(data.node.attribute("text").as_string(), "hi");
    // Alignments are written as their numbers, here 3 for HALIGN_RIGHT; valign was left at its
    // default and is missing below.
    EXPECT_EQ(data.node.attribute("halign").as_int(), 3);
    EXPECT_TRUE(data.node.attribute("multiline").as_bool());
    EXPECT_STREQ(data.node.attribute("font").as_string(), "stub");
    EXPECT_FALSE(data.node.attribute("valign"));
}

TEST_F(TextFieldTest, DeserializeSetsPlainText) {
    pugi::xml_document doc;
    doc.load_string("<TextField text='a&lt;b' valign='4' kerning='2' multiline='true'/>");
    engine::DeserializeData data;
    data.node = doc.first_child();
    // Starts in markup mode, so that reading a text has to switch the field back to plain. The
    // "a<b" it reads would not be well-formed markup.
    field->setHtmlText("<div>x</div>");
    field->deserialize(&data);
    EXPECT_FALSE(field->isHtml());
    EXPECT_EQ(field->getText(), "a<b");
    EXPECT_EQ(field->getVAlign(), TextStyle::VALIGN_BOTTOM);
    EXPECT_EQ(field->getKerning(), 2);
    EXPECT_TRUE(field->getMultiline());
    EXPECT_EQ(field->getFont(), &font);  // no "font": the current one stays
}

TEST_F(TextFieldTest, CloneCopiesTextStyleAndModeWithoutTheTree) {
    field->setHtmlText("a<br/>b");
    field->setKerning(2);
    // Lays out the original first, so the pending mark on the copy shows that the finished state
    // is not copied with it.
    field->getTextRect();
    engine::spActor copy = field->clone();
    // A plain pointer into the actor that copy holds, valid as long as copy is.
    auto* text = dynamic_cast<TextField*>(copy.get());
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isRebuildPending());
    EXPECT_TRUE(text->isHtml());
    EXPECT_EQ(text->getText(), "a<br/>b");
    EXPECT_EQ(text->getKerning(), 2);
    // The copy lays itself out and gets the same rectangle, which takes the font and the size as
    // well: without a font it would be empty.
    EXPECT_EQ(text->getTextRect(), field->getTextRect());
}

}  // namespace
