// The tagged text field's layout: items and positions for texts with tags,
// line breaks, kerning by ink profile, digit cells and alignment, with the
// own font and with a bitmap font.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/ext/vek_text_field.h"
#include "engine/res/font.h"
#include "tests/engine/ext/ext_test_fonts.h"
#include "tests/support/stdout_capture.h"
#include "tools/bundle_writer/text_font_writer.h"

namespace {

using engine::Color;
using engine::VekTextField;
using Item = VekTextField::LayoutItem;
using Kind = VekTextField::LayoutItem::Kind;
using ext_test::glyph;

// Height 32 (space advance 9, kerning threshold 2). Letters and signs are 6
// wide with one free pixel on either side, so that neighbours keep their
// advance; "k" and "l" have no free pixels (neighbours move 2 apart);
// digits are described per test.
engine::spVekResFont letters(std::vector<engine::VekGlyph> extra = {}) {
    std::vector<engine::VekGlyph> glyphs = std::move(extra);
    const auto given = [&](uint32_t c) {
        for (const engine::VekGlyph& g : glyphs)
            if (g.id == c)
                return true;
        return false;
    };
    for (uint32_t c = '!'; c <= '~'; ++c) {
        if ((c >= '0' && c <= '9') || c == 'k' || c == 'l' || given(c))
            continue;
        glyphs.push_back(glyph(c, 6, 1, 1, 1, 0, 4, 10));
    }
    glyphs.push_back(glyph('k', 6, 0, 0));
    glyphs.push_back(glyph('l', 6, 0, 0));
    return ext_test::makeFont(32, std::move(glyphs));
}

struct Field {
    engine::spVekTextField field{new VekTextField()};
    explicit Field(engine::ResFont* font) { field->setFont(font); }
    const std::vector<Item>& layOut(const std::string& text) {
        field->setText(text);
        return field->updateLayout();
    }
    // The x of each glyph, in order.
    std::vector<float> xs(const std::string& text) {
        std::vector<float> out;
        for (const Item& item : layOut(text))
            if (item.kind == Kind::Glyph || item.kind == Kind::BitmapGlyph)
                out.push_back(item.x);
        return out;
    }
    std::vector<Kind> kinds(const std::string& text) {
        std::vector<Kind> out;
        for (const Item& item : layOut(text))
            out.push_back(item.kind);
        return out;
    }
};

TEST(VekTextLayout, EmptyTextIsOneLineEndAndNoRectangle) {
    const engine::spVekResFont font = letters();
    Field f(font.get());
    const std::vector<Item>& items = f.layOut("");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].kind, Kind::LineEnd);
    EXPECT_EQ(items[0].width, 0);
    const engine::RectF r = f.field->getTextRect();
    EXPECT_EQ(r.pos.x, 0);
    EXPECT_EQ(r.pos.y, 0);
    EXPECT_EQ(r.size.x, 0);
    EXPECT_EQ(r.size.y, 0);
}

TEST(VekTextLayout, LineBreakPairsCountOnce) {
    const engine::spVekResFont font = letters();
    Field f(font.get());
    const struct {
        const char* text;
        int lineEnds;
    } cases[] = {{"A\r\nB", 2}, {"A\n\rB", 2}, {"A\n\nB", 3}, {"A\r\rB", 3}, {"A\nB", 2}};
    for (const auto& c : cases) {
        int ends = 0;
        float lastY = 0;
        for (const Item& item : f.layOut(c.text)) {
            ends += item.kind == Kind::LineEnd ? 1 : 0;
            if (item.kind == Kind::Glyph)
                lastY = item.y;
        }
        EXPECT_EQ(ends, c.lineEnds) << c.text;
        EXPECT_EQ(lastY, 32.0f * float(c.lineEnds - 1)) << c.text;
    }
}

