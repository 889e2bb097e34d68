// The tagged text field drawn for real (GL on SDL's offscreen driver, read
// back): glyphs from the own font's page texture, tag colours replacing the
// actor's, premultiplied under the render alpha, blinking by engine time
// without a new layout, and bitmap-font glyphs with their own textures.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/engine_time.h"
#include "engine/ext/vek_text_field.h"
#include "engine/render/video_driver.h"
#include "engine/res/font.h"
#include "engine/res/load_context.h"
#include "tests/engine/ext/ext_test_fonts.h"
#include "tests/engine/ext/view_fixture.h"
#include "tests/support/display_required.h"
#include "tests/support/stdout_capture.h"
#include "tests/support/gl/std_material_fixture.h"

namespace {

using engine::Color;
using engine::test::colourNear;

// What a pixel that no glyph covered reads back as.
const Color kClear(0, 0, 0, 0);
const Color kRed(255, 0, 0, 255);
const Color kBlue(0, 0, 255, 255);


// A field of 24 x 12 fills a scene of the same size, so text positions in the field are pixel
// positions in the image read back.
class VekTextDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        // The scene comes first because it owns the driver installed below. A skip here leaves the
        // engine's driver untouched.
        scene = std::make_unique<engine::test::MaterialScene>(engine::test::GlKind::desktop, 24, 12);
        if (!scene->ok())
            VEK_SKIP_WITHOUT_DISPLAY(scene->error());
        engine::LoadResourcesContext::initMainThread();
        _previousDriver = engine::IVideoDriver::instance();
        engine::IVideoDriver::setInstance(&scene->driver());
        // One page of 8 x 8 opaque white; "A" is its left half, 4 x 8, drawn
        // at the pen; "B" the right half.
        font = ext_test::makeFont(8, {ext_test::glyph('A', 5, 0, 0, 1, 0, 4, 8), ext_test::glyph('B', 5, 0, 0, 1, 4, 4, 8)});
        // The page is all white, so a glyph pixel shows exactly the colour it is tinted with. A
        // row is 8 pixels of 4 bytes, 32 bytes, filled through its own pointer so that no row
        // pitch is assumed.
        font->setPageSource([](size_t) {
            engine::VekResFont::PageImage page;
            page.image = new engine::MemoryTexture();
            page.image->init(8, 8, engine::TextureFormat::R8G8B8A8);
            const engine::ImageData pixels = page.image->lock();
            for (int y = 0; y < 8; ++y)
                std::fill_n(pixels.getPixelPtr(0, y), 32, uint8_t(255));
            page.name = "page";
            return page;
        });
        font->load(nullptr);
        field = new engine::VekTextField();
        field->setFont(font.get());
        field->setSize(24, 12);
    }
    // The field and the font go while the scene's driver is still installed, and the previous
    // driver is back before the scene that owns the other is destroyed. After a skipped SetUp
    // there is nothing to restore: _previousDriver is still null.
    void TearDown() override {
        field = nullptr;
        font = nullptr;
        if (scene && scene->ok())
            engine::IVideoDriver::setInstance(_previousDriver);
        scene.reset();
    }
    // Draws a new frame, then reads one pixel of it. Further pixels of the same frame are read
    // with scene->pixel, without drawing again.
    Color drawn(int x, int y) {
        scene->draw(*field);
        return scene->pixel(x, y);
    }

    std::unique_ptr<engine::test::MaterialScene> scene;
    engine::spVekResFont font;
    engine::spVekTextField field;

private:
    engine::IVideoDriver* _previousDriver = nullptr;
};

TEST_F(VekTextDrawing, GlyphsComeFromThePageInTheActorsColour) {
    ASSERT_EQ(font->getTextureCount(), 1u);
    field->setColor(kBlue);
    field->setText("AB");
    EXPECT_TRUE(colourNear(drawn(1, 1), kBlue));
    // The last column and the last row of A's 4 x 8 quad.
    EXPECT_TRUE(colourNear(scene->pixel(3, 7), kBlue));
    EXPECT_TRUE(colourNear(scene->pixel(4, 4), kClear));  // between A (0..4) and B (5..9)
    EXPECT_TRUE(colourNear(scene->pixel(6, 4), kBlue));
    EXPECT_TRUE(colourNear(scene->pixel(12, 4), kClear));
}

TEST_F(VekTextDrawing, AColourTagReplacesTheActorsColour) {
    field->setColor(kBlue);
    field->setText("{red}A{#00FF0080}B");
    EXPECT_TRUE(colourNear(drawn(1, 1), kRed));
    // The tag's alpha 0x80 is 128, so its green is stored as 255 * 128 / 255 = 128.
    EXPECT_TRUE(colourNear(scene->pixel(6, 1), Color(0, 128, 0, 128)));
}

