// Text fields in the built-in fonts, drawn through the standard material on
// a real GL context and read back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/core/restorable.h"
#include "engine/fs/file.h"
#include "engine/fs/std_file_system.h"
#include "engine/res/font.h"
#include "engine/res/res_font_bm.h"
#include "engine/res/resources.h"
#include "engine/res/system_resources.h"
#include "engine/scene/text/text_field.h"
#include "engine/scene/text/text_node.h"
#include "tests/support/display_required.h"
#include "tests/support/gl/std_material_fixture.h"
#include "tests/support/stdout_capture.h"

namespace {

using engine::Color;
using engine::TextField;
using engine::TextStyle;

// The column ranges in the alignment cases below are worked out for this width and have to change
// with it.
constexpr int kWidth = 160;
constexpr int kHeight = 80;

// Builds the GL scene, then the system resources, then the field, as each needs the one before:
// textures need a context and a new field takes the system font. TearDown undoes this in reverse,
// and resetting the empty pointers left by a skipped SetUp does no harm.
class TextFieldDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        scene = std::make_unique<engine::test::MaterialScene>(engine::test::GlKind::desktop, kWidth, kHeight);
        if (!scene->ok())
            VEK_SKIP_WITHOUT_DISPLAY(scene->error());
        resources = std::make_unique<engine::test::SystemResourcesSession>();
        field = new TextField();
        field->setSize(engine::Vector2(float(kWidth), float(kHeight)));
    }
    void TearDown() override {
        field.reset();
        resources.reset();
        scene.reset();
    }

    void draw() { scene->draw(*field); }
    // One non-zero channel is enough, so colour left behind with zero alpha is noticed as well as
    // opaque black.
    bool lit(int x, int y) const {
        const Color c = scene->pixel(x, y);
        return c.a() > 0 || c.r() > 0 || c.g() > 0 || c.b() > 0;
    }
    // Lit pixels inside and outside a rectangle (x0 <= x < x1, y0 <= y < y1).
    std::pair<int, int> litInside(int x0, int y0, int x1, int y1) const {
        int inside = 0, outside = 0;
        // Scans the whole target, so the two counts add up to the number of lit pixels. The
        // conditional picks which counter to increment, and the right and bottom edges are
        // exclusive.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (lit(x, y))
                    (x >= x0 && x < x1 && y >= y0 && y < y1 ? inside : outside)++;
        return {inside, outside};
    }
    // The most opaque pixel drawn inside a rectangle.
    Color strongestIn(const engine::RectF& r) const {
        Color strongest;
        // Truncates the edges to whole pixels. The strict comparison keeps the first of equally
        // opaque pixels, in row order.
        for (int y = int(r.getY()); y < int(r.getBottom()); ++y)
            for (int x = int(r.getX()); x < int(r.getRight()); ++x)
                if (scene->pixel(x, y).a() > strongest.a())
                    strongest = scene->pixel(x, y);
        return strongest;
    }
    // Walks column by column, so the first hit is the leftmost one. Returns -1 for a blank target,
    // which the missing-font test uses as its check that nothing was drawn.
    int leftmostLit() const {
        for (int x = 0; x < kWidth; ++x)
            for (int y = 0; y < kHeight; ++y)
                if (lit(x, y))
                    return x;
        return -1;
    }
    int rightmostLit() const {
        for (int x = kWidth - 1; x >= 0; --x)
            for (int y = 0; y < kHeight; ++y)
                if (lit(x, y))
                    return x;
        return -1;
    }

    std::unique_ptr<engine::test::MaterialScene> scene;
    std::unique_ptr<engine::test::SystemResourcesSession> resources;
    engine::intrusive_ptr<TextField> field;
};

TEST_F(TextFieldDrawing, ANewFieldUsesTheSystemFont) {
    ASSERT_NE(field->getFont(), nullptr);
    EXPECT_EQ(field->getFont()->getName(), "system");
}