TEST(VekTextLayout, ColourTagsAndWhatIsNoTag) {
    const engine::spVekResFont font = letters();
    Field f(font.get());
    const std::vector<Item>& red = f.layOut("{red}A");
    ASSERT_EQ(red.size(), 3u);
    EXPECT_EQ(red[0].kind, Kind::ColorChange);
    EXPECT_EQ(red[0].color, Color(255, 0, 0, 255));
    EXPECT_EQ(red[1].kind, Kind::Glyph);

    const struct {
        const char* tag;
        Color color;
    } colours[] = {{"{#FF000080}", Color(255, 0, 0, 128)}, {"{#00FF00}", Color(0, 255, 0, 255)},
                   {"{lightgreen}", Color(144, 238, 144, 255)}, {"{alpha}", Color(0, 0, 0, 0)}};
    for (const auto& c : colours) {
        const std::vector<Item>& items = f.layOut(c.tag);
        ASSERT_EQ(items.front().kind, Kind::ColorChange) << c.tag;
        EXPECT_EQ(items.front().color, c.color) << c.tag;
    }
    // Consumed without effect: names are case-sensitive, hex needs 6 or 8 digits.
    for (const char* text : {"{Red}A", "{#FF00}A", "{tr(1)}A", "{move(1,2)}A", "{}A", "{blink(red}A"})
        EXPECT_EQ(f.kinds(text), (std::vector<Kind>{Kind::Glyph, Kind::LineEnd})) << text;

    f.field->enableTextTag(true, true);
    EXPECT_EQ(f.kinds("{red}A"), (std::vector<Kind>{Kind::Glyph, Kind::LineEnd}));
    f.field->enableTextTag(false, false);
    EXPECT_EQ(f.kinds("{red}A").size(), 7u);  // the braces and the word are glyphs
}

TEST(VekTextLayout, TextEndingInsideATagEndsThere) {
    const engine::spVekResFont font = letters();
    Field f(font.get());
    EXPECT_EQ(f.kinds("AB{red"), (std::vector<Kind>{Kind::Glyph, Kind::Glyph, Kind::LineEnd}));
}

TEST(VekTextLayout, BlinkTagArguments) {
    const engine::spVekResFont font = letters();
    Field f(font.get());
    const Color white = Color::white(), clear(0, 0, 0, 0), red(255, 0, 0), blue(0, 0, 255);
    const struct {
        const char* text;
        Color c1;
        uint32_t d1;
        Color c2;
        uint32_t d2;
        uint32_t phase;
    } cases[] = {
        {"{blink(red,300,blue,700,100)}", red, 300, blue, 700, 100},
        {"{blink(red)}", red, 500, clear, 500, 0},
        {"{blink()}", white, 500, clear, 500, 0},
        {"{blink( , 200)}", white, 200, clear, 500, 0},
        {"{blink(blue, 2x, red , -1)}", blue, 500, red, 4294967295u, 0},
        {"{blink(red,,blue)}", red, 0, blue, 500, 0},
    };
    for (const auto& c : cases) {
        const std::vector<Item>& items = f.layOut(c.text);
        ASSERT_EQ(items.front().kind, Kind::Blink) << c.text;
        const engine::TextBlink& b = items.front().blink;
        EXPECT_EQ(b.color1, c.c1) << c.text;
        EXPECT_EQ(b.duration1, c.d1) << c.text;
        EXPECT_EQ(b.color2, c.c2) << c.text;
        EXPECT_EQ(b.duration2, c.d2) << c.text;
        EXPECT_EQ(b.phase, c.phase) << c.text;
    }
}

