/*
 * Checks how markup becomes a tree of nodes, how a text node splits UTF-8 into symbols, and what
 * is shown for characters without a glyph. The tree tests parse a markup and compare the result,
 * written out by shape, with an expected string; the warning tests capture standard output around
 * the parsing. Warnings are given once in a process, so the tests for them use colours, tags and
 * attributes that the other tests here do not. The glyph tests lay out short texts with a font
 * that holds just the glyphs they add.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/text.h"
#include "engine/scene/text/text_builder.h"
#include "engine/scene/text/text_node.h"
#include "tests/support/stdout_capture.h"
#include "text_test_support.h"

namespace {

using namespace engine::text;

// The tree as text: T(text) for a text node, D(rrggbbaa ...) for a div,
// B(...) for a br and N(...) for a plain node.
std::string shape(const Node* node) {
    // The children are written first, in sibling order and by recursion; the node's own type then
    // decides what goes around them.
    std::string out;
    std::string inner;
    for (const Node* child = node->getFirstChild(); child; child = child->getNextSibling())
        inner += shape(child);
    if (const auto* t = dynamic_cast<const TextNode*>(node)) {
        std::string chars;
        // The symbols are turned back into characters, so a tree shows its text after references
        // and line ends have been read.
        for (const Symbol& s : t->getSymbols())
            engine::appendUtf8Char(chars, uint32_t(s.code));
        return "T(" + chars + inner + ")";
    }
    // The colour has eight digits, alpha last. A blank separates it from the content and is left
    // out when the div is empty.
    if (const auto* d = dynamic_cast<const DivNode*>(node))
        return "D(" + engine::colorToHex(d->color) + (inner.empty() ? "" : " ") + inner + ")";
    if (dynamic_cast<const BrNode*>(node))
        return "B(" + inner + ")";
    // What is none of the three types above, such as the root, or the group made for an element
    // other than div and br.
    return "N(" + inner + ")";
}

struct MarkupCase {
    const char* markup;
    const char* tree;
};

class Markup : public ::testing::TestWithParam<MarkupCase> {};

// The parsed tree belongs to the caller, hence the unique_ptr. A root is expected even for empty
// or unreadable markup, which gives "N()".
TEST_P(Markup, BuildsTheTree) {
    TextBuilder builder;
    std::unique_ptr<Node> root(builder.parse(GetParam().markup));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(shape(root.get()), GetParam().tree) << GetParam().markup;
}

// Outside any coloured div the colour is white, so a div whose colour is missing or not read shows
// as ffffffff. Six digits get the alpha ff, as in ff0000 to ff0000ff.
INSTANTIATE_TEST_SUITE_P(
    Texts, Markup,
    ::testing::Values(
        MarkupCase{"a<div c='ff0000'>b</div>c", "N(T(a)D(ff0000ff T(b))T(c))"},
        MarkupCase{"<div color='00ff0080'>g</div>", "N(D(00ff0080 T(g)))"},
        MarkupCase{"<div color='00ff00'>g</div>", "N(D(00ff00ff T(g)))"},
        MarkupCase{"<div c='fff'>w</div>", "N(D(ffffffff T(w)))"},
        // The colour forms: six digits, eight, eight after 0x; any other
        // form leaves the div the colour around it instead of hiding it.
        MarkupCase{"<div c='FF0000'>r</div>", "N(D(ff0000ff T(r)))"},
        MarkupCase{"<div c='0xFF000080'>r</div>", "N(D(ff000080 T(r)))"},
        MarkupCase{"<div c='#FF0000'>r</div>", "N(D(ffffffff T(r)))"},
        MarkupCase{"<div color='#FF000080'>r</div>", "N(D(ffffffff T(r)))"},
        MarkupCase{"<div color='red'>r</div>", "N(D(ffffffff T(r)))"},
        MarkupCase{"<div c='0xFF0000'>r</div>", "N(D(ffffffff T(r)))"},
        MarkupCase{"<div c=' ff0000'>r</div>", "N(D(ffffffff T(r)))"},
        MarkupCase{"<div c='ff00zz'>r</div>", "N(D(ffffffff T(r)))"},
        MarkupCase{"<div c=''>r</div>", "N(D(ffffffff T(r)))"},
        // An unread colour after a read one leaves the read one.
        MarkupCase{"<div c='00ff00' color='#FF0000'>g</div>", "N(D(00ff00ff T(g)))"},
        // The last colour attribute wins; other attributes are ignored.
        MarkupCase{"<div c='ff0000' x='1' color='0000ff'>z</div>", "N(D(0000ffff T(z)))"},
        MarkupCase{"x<br/>y", "N(T(x)B()T(y))"},
        // Other elements only group their content.
        MarkupCase{"x<b>y</b>", "N(T(x)N(T(y)))"},
        // Whitespace-only text between elements is not kept.
        MarkupCase{"<div>a</div> <div>b</div>", "N(D(ffffffff T(a))D(ffffffff T(b)))"},
        // References and CDATA are text; CR LF becomes one line feed.
        MarkupCase{"a&amp;b<![CDATA[<c>]]>", "N(T(a&b)T(<c>))"},
        MarkupCase{"a\r\nb", "N(T(a\nb))"},
        // Malformed markup: what the reader built before the error.
        MarkupCase{"a<div c='ff0000'>b", "N(T(a)D(ff0000ff T(b)))"},
        MarkupCase{"", "N()"},
        MarkupCase{"<<<", "N()"}));

// A markup with one thing the reader does not know, and the full warning expected for it.
struct UnreadCase {
    const char* markup;
    const char* line;  // the one warning it gives
};

class MarkupItCannotRead : public ::testing::TestWithParam<UnreadCase> {};

// Each markup is met for the first time in the process, so that its line is
// due; the second time, and in another text, nothing more is said.
TEST_P(MarkupItCannotRead, IsLoggedOnceWithItsText) {
    TextBuilder builder;
    // Must be in place before the first parse, since that is the one that logs.
    test_support::StdoutCapture capture;
    std::unique_ptr<Node> first(builder.parse(GetParam().markup));
    std::unique_ptr<Node> again(builder.parse(GetParam().markup));
    std::unique_ptr<Node> elsewhere(builder.parse(std::string("x ") + GetParam().markup));
    // Compares the whole output, so a second warning from either later parse would fail the test
    // as well.
    EXPECT_EQ(capture.text(), std::string(GetParam().line) + "\n");
}

// The colours, the tag and the attribute appear in no other test here. Using one of them in the
// table of trees above could spend its single warning before this test runs.
INSTANTIATE_TEST_SUITE_P(
    Texts, MarkupItCannotRead,
    ::testing::Values(
        UnreadCase{"<div c='#FA0001'>win</div>",
                   "warning: text markup: the colour '#FA0001' is none it reads (six hexadecimal digits RRGGBB, as "
                   "'ff0000', or eight RRGGBBAA, as 'ff000080' or '0xff000080'): it is ignored and the text drawn, in "
                   "\"<div c='#FA0001'>win</div>\""},
        UnreadCase{"<div color='crimson'>win</div>",
                   "warning: text markup: the colour 'crimson' is none it reads (six hexadecimal digits RRGGBB, as "
                   "'ff0000', or eight RRGGBBAA, as 'ff000080' or '0xff000080'): it is ignored and the text drawn, in "
                   "\"<div color='crimson'>win</div>\""},
        UnreadCase{"a<blink>b</blink>",
                   "warning: text markup: the tag <blink> is none it reads (div, br): its content is shown as it is, "
                   "in \"a<blink>b</blink>\""},
        UnreadCase{"<div style='color:red'>a</div>",
                   "warning: text markup: the attribute 'style' of a div is none it reads (c or color): it is "
                   "ignored, in \"<div style='color:red'>a</div>\""}));

// A plain TEST can share the name of the parameterised class, because that suite is registered
// with its prefix, as Texts/MarkupItCannotRead.
TEST(MarkupItCannotRead, ALongTextIsQuotedByItsStartOnOneLine) {
    TextBuilder builder;
    test_support::StdoutCapture capture;
    // The line feed is quoted as a blank, which keeps the warning on one line. "<marquee>" and
    // that blank are 10 characters, so 70 of the 200 letters fill the quote up to 80 before the
    // dots.
    const std::string markup = "<marquee>\n" + std::string(200, 'x') + "</marquee>";
    std::unique_ptr<Node> root(builder.parse(markup));
    EXPECT_EQ(capture.text(), "warning: text markup: the tag <marquee> is none it reads (div, br): its content is shown "
                              "as it is, in \"<marquee> " + std::string(70, 'x') + "...\"\n");
}

// Uses the two attribute names, a line break and the six digit and 0x colour forms together; none
// of them may log anything.
TEST(MarkupItCannotRead, ReadableMarkupSaysNothing) {
    TextBuilder builder;
    test_support::StdoutCapture capture;
    std::unique_ptr<Node> root(builder.parse("a<div c='ff0000'>b<br/></div><div color='0x00FF00FF'>c</div>"));
    EXPECT_EQ(capture.text(), "");
}

// 100,000 divs are opened and none closed, so without a limit the tree would be as deep as the
// markup.
TEST(Markup, HostileNestingIsCutInsteadOfExhaustingTheStack) {
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<div>";
    deep += "x";
    TextBuilder builder;
    std::unique_ptr<Node> root(builder.parse(deep));
    int depth = 0;
    // Follows the first children in a loop rather than by recursion, counting the root as 1, so
    // the test itself needs no deep stack.
    for (const Node* n = root.get(); n; n = n->getFirstChild())
        ++depth;
    EXPECT_LE(depth, 202);
}

// The seven bytes make four symbols: one byte, two, three and one. A code holds the character's
// bytes with the first one lowest, not its code point: C3 A9 becomes 0xA9C3, and E2 82 AC becomes
// 0xAC82E2.
TEST(TextNode, OneSymbolPerUtf8Character) {
    TextNode node("A\xC3\xA9\xE2\x82\xAC?");
    ASSERT_EQ(node.getSymbols().size(), 4u);
    EXPECT_EQ(node.getSymbols()[0].code, 0x41);
    EXPECT_EQ(node.getSymbols()[1].code, 0xA9C3);
    EXPECT_EQ(node.getSymbols()[2].code, 0xAC82E2);
    EXPECT_EQ(node.getSymbols()[3].code, 0x3F);
}

// E2 starts a sequence of three bytes but only two are left. They make one symbol, 0x82E2, and
// nothing past the end is read.
TEST(TextNode, ASequenceCutShortStopsAtTheEnd) {
    TextNode node("a\xE2\x82");
    ASSERT_EQ(node.getSymbols().size(), 2u);
    EXPECT_EQ(node.getSymbols()[1].code, 0x82E2);
}

// Symbols are counted depth first, going into the div before the text after it. The br has none,
// so "e" follows "d" directly as number 4.
TEST(TextNode, GetSymbolCountsInTextOrder) {
    TextBuilder builder;
    std::unique_ptr<Node> root(builder.parse("ab<div>cd<br/>e</div>f"));
    const char expected[] = "abcdef";
    for (int i = 0; i < 6; ++i) {
        // A copy is passed, so that nothing getSymbol does to its argument can disturb the loop.
        int index = i;
        const Symbol* s = root->getSymbol(index);
        ASSERT_NE(s, nullptr) << i;
        EXPECT_EQ(s->code, expected[i]);
    }
    int past = 6;
    EXPECT_EQ(root->getSymbol(past), nullptr);
}

// The font starts without glyphs, so a test decides which characters are missing by what it adds.
struct MissingGlyphTest : ::testing::Test {
    text_test::StubFont font;
    engine::TextStyle style;
    void SetUp() override { style.font = &font; }
};

TEST_F(MissingGlyphTest, AMissingCharacterShowsTheQuestionMark) {
    font.addGlyph('a', 10.0f);
    font.addGlyph('?', 7.0f);
    // Tab and carriage return have no glyph here either and are treated like the missing "b".
    const auto layout = text_test::layOut(style, "a\tb\ra", 100, 20);
    EXPECT_EQ(layout.symbol(1).glyph.code, '?');
    EXPECT_EQ(layout.symbol(2).glyph.code, '?');
    EXPECT_EQ(layout.symbol(3).glyph.code, '?');
    // The replacement's own width counts: one "a" of 10 and three question marks of 7 put the last
    // "a" at 31.
    EXPECT_FLOAT_EQ(layout.symbol(4).x, 31.0f);
}

// The "b" keeps its symbol, so indexes still match the text, but it has no texture, an empty
// rectangle and no width: the next "a" starts at 10.
TEST_F(MissingGlyphTest, WithoutAQuestionMarkTheCharacterIsLeftOut) {
    font.addGlyph('a', 10.0f);
    const auto layout = text_test::layOut(style, "aba", 100, 20);
    EXPECT_FALSE(layout.symbol(1).glyph.texture);
    EXPECT_EQ(layout.symbol(1).destRect, engine::RectF());
    EXPECT_FLOAT_EQ(layout.symbol(2).x, 10.0f);
}

TEST_F(MissingGlyphTest, TheReplacementCodeCanBeChanged) {
    font.addGlyph('a', 10.0f);
    font.addGlyph('#', 4.0f);
    setMissingSymbolCode('#');
    const auto layout = text_test::layOut(style, "ab", 100, 20);
    // The code is not part of the style or the font, so it is set back to "?" at once; a later
    // test in the process would otherwise get "#".
    setMissingSymbolCode(0x3F);
    EXPECT_EQ(layout.symbol(1).glyph.code, '#');
}

// The font is given a glyph for the line feed on purpose: the character must still break the line
// and have no texture, even when it could be drawn.
TEST_F(MissingGlyphTest, ALineFeedIsNeverDrawn) {
    font.addLatin(10.0f, 5.0f);
    font.addGlyph('\n', 10.0f);
    const auto layout = text_test::layOut(style, "a\nb", 100, 20);
    EXPECT_FALSE(layout.symbol(1).glyph.texture);
    EXPECT_FLOAT_EQ(layout.symbol(2).y, 24.0f);
}

}  // namespace