TEST_F(TextFieldDrawing, AGlyphIsDrawnInsideItsRectangleOnly) {
    field->setText("H");
    draw();
    const engine::text::Symbol* h = field->getSymbol(0);
    ASSERT_NE(h, nullptr);
    const engine::RectF r = h->destRect;
    ASSERT_GT(r.getWidth(), 0.0f);
    // The glyph stands on the first baseline (12 pixels down) of the system font.
    EXPECT_LE(r.getBottom(), 12.0f);
    EXPECT_GE(r.getY(), 1.0f);
    const auto [inside, outside] =
        litInside(int(r.getX()), int(r.getY()), int(r.getRight()), int(r.getBottom()));
    EXPECT_GT(inside, int(r.getHeight()));  // two strokes at least
    EXPECT_EQ(outside, 0);
    // The glyph is white: premultiplied grey levels with the coverage as alpha.
    const Color c = strongestIn(r);
    EXPECT_GT(c.a(), 200);
    // With premultiplied white, colour equals coverage: alpha 230 has to come with 230 in red,
    // green and blue.
    EXPECT_EQ(c, Color(c.a(), c.a(), c.a(), c.a()));
}

TEST_F(TextFieldDrawing, LinesWrapAtTheWidth) {
    field->setSize(engine::Vector2(40.0f, float(kHeight)));
    field->setMultiline(true);
    field->setText("HHH HHH");
    draw();
    // The space at index 3 is a symbol too, so the first letter of the second word has index 4.
    const engine::text::Symbol* firstOfSecondLine = field->getSymbol(4);
    ASSERT_NE(firstOfSecondLine, nullptr);
    EXPECT_FLOAT_EQ(firstOfSecondLine->destRect.getX(), field->getSymbol(0)->destRect.getX());
    EXPECT_FLOAT_EQ(firstOfSecondLine->destRect.getY(), field->getSymbol(0)->destRect.getY() + 12.0f);
    // Two lines of 12 pixels each.
    EXPECT_EQ(field->getTextRect().h, 24);
    // Both lines are drawn, the second one between y 12 and 24.
    const auto [secondLine, rest] = litInside(0, 13, kWidth, 24);
    EXPECT_GT(secondLine, 0);
    EXPECT_GT(rest, 0);
    // Nothing may spill past the field's own width of 40, although the target is 160 wide.
    EXPECT_LT(rightmostLit(), 40);
}

struct AlignCase {
    TextStyle::HorizontalAlign align;
    // Ranges rather than exact columns, because the ink may begin slightly inside a glyph's cell.
    // Centred text has to start left of the middle, 160 / 2 = 80.
    int minLeft, maxLeft;  // where the leftmost lit column may lie
};

class TextFieldAlign : public TextFieldDrawing, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(TextFieldAlign, LinesAreAlignedInTheWidth) {
    field->setHAlign(GetParam().align);
    field->setText("HH");
    draw();
    const engine::Rect& r = field->getTextRect();
    const int left = leftmostLit();
    const int right = rightmostLit();
    EXPECT_GE(left, GetParam().minLeft);
    EXPECT_LE(left, GetParam().maxLeft);
    // Besides the expected range, the ink has to lie inside the measured text rectangle, which
    // ties the layout's numbers to what is really drawn.
    EXPECT_GE(left, r.x);
    EXPECT_LT(right, r.x + r.w);
}

INSTANTIATE_TEST_SUITE_P(Alignments, TextFieldAlign,
                         ::testing::Values(AlignCase{TextStyle::HALIGN_LEFT, 0, 3},
                                           AlignCase{TextStyle::HALIGN_MIDDLE, 70, 80},
                                           AlignCase{TextStyle::HALIGN_RIGHT, 140, 159}));

TEST_F(TextFieldDrawing, MarkupColoursReplaceTheStyleColour) {
    TextStyle style = field->getStyle();
    style.color = Color(0, 0, 255, 255);
    field->setStyle(style);
    // Tags take up no symbol index, so the three letters are symbols 0, 1 and 2. Both spellings of
    // the colour attribute are exercised.
    field->setHtmlText("H<div c='ff0000'>H</div><div color='00ff00'>H</div>");
    draw();
    auto colourOf = [&](int index) { return strongestIn(field->getSymbol(index)->destRect); };
    const Color plain = colourOf(0), red = colourOf(1), green = colourOf(2);
    EXPECT_GT(plain.a(), 200);
    // The style's blue shows where no tag applies, premultiplied: blue equals alpha, red and green
    // stay 0.
    EXPECT_EQ(plain, Color(0, 0, plain.a(), plain.a()));
    EXPECT_EQ(red, Color(red.a(), 0, 0, red.a()));
    EXPECT_EQ(green, Color(0, green.a(), 0, green.a()));
}