TEST_F(VekTextDrawing, ColoursArePremultipliedUnderTheRenderAlpha) {
    EXPECT_EQ(engine::premultipliedUnder(kRed, 128), Color(128, 0, 0, 128));
    // The colour's own alpha scales it too: 200 * 128 / 255 is 100, 100 gives 50 and 50 gives 25.
    EXPECT_EQ(engine::premultipliedUnder(Color(200, 100, 50, 128), 255), Color(100, 50, 25, 128));
    field->setAlpha(128);
    field->setText("{red}A");
    EXPECT_TRUE(colourNear(drawn(1, 1), Color(128, 0, 0, 128)));
}

TEST_F(VekTextDrawing, ABlinkChangesColourWithTheEngineTimeAlone) {
    ext_test::EngineClock clock;
    // The phase puts the current time at the start of the red part.
    const uint32_t now = uint32_t(engine::getTimeMS());
    // The cycle lasts 300 + 700 = 1000 ms. With now = 12345 the phase is 655, and 12345 + 655 is a
    // whole number of cycles. The outer remainder turns 1000 into 0 when now is already one.
    const uint32_t phase = (1000 - now % 1000) % 1000;
    field->setText("{blink(red,300,blue,700," + std::to_string(phase) + ")}A");
    EXPECT_TRUE(colourNear(drawn(1, 1), kRed));
    EXPECT_FALSE(field->layoutDirty());
    // 299 ms is still red, 300 is the first blue one, and 700 more complete the cycle and bring
    // red back.
    clock.step(299);
    EXPECT_TRUE(colourNear(drawn(1, 1), kRed));
    clock.step(1);
    EXPECT_TRUE(colourNear(drawn(1, 1), kBlue));
    clock.step(700);
    EXPECT_TRUE(colourNear(drawn(1, 1), kRed));
    EXPECT_FALSE(field->layoutDirty());
}

TEST_F(VekTextDrawing, APageWithoutTextureDrawsNothing) {
    field->setText("A");
    field->setPage(1);
    EXPECT_TRUE(colourNear(drawn(1, 1), kClear));
    // Back on the page that exists, so that the next empty frame is due to the unloaded font
    // alone.
    field->setPage(0);
    font->unload();
    EXPECT_TRUE(colourNear(drawn(1, 1), kClear));
}

// A field without a font draws nothing and says so once, whatever the
// frames and texts after; a new font lets a later loss be told again.
TEST_F(VekTextDrawing, WithoutAFontATextIsReportedOnce) {
    field->setName("credit");
    field->setFont(nullptr);
    field->setText("AB");
    // The capture starts after the text is set, so the warning it must hold comes from drawing.
    test_support::StdoutCapture capture;
    EXPECT_TRUE(colourNear(drawn(1, 1), kClear));
    field->setText("BA");
    drawn(1, 1);
    std::string log = capture.text();
    EXPECT_NE(log.find("warning: VekTextField 'credit' has no font: its text \"AB\" is not shown"), std::string::npos)
        << log;
    // The first and the last match being the same place means one report, although a second text
    // was drawn.
    EXPECT_EQ(log.find("has no font"), log.rfind("has no font")) << log;
    field->setFont(font.get());
    EXPECT_FALSE(colourNear(drawn(1, 1), kClear));
    field->setFont(nullptr);
    drawn(1, 1);
    // The first report named "AB", so "BA" can only come from a second one, made after the font
    // was set and lost again.
    log = capture.text();
    EXPECT_NE(log.find("its text \"BA\" is not shown"), std::string::npos) << log;
}

class OneGlyphBitmapFont : public engine::ResFont {
public:
    // The glyph takes the whole texture. Its quad starts 1 right of the pen and 4 above the line
    // at y 6, hence x 1..4 and y 2..6; the advance of 5 puts the next one at x 6..9.
    explicit OneGlyphBitmapFont(const engine::spNativeTexture& texture) {
        _font.init("bitmap", 8, 6, 8, false);
        engine::Glyph g;
        g.code = 'A';
        g.src = engine::RectF(0, 0, 1, 1);
        g.size = engine::Vector2(3, 4);
        g.offset = engine::Vector2(1, -4);
        g.advance = engine::Vector2(5, 0);
        g.texture = texture;
        _font.addGlyph(g);
    }
    // The same font answers every name and size. The pointer is to a member, so it is good only
    // while this object lives.
    const engine::Font* getFont(const char*, int) const override { return &_font; }
    void onLoad(engine::LoadResourcesContext*) override {}
    void onUnload() override {}

private:
    engine::Font _font;
};

TEST_F(VekTextDrawing, BitmapFontGlyphsDrawWithTheirOwnTextures) {
    engine::intrusive_ptr<OneGlyphBitmapFont> bitmap(new OneGlyphBitmapFont(scene->solid(2, 2, Color::white())));
    field->setFont(bitmap.get());
    // The first A keeps the field's own colour, and the tag tints the second, which a white
    // texture lets show.
    field->setText("A{blue}A");
    EXPECT_TRUE(colourNear(drawn(2, 3), Color::white()));  // the quad: x 1..4, y 2..6
    EXPECT_TRUE(colourNear(scene->pixel(0, 3), kClear));
    EXPECT_TRUE(colourNear(scene->pixel(7, 3), kBlue));  // the second from x 6
}

}  // namespace