TEST(VekTextBlink, ColourByTimeWithPeriodsInSixtyFourBits) {
    engine::TextBlink b;
    b.color1 = Color(255, 0, 0);
    b.duration1 = 300;
    b.color2 = Color(0, 0, 255);
    b.duration2 = 700;
    b.phase = 100;
    EXPECT_EQ(b.colorAt(0), b.color1);    // 100
    EXPECT_EQ(b.colorAt(199), b.color1);  // 299
    EXPECT_EQ(b.colorAt(200), b.color2);  // 300
    EXPECT_EQ(b.colorAt(899), b.color2);  // 999
    EXPECT_EQ(b.colorAt(900), b.color1);  // 0 again
    // Durations whose sum passes 2^32: no wrapped period.
    b.duration1 = 0xFFFFFFF0u;
    b.duration2 = 0x20;
    b.phase = 0;
    EXPECT_EQ(b.colorAt(0x7FFFFFFF), b.color1);
    EXPECT_EQ(b.colorAt(-1), b.color2);  // 0xFFFFFFFF lies past the first duration
    b.duration1 = 0;
    b.duration2 = 0;
    EXPECT_EQ(b.colorAt(12345), b.color1);  // no period: the first colour, steadily
    b.duration2 = 10;
    EXPECT_EQ(b.colorAt(5), b.color2);  // a zero first duration: the second throughout
}

TEST(VekTextLayout, DigitCellsAndTheirTags) {
    std::vector<engine::VekGlyph> digits = ext_test::digits({20, 9, 12, 12, 12, 12, 12, 12, 12, 12});
    const engine::spVekResFont font = letters(digits);
    Field f(font.get());
    // The 1 (advance 9) centred in the widest digit's cell of 20: 5.5 rounds to 6.
    EXPECT_EQ(f.xs("11"), (std::vector<float>{6, 26}));
    EXPECT_EQ(f.xs("{mono_dig}{mono_dig}{/mono_dig}11"), (std::vector<float>{6, 26}));
    // Kerned like letters: no free pixels, so the second comes 2 further.
    EXPECT_EQ(f.xs("{/mono_dig}11"), (std::vector<float>{0, 11}));
    // No kerning after a digit in a cell.
    EXPECT_EQ(f.xs("1A"), (std::vector<float>{6, 20}));
}

TEST(VekTextLayout, KerningByInkProfile) {
    engine::VekGlyph wide = glyph('W', 10, 4, 5);
    wide.kern_right[7] = 1;  // ink reaches the right edge near the bottom only
    const engine::spVekResFont font = letters({wide, glyph('V', 10, 4, 4), glyph('i', 4, 4, 4), glyph('j', 6, 4, 4)});
    Field f(font.get());
    const struct {
        const char* text;
        float second;
    } cases[] = {
        {"WV", 10 - 3},  // gap min(5+4, 1+4) = 5, at most 5: pulled in by 5 - 2
        {"ij", 4 - 0},   // gap 8, capped at half the narrower (4 + 1) / 2 = 2: no pull
        {"kl", 6 + 2},   // no free pixels: pushed apart to keep 2
        {"AB", 6},       // one free pixel on each side: exactly 2 apart already
        {"k\tl", 6},     // a character without a glyph takes no room and stops kerning
        {"k l", 6 + 9},  // a space: its advance, no kerning
    };
    for (const auto& c : cases) {
        const std::vector<float> x = f.xs(c.text);
        ASSERT_EQ(x.size(), 2u) << c.text;
        EXPECT_EQ(x[1], c.second) << c.text;
    }
    // A line break keeps the previous glyph: the next line is kerned to it.
    EXPECT_EQ(f.xs("k\nl"), (std::vector<float>{0, 2}));
}

TEST(VekTextLayout, SpacingAfterEveryGlyphAndSpace) {
    const engine::spVekResFont font = letters();
    Field f(font.get());
    EXPECT_EQ(f.xs("{space 2}x y z"), (std::vector<float>{0, 19, 38}));
    EXPECT_EQ(f.xs("{space 2}xyz"), (std::vector<float>{0, 8, 16}));
    const std::vector<Item>& items = f.layOut("{space 2}xy");
    EXPECT_EQ(items.back().width, 16);  // the spacing after the last glyph counts
}

