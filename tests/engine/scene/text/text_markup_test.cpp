#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/text.h"
#include "engine/scene/text/text_builder.h"
#include "engine/scene/text/text_node.h"
#include "text_test_support.h"

namespace {

using namespace engine::text;

// The tree as text: T(text) for a text node, D(rrggbbaa ...) for a div,
// B(...) for a br and N(...) for a plain node.
std::string shape(const Node* node) {
    std::string out;
    std::string inner;
    for (const Node* child = node->getFirstChild(); child; child = child->getNextSibling())
        inner += shape(child);
    if (const auto* t = dynamic_cast<const TextNode*>(node)) {
        std::string chars;
        for (const Symbol& s : t->getSymbols())
            engine::appendUtf8Char(chars, uint32_t(s.code));
        return "T(" + chars + inner + ")";
    }
    if (const auto* d = dynamic_cast<const DivNode*>(node))
        return "D(" + engine::colorToHex(d->color) + (inner.empty() ? "" : " ") + inner + ")";
    if (dynamic_cast<const BrNode*>(node))
        return "B(" + inner + ")";
    return "N(" + inner + ")";
}

struct MarkupCase {
    const char* markup;
    const char* tree;
};

class Markup : public ::testing::TestWithParam<MarkupCase> {};

TEST_P(Markup, BuildsTheTree) {
    TextBuilder builder;
    std::unique_ptr<Node> root(builder.parse(GetParam().markup));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(shape(root.get()), GetParam().tree) << GetParam().markup;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Markup,
    ::testing::Values(
        MarkupCase{"a<div c='ff0000'>b</div>c", "N(T(a)D(ff0000ff T(b))T(c))"},
        MarkupCase{"<div color='00ff0080'>g</div>", "N(D(00ff0080 T(g)))"},
        MarkupCase{"<div color='00ff00'>g</div>", "N(D(00ff00ff T(g)))"},
        MarkupCase{"<div c='fff'>w</div>", "N(D(ffffffff T(w)))"},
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

TEST(Markup, HostileNestingIsCutInsteadOfExhaustingTheStack) {
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<div>";
    deep += "x";
    TextBuilder builder;
    std::unique_ptr<Node> root(builder.parse(deep));
    int depth = 0;
    for (const Node* n = root.get(); n; n = n->getFirstChild())
        ++depth;
    EXPECT_LE(depth, 202);
}

TEST(TextNode, OneSymbolPerUtf8Character) {
    TextNode node("A\xC3\xA9\xE2\x82\xAC?");
    ASSERT_EQ(node.getSymbols().size(), 4u);
    EXPECT_EQ(node.getSymbols()[0].code, 0x41);
    EXPECT_EQ(node.getSymbols()[1].code, 0xA9C3);
    EXPECT_EQ(node.getSymbols()[2].code, 0xAC82E2);
    EXPECT_EQ(node.getSymbols()[3].code, 0x3F);
}

TEST(TextNode, ASequenceCutShortStopsAtTheEnd) {
    TextNode node("a\xE2\x82");
    ASSERT_EQ(node.getSymbols().size(), 2u);
    EXPECT_EQ(node.getSymbols()[1].code, 0x82E2);
}

TEST(TextNode, GetSymbolCountsInTextOrder) {
    TextBuilder builder;
    std::unique_ptr<Node> root(builder.parse("ab<div>cd<br/>e</div>f"));
    const char expected[] = "abcdef";
    for (int i = 0; i < 6; ++i) {
        int index = i;
        const Symbol* s = root->getSymbol(index);
        ASSERT_NE(s, nullptr) << i;
        EXPECT_EQ(s->code, expected[i]);
    }
    int past = 6;
    EXPECT_EQ(root->getSymbol(past), nullptr);
}

struct MissingGlyphTest : ::testing::Test {
    text_test::StubFont font;
    engine::TextStyle style;
    void SetUp() override { style.font = &font; }
};

TEST_F(MissingGlyphTest, AMissingCharacterShowsTheQuestionMark) {
    font.addGlyph('a', 10.0f);
    font.addGlyph('?', 7.0f);
    const auto layout = text_test::layOut(style, "a\tb\ra", 100, 20);
    EXPECT_EQ(layout.symbol(1).glyph.code, '?');
    EXPECT_EQ(layout.symbol(2).glyph.code, '?');
    EXPECT_EQ(layout.symbol(3).glyph.code, '?');
    EXPECT_FLOAT_EQ(layout.symbol(4).x, 31.0f);
}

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
    setMissingSymbolCode(0x3F);
    EXPECT_EQ(layout.symbol(1).glyph.code, '#');
}

TEST_F(MissingGlyphTest, ALineFeedIsNeverDrawn) {
    font.addLatin(10.0f, 5.0f);
    font.addGlyph('\n', 10.0f);
    const auto layout = text_test::layOut(style, "a\nb", 100, 20);
    EXPECT_FALSE(layout.symbol(1).glyph.texture);
    EXPECT_FLOAT_EQ(layout.symbol(2).y, 24.0f);
}

}  // namespace