TEST_F(TextFieldDrawing, ActorAlphaPremultipliesTheText) {
    field->setText("H");
    draw();
    const Color opaque = strongestIn(field->getSymbol(0)->destRect);
    field->setColor(Color(255, 255, 255, 128));
    draw();
    const Color half = strongestIn(field->getSymbol(0)->destRect);
    // Scales the measured coverage instead of assuming 255: an opaque alpha of 240 gives 240 * 128
    // / 255 = 120. The tolerance of 2 below absorbs rounding in blending.
    const uint8_t expected = uint8_t(opaque.a() * 128 / 255);
    EXPECT_TRUE(engine::test::colourNear(half, Color(expected, expected, expected, expected), 2));
}

// Adds a temporary folder mounted as a file system, so that fonts written by a test can be opened
// by their bare names.
class FontFolder : public TextFieldDrawing {
protected:
    void SetUp() override {
        TextFieldDrawing::SetUp();
        // A skip or failure in the base SetUp only returns from that function, so it has to be
        // checked here before going on without a scene.
        if (vek_test::setUpEnded())
            return;
        // A writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/text_field_gl_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        fs.setPath(folder.c_str());
        engine::file::mount(&fs);
    }
    void TearDown() override {
        // The folder name is set only once the directory exists, so an empty name means there is
        // nothing to unmount or delete. This also covers a skipped SetUp.
        if (!folder.empty()) {
            engine::file::unmount(&fs);
            std::filesystem::remove_all(folder);
        }
        TextFieldDrawing::TearDown();
    }
    void write(const std::string& name, const std::vector<uint8_t>& bytes) {
        // The temporary stream closes at the end of the statement, so the bytes are flushed before
        // the font loader opens the file.
        std::ofstream(std::filesystem::path(folder) / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    std::string folder;
    engine::file::STDFileSystem fs{true};
};

TEST_F(FontFolder, AFieldWhoseFontFileIsMissingDrawsNothingAndLogsOnce) {
    engine::intrusive_ptr<engine::ResFontBM> missing(new engine::ResFontBM());
    {
        // Swallows what loading prints. Its scope ends before the second capture starts, so that
        // one sees only output from setting the text and drawing.
        test_support::StdoutCapture quiet;
        missing->initFromFile("fonts/missing.fnt", false);
    }
    field->setFont(missing.get());
    field->setText("HH");
    test_support::StdoutCapture capture;
    // The text changes after each draw, HH to H and back, so a message repeated per layout or per
    // frame would show up more than once.
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_NO_THROW(draw());
        field->setText(frame % 2 ? "HH" : "H");
    }
    EXPECT_EQ(leftmostLit(), -1);
    const std::string log = capture.text();
    EXPECT_NE(log.find("has no glyphs"), std::string::npos) << log;
    // The first and last occurrence being the same means exactly one message; the check above
    // rules out the case where both are npos.
    EXPECT_EQ(log.find("has no glyphs"), log.rfind("has no glyphs")) << log;
}

TEST_F(FontFolder, WithoutAPageSizeThePagesLoadAtCreation) {
    // A 16 x 8 page, opaque in its left half.
    std::vector<uint8_t> tga(18, 0);
    // Only the low bytes of width and height are set, which is enough for sizes below 256. The
    // pixels are white, so the order of their colour channels does not matter.
    tga[2] = 2;
    tga[12] = 16;
    tga[14] = 8;
    tga[16] = 32;
    tga[17] = 0x28;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            tga.insert(tga.end(), {255, 255, 255, uint8_t(x < 8 ? 255 : 0)});
    write("p.tga", tga);
    // The page size is given as 0 x 0, so texture coordinates cannot be computed from the
    // description alone and the real size has to come from the loaded image.
    const std::string description =
        "info size=8\ncommon lineHeight=8 base=8 scaleW=0 scaleH=0 pages=1\npage id=0 file=\"p.tga\"\n"
        "chars count=1\nchar id=65 x=0 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=8 page=0\n";
    write("p.fnt", std::vector<uint8_t>(description.begin(), description.end()));
    engine::intrusive_ptr<engine::ResFontBM> font(new engine::ResFontBM());
    font->initFromFile("p.fnt", false);
    ASSERT_NE(font->getFont(), nullptr);
    EXPECT_EQ(font->getPages()[0].texture->getWidth(), 16);
    EXPECT_NE(font->getPages()[0].texture->getHandle(), 0u);
    const engine::Glyph* a = font->getFont()->getGlyph('A');
    ASSERT_NE(a, nullptr);
    // Source rectangles are fractions of the page: 8 of 16 columns is 0.5 and 8 of 8 rows is 1.
    EXPECT_FLOAT_EQ(a->src.getWidth(), 0.5f);
    EXPECT_FLOAT_EQ(a->src.getHeight(), 1.0f);

    field->setFont(font.get());
    field->setText("A");
    draw();
    EXPECT_EQ(scene->pixel(3, 4), Color(255, 255, 255, 255));
    // Column 9 lies beyond the 8 pixel wide glyph, so it has to stay blank.
    EXPECT_FALSE(lit(9, 4));
}

TEST_F(TextFieldDrawing, PagesAreReleasedByUnloadAndComeBackAfterAContextLoss) {
    auto* system = engine::system_resources::get()->getResFont<engine::ResFontBM>("system");
    ASSERT_NE(system, nullptr);
    // The test keeps its own pointer to the page through all the steps, which shows that the same
    // texture object is emptied and refilled rather than replaced.
    const engine::spNativeTexture page = system->getPages()[0].texture;
    ASSERT_NE(page->getHandle(), 0u);

    system->unload();
    EXPECT_EQ(page->getHandle(), 0u);
    EXPECT_EQ(page->getWidth(), 128);  // the size stays for the glyphs
    system->load();
    EXPECT_NE(page->getHandle(), 0u);

    // Releasing and restoring everything imitates a context loss without destroying the real
    // context.
    engine::Restorable::releaseAll();
    EXPECT_EQ(page->getHandle(), 0u);
    engine::Restorable::restoreAll();
    EXPECT_NE(page->getHandle(), 0u);
    field->setText("H");
    draw();
    // A non-zero handle proves only that a texture exists; drawing a letter proves that its pixels
    // came back too.
    EXPECT_GT(strongestIn(field->getSymbol(0)->destRect).a(), 200);
}

TEST_F(FontFolder, ADistanceFieldFontDrawsInsideItsEdge) {
    // A 16 x 16 distance page: "inside" (255) in the central 8 x 8 square.
    std::vector<uint8_t> tga(18, 0);
    tga[2] = 2;
    tga[12] = 16;
    tga[14] = 16;
    tga[16] = 32;
    tga[17] = 0x28;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // The distance goes into the colour channels while alpha is 255 everywhere, so the
            // shape cannot come from the page's alpha.
            const uint8_t d = (x >= 4 && x < 12 && y >= 4 && y < 12) ? 255 : 0;
            tga.insert(tga.end(), {d, d, d, 255});
        }
    write("d.tga", tga);
    const std::string description =
        "info size=16\ncommon lineHeight=16 base=16 scaleW=16 scaleH=16 pages=1\npage id=0 file=\"d.tga\"\n"
        "chars count=1\nchar id=65 x=0 y=0 width=16 height=16 xoffset=0 yoffset=0 xadvance=16 page=0\n";
    write("d.fnt", std::vector<uint8_t>(description.begin(), description.end()));
    engine::intrusive_ptr<engine::ResFontBM> font(new engine::ResFontBM());
    font->initDistanceFieldFromFile("d.fnt", 1);
    font->load();
    int size = 0;
    // Also writes the font's size to the argument, here the 16 from the description.
    ASSERT_TRUE(font->isDistanceField(size));
    EXPECT_EQ(size, 16);

    field->setFont(font.get());
    field->setText("A");
    // At 16 x 16 from the origin, texels map one to one to pixels, so the positions checked below
    // can be read as page coordinates.
    ASSERT_EQ(field->getSymbol(0)->destRect, engine::RectF(0.0f, 0.0f, 16.0f, 16.0f));
    draw();
    EXPECT_EQ(scene->pixel(8, 8), Color(255, 255, 255, 255));
    // Drawn as an ordinary image, this texel would be opaque black and count as lit; blank means
    // the distance was turned into coverage.
    EXPECT_FALSE(lit(1, 1));
    // On the same row as the lit centre but right of the square, which ends before column 12.
    EXPECT_FALSE(lit(14, 8));
}

}  // namespace
