// Bitmap font descriptions, text and XML form, read from small hand-written
// files in a temporary folder mounted on the root file system. No GL here:
// page textures have their described size but no GPU object.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/fs/file.h"
#include "engine/fs/std_file_system.h"
#include "engine/res/font.h"
#include "engine/res/res_font_bm.h"
#include "engine/res/resources.h"
#include "tests/support/stdout_capture.h"
#include "tests/support/temp_folder_mount.h"

namespace {

using engine::Font;
using engine::Glyph;
using engine::ResFontBM;

using FontFiles = test_support::TempFolderMount;

// The size is negative, the second character has no channel, and the third has no id, offsets or
// page, so missing keys are covered along with complete lines.
const char kTextFont[] =
    "info face=\"Test\" size=-12 bold=0\n"
    "common lineHeight=15 base=12 scaleW=128 scaleH=64 pages=1 packed=0\n"
    "page id=0 file=\"page_0.png\"\n"
    "chars count=3\n"
    "char id=65 x=10 y=20 width=8 height=9 xoffset=1 yoffset=3 xadvance=9 page=0 chnl=15\n"
    "char id=233 x=0 y=0 width=4 height=4 xoffset=0 yoffset=0 xadvance=5 page=0\n"
    "char x=1 y=1 width=1 height=1 xadvance=2\n"
    "kernings count=1\n"
    "kerning first=65 second=65 amount=-1\n";

// Each line feed gets a carriage return before it, so one description serves for both line-end
// styles.
std::string withCrLf(std::string text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// The parameter is true for carriage return and line feed, false for line feed alone. The
// expectations are shared, so a stray carriage return in a last value would show.
class TextDescription : public FontFiles, public ::testing::WithParamInterface<bool> {};

TEST_P(TextDescription, ReadsMetricsAndGlyphs) {
    write("fonts/t.fnt", GetParam() ? withCrLf(kTextFont) : std::string(kTextFont));
    engine::intrusive_ptr<ResFontBM> res(new ResFontBM());
    res->initFromFile("fonts/t.fnt", false);
    const Font* font = res->getFont();
    ASSERT_NE(font, nullptr);
    // The description says -12; the sign is dropped and the magnitude is the font size.
    EXPECT_EQ(font->getSize(), 12);
    EXPECT_EQ(font->getBaseline(), 12);
    EXPECT_EQ(font->getLineHeight(), 15);
    EXPECT_EQ(res->getSize(), 12);
    ASSERT_EQ(res->getPages().size(), 1u);
    // The page file is looked for beside the description: its folder is put in front of the name.
    // The extra slashes are part of the stored string.
    EXPECT_EQ(res->getPages()[0].file, "fonts///page_0.png");

    const Glyph* a = font->getGlyph('A');
    ASSERT_NE(a, nullptr);
    // Source rectangles are normalised by the page size the description gives, scaleW 128 and
    // scaleH 64, not by the size of an image.
    EXPECT_FLOAT_EQ(a->src.getX(), 10.0f / 128.0f);
    EXPECT_FLOAT_EQ(a->src.getY(), 20.0f / 64.0f);
    EXPECT_FLOAT_EQ(a->src.getWidth(), 8.0f / 128.0f);
    EXPECT_FLOAT_EQ(a->src.getHeight(), 9.0f / 64.0f);
    EXPECT_EQ(a->size, engine::Vector2(8.0f, 9.0f));
    // The vertical offset is counted from the baseline, not from the top of the line: yoffset 3
    // minus base 12 is -9.
    EXPECT_EQ(a->offset, engine::Vector2(1.0f, 3.0f - 12.0f));
    EXPECT_EQ(a->advance, engine::Vector2(9.0f, 0.0f));
    EXPECT_EQ(a->texture, res->getPages()[0].texture);

    // Glyphs are keyed by their UTF-8 bytes with the first byte lowest, so bytes C3 A9 make the
    // key 0xA9C3, not the code point.
    ASSERT_NE(font->getGlyph(0xA9C3), nullptr);  // id 233: bytes C3 A9
    ASSERT_NE(font->getGlyph(0xFF), nullptr);    // no id: -1
    EXPECT_FLOAT_EQ(font->getGlyph(0xFF)->advance.x, 2.0f);
    EXPECT_EQ(font->getGlyphCount(), 3u);
    int size = -1;
    // The size is filled in even when the answer is false, so callers may use it either way.
    EXPECT_FALSE(res->isDistanceField(size));
    EXPECT_EQ(size, 12);
}

INSTANTIATE_TEST_SUITE_P(LineEnds, TextDescription, ::testing::Values(false, true));

// The characters cover a missing page attribute, a second page, an element with another name, an
// id of 65535 and a page number that does not exist.
const char kXmlFont[] =
    "<?xml version=\"1.0\"?>\n"
    "<font>\n"
    "  <info face=\"Test\" size=\"24\"/>\n"
    "  <common lineHeight=\"30\" base=\"20\" scaleW=\"512\" scaleH=\"256\" pages=\"2\"/>\n"
    "  <pages><page id=\"0\" file=\"p0.png\"/><page id=\"1\" file=\"p1.png\"/></pages>\n"
    "  <chars count=\"4\">\n"
    "    <char id=\"66\" x=\"100\" y=\"40\" width=\"20\" height=\"30\" xoffset=\"2\" yoffset=\"4\" xadvance=\"22\"/>\n"
    "    <char id=\"9731\" x=\"0\" y=\"0\" width=\"2\" height=\"2\" xadvance=\"4\" page=\"1\"/>\n"
    "    <glyph id=\"65535\" xadvance=\"1\"/>\n"
    "    <char id=\"67\" page=\"7\" xadvance=\"3\"/>\n"
    "  </chars>\n"
    "</font>\n";

TEST_F(FontFiles, XmlDescriptionWithDownsample) {
    write("x.fnt", kXmlFont);
    engine::intrusive_ptr<ResFontBM> res(new ResFontBM());
    test_support::StdoutCapture capture;
    // A downsample of 2 halves the measures: size 24 becomes 12, line height 30 becomes 15, base
    // 20 becomes 10, and a page of 512 becomes 256.
    res->initDistanceFieldFromFile("x.fnt", 2);
    const Font* font = res->getFont();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->getSize(), 12);
    // The stored line height is line height plus size minus base, rounded: 15 + 12 - 10 + 0.5 =
    // 17.5, cut to 17.
    EXPECT_EQ(font->getLineHeight(), int(15 + 12 - 10 + 0.5));
    EXPECT_TRUE(font->isSDF());
    ASSERT_EQ(res->getPages().size(), 2u);
    EXPECT_EQ(res->getPages()[1].file, "p1.png");
    EXPECT_EQ(res->getPages()[0].width, 256);

    // A glyph 20 wide at x 100 of a 512 page whose image is 256 wide.
    const Glyph* b = font->getGlyph('B');  // no page attribute: page 0
    ASSERT_NE(b, nullptr);
    EXPECT_FLOAT_EQ(b->size.x, 10.0f);
    // The source stays a fraction of the described page. Glyph and page shrink together, so
    // dividing only one of them by the downsample would address the wrong area.
    EXPECT_FLOAT_EQ(b->src.getX(), 100.0f / 512.0f);
    EXPECT_FLOAT_EQ(b->src.getWidth(), 20.0f / 512.0f);
    // Both parts are halved: yoffset 4 becomes 2 and base 20 becomes 10, giving -8.
    EXPECT_FLOAT_EQ(b->offset.y, 2.0f - 10.0f);
    EXPECT_EQ(b->texture, res->getPages()[0].texture);
    // Id 9731 is bytes E2 98 83 in UTF-8, packed with the first byte lowest.
    const Glyph* snowman = font->getGlyph(0x8398E2);
    ASSERT_NE(snowman, nullptr);
    EXPECT_EQ(snowman->texture, res->getPages()[1].texture);
    EXPECT_NE(font->getGlyph(0), nullptr);  // id 65535 has no code of its own
    // Page 7 does not exist: the glyph is left out and the fault reported.
    EXPECT_EQ(font->getGlyph('C'), nullptr);
    EXPECT_NE(capture.text().find("name a page the font does not have"), std::string::npos) << capture.text();
    int size = 0;
    EXPECT_TRUE(res->isDistanceField(size));
    EXPECT_EQ(size, 12);
    EXPECT_EQ(res->getFormat(), engine::TextureFormat::L8);
}

TEST_F(FontFiles, NonPositiveDownsampleIsRefused) {
    write("x.fnt", kXmlFont);
    for (int downsample : {0, -3}) {
        engine::intrusive_ptr<ResFontBM> res(new ResFontBM());
        test_support::StdoutCapture capture;
        // A downsample of zero or less is reported and then ignored. The font still loads at its
        // described measures: size 24 and a 20-pixel glyph, as if the factor were 1.
        res->initDistanceFieldFromFile("x.fnt", downsample);
        EXPECT_NE(capture.text().find("downsample"), std::string::npos) << capture.text();
        ASSERT_NE(res->getFont(), nullptr);
        EXPECT_EQ(res->getFont()->getSize(), 24);
        EXPECT_FLOAT_EQ(res->getFont()->getGlyph('B')->size.x, 20.0f);
    }
}

// Measures no font can have (the XML form's "inf", "nan" and "1e30", the
// text form's largest integer) make a font at the bound a measure can take,
// or 0 for what is no number: never a conversion out of an int's range.
TEST_F(FontFiles, MeasuresBeyondAnyFontAreTakenAtTheirBound) {
    // The stored line height is a sum, line height plus size minus base. In the first case the
    // base is no number, which makes the whole sum none and the result 0 despite the infinite line
    // height. In the second the negative base adds to the sum, so it meets the upper bound.
    const struct {
        const char* text;
        int size, lineHeight, pageWidth;
    } cases[] = {
        {"<?xml version=\"1.0\"?><font><info size=\"1e30\"/><common lineHeight=\"inf\" base=\"nan\" "
         "scaleW=\"3e9\" scaleH=\"-inf\"/><pages><page id=\"0\" file=\"p.png\"/></pages><chars/></font>",
         65535, 0, 65535},
        {"info size=2147483647\ncommon lineHeight=2147483647 base=-2147483647 scaleW=2147483647 scaleH=1 pages=1\n"
         "page id=0 file=p.png\nchars count=0\n",
         65535, 65535, 65535},
    };
    for (const auto& c : cases) {
        write("huge.fnt", c.text);
        engine::intrusive_ptr<ResFontBM> res(new ResFontBM());
        res->initFromFile("huge.fnt", false);
        ASSERT_NE(res->getFont(), nullptr) << c.text;
        EXPECT_EQ(res->getFont()->getSize(), c.size) << c.text;
        EXPECT_EQ(res->getFont()->getLineHeight(), c.lineHeight) << c.text;
        ASSERT_EQ(res->getPages().size(), 1u) << c.text;
        EXPECT_EQ(res->getPages()[0].width, c.pageWidth) << c.text;
    }
}

TEST_F(FontFiles, ADescriptionThatEndsEarlyKeepsWhatItHas) {
    // The chars line announces 300 characters but two follow, and the last has no line feed. Both
    // are kept, and the early end is reported rather than failing the font.
    write("short.fnt",
          "info size=10\ncommon lineHeight=12 base=9 scaleW=64 scaleH=64 pages=1\npage id=0 file=a.png\n"
          "chars count=300\nchar id=97 x=1 y=1 width=3 height=3 xadvance=4\nchar id=98 xadvance=5");
    engine::intrusive_ptr<ResFontBM> res(new ResFontBM());
    test_support::StdoutCapture capture;
    res->initFromFile("short.fnt", false);
    ASSERT_NE(res->getFont(), nullptr);
    EXPECT_EQ(res->getFont()->getGlyphCount(), 2u);
    // The last token, without a line end, is taken.
    EXPECT_FLOAT_EQ(res->getFont()->getGlyph('b')->advance.x, 5.0f);
    EXPECT_NE(capture.text().find("ends before"), std::string::npos) << capture.text();
}

TEST_F(FontFiles, AMissingDescriptionLeavesNoFont) {
    engine::intrusive_ptr<ResFontBM> res(new ResFontBM());
    test_support::StdoutCapture capture;
    res->initFromFile("nothing.fnt", false);
    EXPECT_EQ(res->getFont(), nullptr);
    EXPECT_TRUE(res->getPages().empty());
    EXPECT_NE(capture.text().find("can't read file: nothing.fnt to buffer"), std::string::npos) << capture.text();
    int size = -1;
    // Without a font the size is still written, as 0, so the -1 above must not survive.
    EXPECT_FALSE(res->isDistanceField(size));
    EXPECT_EQ(size, 0);
}

TEST_F(FontFiles, AnXmlDescriptionThatDoesNotParseGivesAnEmptyFont) {
    write("bad.fnt", "<?xml version=\"1.0\"?><font><info size=");
    engine::intrusive_ptr<ResFontBM> res(new ResFontBM());
    res->initFromFile("bad.fnt", false);
    // Unlike a missing file, an unparsable one does leave a font object, with no size, glyphs or
    // pages. A non-null font is therefore no proof that the description was read.
    ASSERT_NE(res->getFont(), nullptr);
    EXPECT_EQ(res->getFont()->getSize(), 0);
    EXPECT_EQ(res->getFont()->getGlyphCount(), 0u);
    EXPECT_TRUE(res->getPages().empty());
}

// The font element types are registered for the length of one test. Teardown runs in reverse
// order, so the types are withdrawn before the base fixture cleans up.
class FontElements : public FontFiles {
protected:
    void SetUp() override {
        FontFiles::SetUp();
        ResFontBM::registerTypes();
    }
    void TearDown() override {
        ResFontBM::unregisterTypes();
        FontFiles::TearDown();
    }
};

TEST_F(FontElements, DescriptionElementsCreateNamedFonts) {
    write("ui/fonts/a.fnt", kTextFont);
    write("ui/fonts/b.fnt", kXmlFont);
    // The set element makes later file names relative to ui/fonts. The first and last font
    // elements have no id and take their name from the file.
    write("ui/res.xml",
          "<resources><set path='ui/fonts'/>"
          "<font file='a.fnt'/>"
          "<font id='Big' file='b.fnt' downsample='2' premultiplied_alpha='true'/>"
          "<sdfont file='./fonts/b.fnt'/></resources>");
    // Meta elements pair with the resource elements by position, so the order here must follow the
    // description: the first font gets scale 2, and the second, without sf, keeps 1.
    write("res.xml.ox/meta.xml", "<resources version='2'><set/><font sf='2'/><font/><font/></resources>");
    engine::intrusive_ptr<engine::Resources> resources(new engine::Resources());
    engine::ResourcesLoadOptions options;
    // Nothing is loaded on reading the description; the page images these fonts name are not among
    // the files written here.
    options.loadAll = false;
    resources->loadFromXml("ui/res.xml", options);

    // Lookups ignore case: the resource named after a.fnt is found as "A", and the id Big as
    // "big". The font's own name stays "a".
    auto* a = resources->getResFont<ResFontBM>("A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getFile(), "ui/fonts/a.fnt");
    EXPECT_EQ(a->getFont()->getName(), "a");
    EXPECT_FLOAT_EQ(a->getFont()->getScale(), 2.0f);
    EXPECT_FALSE(a->getPremultipliedAlpha());

    auto* big = resources->getResFont<ResFontBM>("big");
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->getFont()->getSize(), 12);
    EXPECT_TRUE(big->getPremultipliedAlpha());
    EXPECT_FLOAT_EQ(big->getFont()->getScale(), 1.0f);

    auto* sdf = resources->getResFont<ResFontBM>("b");
    ASSERT_NE(sdf, nullptr);
    // The leading "./" is dropped when the path is joined to the set's folder.
    EXPECT_EQ(sdf->getFile(), "ui/fonts/b.fnt");
    int size = 0;
    EXPECT_TRUE(sdf->isDistanceField(size));
    // This element gives no downsample, so the size is the described 24, where the earlier font
    // from the same file has 12.
    EXPECT_EQ(size, 24);
}

}  // namespace