TEST(VekTextLayout, AlignmentMovesGlyphsAndRectangle) {
    const engine::spVekResFont font = letters({glyph('T', 8, 1, 1, 1, 0, 4, 20)});
    Field f(font.get());
    f.field->setSize(100, 50);
    f.field->setHAlign(VekTextField::kAlignEnd);
    EXPECT_EQ(f.xs("TTTTT"), (std::vector<float>{60, 68, 76, 84, 92}));
    EXPECT_EQ(f.field->getTextRect().pos.x, 60);
    EXPECT_EQ(f.field->getTextRect().size.x, 40);

    f.field->setHAlign(VekTextField::kAlignMiddle);
    EXPECT_EQ(f.xs("TTTTT\nTT").front(), 30);
    EXPECT_EQ(f.xs("TTTTT\nTT").back(), 50);  // the second line, 16 wide, from 42

    f.field->setHAlign(7);  // any other value aligns left
    f.field->setVAlign(VekTextField::kAlignEnd);
    const std::vector<Item>& items = f.layOut("T");
    EXPECT_EQ(items.front().x, 0);
    EXPECT_EQ(items.front().y, 30);
    EXPECT_EQ(f.field->getTextRect().pos.y, 30);
    EXPECT_EQ(f.field->getTextRect().size.y, 20);
}

TEST(VekTextLayout, ANewSizeKeepsTheLayoutUntilInvalidated) {
    const engine::spVekResFont font = letters();
    Field f(font.get());
    f.field->setHAlign(VekTextField::kAlignEnd);
    f.field->setSize(100, 10);
    EXPECT_EQ(f.xs("A").front(), 94);
    f.field->setSize(50, 10);
    EXPECT_EQ(f.field->updateLayout().front().x, 94);
    f.field->invalidate();
    EXPECT_EQ(f.field->updateLayout().front().x, 44);
}

TEST(VekTextLayout, AFontFilledAfterTheLayoutIsLaidOutAgain) {
    engine::spVekResFont font(new engine::VekResFont());
    Field f(font.get());
    EXPECT_EQ(f.layOut("AB").size(), 1u);  // the font is still empty
    std::string error;
    ASSERT_TRUE(font->getData().readCompiled(bundle_writer::compiledTextFont(letters()->getData()), error));
    EXPECT_EQ(f.field->updateLayout().size(), 3u);
}

TEST(VekTextLayout, APageWithoutAnEntryGivesNoHeight) {
    const engine::spVekResFont font = letters();
    Field f(font.get());
    f.field->setPage(3);
    f.layOut("A");
    EXPECT_EQ(f.field->getTextRect().size.y, 0);
    EXPECT_EQ(f.field->getTextRect().size.x, 6);
}

class NoKindFont : public engine::ResFont {
public:
    const engine::Font* getFont(const char*, int) const override { return nullptr; }
    void onLoad(engine::LoadResourcesContext*) override {}
    void onUnload() override {}
};

TEST(VekTextLayout, AFontOfNeitherKindIsRefusedAndStaysDirty) {
    engine::intrusive_ptr<NoKindFont> font(new NoKindFont());
    Field f(font.get());
    f.field->setText("A");
    EXPECT_THROW(
        {
            try {
                f.field->updateLayout();
            } catch (const std::invalid_argument& e) {
                EXPECT_STREQ(e.what(), "fontRes type");
                throw;
            }
        },
        std::invalid_argument);
    EXPECT_TRUE(f.field->layoutDirty());
}

// A bitmap font: its engine Font, optionally a distance field of size 64.
class BitmapFont : public engine::ResFont {
public:
    BitmapFont(bool sdf) : _sdf(sdf) {
        _font.init("t", 64, 40, 50, sdf);
        engine::Glyph g;
        g.code = 'A';
        g.size = engine::Vector2(20, 30);
        g.offset = engine::Vector2(2, -30);
        g.advance = engine::Vector2(24, 0);
        _font.addGlyph(g);
    }
    const engine::Font* getFont(const char*, int) const override { return &_font; }
    bool isDistanceField(int& size) const override {
        size = 64;
        return _sdf;
    }
    void onLoad(engine::LoadResourcesContext*) override {}
    void onUnload() override {}

private:
    engine::Font _font;
    bool _sdf;
};

