/*
 * Exercises a font as a table of glyphs keyed by packed character code: what a new table reports,
 * how it answers for known, repeated and missing codes, and what it keeps alive. A small helper
 * builds glyphs whose horizontal advance serves as a tag, so a lookup shows which glyph was
 * stored. A derived font supplies glyphs on demand to test the path taken when the table has no
 * entry. The last part checks the conversion between code points and the packed UTF-8 bytes used
 * as keys.
 */
#include <gtest/gtest.h>

#include "engine/res/font.h"
#include "engine/res/glyph.h"

namespace {

using engine::Font;
using engine::Glyph;

Glyph glyphOf(int code, float advance) {
    Glyph g;
    g.code = code;
    g.advance = engine::Vector2(advance, 0.0f);
    return g;
}

TEST(Font, NewFontHasNeutralMetrics) {
    Font font;
    EXPECT_FLOAT_EQ(font.getScale(), 1.0f);
    EXPECT_EQ(font.getSize(), 0);
    EXPECT_EQ(font.getBaseline(), 0);
    EXPECT_EQ(font.getLineHeight(), 0);
    EXPECT_FALSE(font.isSDF());
}

TEST(Font, InitNamesAndStoresMetrics) {
    Font font;
    font.init("title", 12, 12, 15, true);
    EXPECT_EQ(font.getName(), "title");
    EXPECT_EQ(font.getSize(), 12);
    EXPECT_EQ(font.getBaseline(), 12);
    EXPECT_EQ(font.getLineHeight(), 15);
    EXPECT_TRUE(font.isSDF());
}

// A second glyph with a stored code is dropped, neither replacing the first nor adding an entry:
// the advance stays 7, not 99, and the count stays 1.
TEST(Font, FirstGlyphOfACodeWins) {
    Font font;
    font.addGlyph(glyphOf(0x41, 7.0f));
    font.addGlyph(glyphOf(0x41, 99.0f));
    ASSERT_NE(font.getGlyph(0x41), nullptr);
    EXPECT_FLOAT_EQ(font.getGlyph(0x41)->advance.x, 7.0f);
    EXPECT_EQ(font.getGlyphCount(), 1u);
}

// Both codes have the low byte 0xC3 and differ only in the byte above it, so a table keyed by the
// first byte alone would mix them up.
TEST(Font, CodesDifferingInAContinuationByteAreDistinct) {
    Font font;
    font.addGlyph(glyphOf(0xA9C3, 1.0f));  // e acute
    font.addGlyph(glyphOf(0xA8C3, 2.0f));  // e grave
    EXPECT_FLOAT_EQ(font.getGlyph(0xA9C3)->advance.x, 1.0f);
    EXPECT_FLOAT_EQ(font.getGlyph(0xA8C3)->advance.x, 2.0f);
}

TEST(Font, MissingCodeIsNullOnABaseFont) {
    Font font;
    font.addGlyph(glyphOf(0x41, 1.0f));
    EXPECT_EQ(font.getGlyph(0x42), nullptr);
}

// Callers may keep the pointer they got from getGlyph. Adding 1998 more glyphs makes the table
// grow, and the address of the first must survive that.
TEST(Font, StoredGlyphsStayPutWhileTheTableGrows) {
    Font font;
    font.addGlyph(glyphOf(1, 1.0f));
    const Glyph* first = font.getGlyph(1);
    for (int code = 2; code < 2000; ++code)
        font.addGlyph(glyphOf(code, float(code)));
    EXPECT_EQ(font.getGlyph(1), first);
    EXPECT_FLOAT_EQ(font.getGlyph(1999)->advance.x, 1999.0f);
}

TEST(Font, GlyphsHoldTheirTexture) {
    engine::spNativeTexture texture(new engine::NativeTextureNull());
    {
        Font font;
        Glyph g = glyphOf(0x41, 1.0f);
        g.texture = texture;
        font.addGlyph(g);
        EXPECT_EQ(texture->getRefCounter(), 3);  // ours, the local glyph's, the table's
    }
    // Leaving the block destroyed both the local glyph and the font, so the two references they
    // held are gone.
    EXPECT_EQ(texture->getRefCounter(), 1);
}

// Makes the letter A on demand and counts the requests.
class OnDemandFont : public Font {
public:
    int requests = 0;

protected:
    // getGlyph comes here when the table has no entry. A true result stores the filled glyph, a
    // false one makes getGlyph return null.
    bool loadGlyph(int code, Glyph& glyph) override {
        ++requests;
        if (code != 0x41)
            return false;
        glyph = glyphOf(0x41, 5.0f);
        return true;
    }
};

TEST(Font, LoadGlyphFillsTheTableOnce) {
    OnDemandFont font;
    const Glyph* made = font.getGlyph(0x41);
    ASSERT_NE(made, nullptr);
    EXPECT_FLOAT_EQ(made->advance.x, 5.0f);
    // The second request is answered from the table with the same address, so the counter stays at
    // 1. The missing code below still costs a call.
    EXPECT_EQ(font.getGlyph(0x41), made);
    EXPECT_EQ(font.requests, 1);
    EXPECT_EQ(font.getGlyph(0x42), nullptr);
    EXPECT_EQ(font.requests, 2);
}

struct CodeCase {
    int id;
    int code;
};

class PackUtf8Code : public ::testing::TestWithParam<CodeCase> {};

TEST_P(PackUtf8Code, PacksTheUtf8BytesFirstByteLowest) {
    EXPECT_EQ(engine::packUtf8Code(GetParam().id), GetParam().code);
}

// For example 233 is C3 A9 in UTF-8, and with the first byte lowest that gives 0xA9C3. 65535 and
// code points needing four bytes give 0, while -1 gives 0xFF.
INSTANTIATE_TEST_SUITE_P(Ids, PackUtf8Code,
                         ::testing::Values(CodeCase{0x41, 0x41}, CodeCase{0x3F, 0x3F}, CodeCase{233, 0xA9C3},
                                           CodeCase{9731, 0x8398E2}, CodeCase{0x20AC, 0xAC82E2},
                                           CodeCase{65534, 0xBEBFEF}, CodeCase{65535, 0}, CodeCase{0x1F600, 0},
                                           CodeCase{-1, 0xFF}));

// What the log names a character by: its code point back from the packed
// bytes, and none for bytes that are no UTF-8 character.
TEST(UnpackUtf8Code, GivesTheCodePointOfEveryPackedCharacterAndNoneForOtherBytes) {
    // The ids sit at the edges where the byte count changes (0x7F to 0x80, 0x7FF to 0x800) and on
    // both sides of the surrogate range.
    for (int id : {0x20, 0x41, 0x7F, 0x80, 233, 0x7FF, 0x800, 0x20AC, 0x2192, 0xD7FF, 0xE000, 65534})
        EXPECT_EQ(engine::unpackUtf8Code(uint32_t(engine::packUtf8Code(id))), id) << id;
    // A stray byte, a lead byte of four, a sequence cut short, overlong
    // forms, the half of a surrogate pair.
    for (uint32_t bytes : {0xFFu, 0x80u, 0xF0u, 0x82E2u, 0x80C0u, 0x8080E0u, 0x80A0EDu})
        EXPECT_EQ(engine::unpackUtf8Code(bytes), -1) << std::hex << bytes;
}

}  // namespace