TEST(VekTextLayout, BitmapFontGlyphsAndTheirScale) {
    engine::intrusive_ptr<BitmapFont> plain(new BitmapFont(false));
    Field f(plain.get());
    f.field->setFontSize(32);  // not a distance field: the font's own size
    const std::vector<Item>& items = f.layOut("AxA");  // x has no glyph and takes no room
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].kind, Kind::BitmapGlyph);
    EXPECT_EQ(items[0].x, 2);
    EXPECT_EQ(items[0].y, 10);  // baseline 40, offset -30
    EXPECT_EQ(items[0].width, 20);
    EXPECT_EQ(items[1].x, 26);
    EXPECT_EQ(f.field->getTextRect().size.x, 48);
    EXPECT_EQ(f.field->getTextRect().size.y, 50);

    engine::intrusive_ptr<BitmapFont> sdf(new BitmapFont(true));
    Field g(sdf.get());
    g.field->setFontSize(32);  // half the native 64
    const std::vector<Item>& half = g.layOut("A\nA");
    EXPECT_EQ(half[0].x, 1);
    EXPECT_EQ(half[0].y, 5);
    EXPECT_EQ(half[0].width, 10);
    EXPECT_EQ(half[2].y, 20 + 5);  // the line step is the scaled baseline
}

// A character the font lacks takes no room and is told once per font and
// character, in one warning line that names both, however often texts with
// it are laid out; the own font's missing space is its pen step, no lack.
// A font not filled yet tells nothing.
TEST(VekTextLayout, ACharacterTheFontLacksIsToldOnceNamingTheFontAndTheCharacter) {
    engine::spVekResFont own = letters();
    own->setShownName("fonts/own.vek");
    engine::intrusive_ptr<BitmapFont> bitmap(new BitmapFont(false));
    const struct {
        engine::ResFont* font;
        const char* text;
        const char* line;
    } cases[] = {
        {own.get(), "A \u20AC A", "warning: font 'fonts/own.vek' has no glyph for U+20AC \"\u20AC\": left out\n"},
        {bitmap.get(), "A\u20ACA", "warning: font 't' has no glyph for U+20AC \"\u20AC\": left out\n"},
    };
    for (const auto& c : cases) {
        Field f(c.font);
        test_support::StdoutCapture capture;
        EXPECT_EQ(f.xs(c.text).size(), 2u);
        f.layOut(std::string(c.text) + "A");
        const std::string log = capture.text();
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
        EXPECT_EQ(log.find("has no glyph"), log.rfind("has no glyph")) << log;
    }
    // A font whose tables have not arrived yet lacks nothing in particular.
    engine::spVekResFont arriving(new engine::VekResFont());
    Field f(arriving.get());
    test_support::StdoutCapture capture;
    f.layOut("A");
    EXPECT_EQ(capture.text().find("has no glyph"), std::string::npos) << capture.text();
}

TEST(VekTextDistanceField, ContrastFromTheDrawnScaleAndTheOffsets) {
    engine::spVekTextField field(new VekTextField());
    engine::AffineTransform doubled;
    doubled.a = 2;
    doubled.c = 0;
    EXPECT_FLOAT_EQ(field->distanceFieldParams(doubled, 64).contrast, 19);  // 2 * 8 + 3
    field->setContrast(5);
    EXPECT_FLOAT_EQ(field->distanceFieldParams(doubled, 64).contrast, 5);
    field->setContrast(-1);
    field->setFontSize(32);  // half the native size
    EXPECT_FLOAT_EQ(field->distanceFieldParams(engine::AffineTransform(), 64).contrast, 7);
    field->setWeight(0.5f);
    field->setOutline(0.2f);
    const VekTextField::DistanceFieldParams p = field->distanceFieldParams(engine::AffineTransform(), 64);
    EXPECT_FLOAT_EQ(p.offset, 0.5f);
    EXPECT_FLOAT_EQ(p.outlineOffset, 0.3f);
}

}  // namespace
