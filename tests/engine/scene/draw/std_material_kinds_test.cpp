// The special kinds of actor the standard material draws itself: colour
// rectangles, masked sprites and nine-slice sprites, read back from a real
// GL target, and the nine-slice grid's quad counts through the recording
// driver.
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/video_driver_cache.h"
#include "engine/scene/actors/box9_sprite.h"
#include "engine/scene/actors/color_rect_sprite.h"
#include "engine/scene/actors/masked_sprite.h"
#include "tests/support/gl/std_material_fixture.h"
#include "tests/support/stdout_capture.h"

namespace {

using namespace engine;
using engine::test::colourNear;
using engine::test::GlKind;
using engine::test::MaterialScene;

const Color kClear(0, 0, 0, 0);
const Color kRed(255, 0, 0), kGreen(0, 255, 0), kBlue(0, 0, 255), kWhite(255, 255, 255);

// Each test builds a tree under root, draws it into a 32 x 32 target and probes single pixels,
// usually on both sides of an expected edge.
class KindsDrawing : public ::testing::TestWithParam<GlKind> {
protected:
    void SetUp() override { ASSERT_TRUE(scene.ok()) << scene.error(); }

    // Shows the texture at w x h whatever its own size, so a 4 x 4 solid can fill the target and a
    // 32 x 32 mask maps one texel to one pixel.
    spSprite spriteOf(const spNativeTexture& texture, int w, int h) {
        spSprite sprite(new Sprite());
        sprite->setAnimFrame(MaterialScene::frameOf(texture, w, h));
        return sprite;
    }

    // Has to stay ahead of root: members are destroyed in reverse, so the actors release their
    // textures before the context goes.
    MaterialScene scene{GetParam(), 32, 32};
    spActor root{new Actor()};
};

// (255, 0, 0, 128) under state alpha 128: one quad of alpha 64, which the
// renderer premultiplies under PREMUL_ALPHA.
TEST_P(KindsDrawing, AColourRectangleCoversItsBoundsWithTheCombinedAlpha) {
    spColorRectSprite rect(new ColorRectSprite());
    rect->setColor(Color(255, 0, 0, 128));
    rect->setPosition(2, 4);
    rect->setSize(10, 5);
    spActor parent(new Actor());
    parent->setAlpha(128);
    parent->addChild(rect);
    root->addChild(parent);
    scene.draw(*root);
    // The alpha is 128 * 128 / 255, about 64, and full red premultiplied by it is 64 too. The
    // rectangle covers x 2 to 11 and y 4 to 8, so (11, 8) is its last pixel and x = 12 and y = 9
    // are the first ones outside.
    EXPECT_TRUE(colourNear(scene.pixel(3, 5), Color(64, 0, 0, 64)));
    EXPECT_TRUE(colourNear(scene.pixel(11, 8), Color(64, 0, 0, 64)));
    EXPECT_TRUE(colourNear(scene.pixel(12, 8), kClear));
    EXPECT_TRUE(colourNear(scene.pixel(3, 9), kClear));
    EXPECT_TRUE(colourNear(scene.pixel(1, 5), kClear));
}

// Under ALPHA the colour is not premultiplied: half red over blue.
TEST_P(KindsDrawing, AColourRectangleUnderAlphaBlendingIsNotPremultiplied) {
    spColorRectSprite rect(new ColorRectSprite());
    rect->setColor(Color(255, 0, 0, 128));
    rect->setBlendMode(blend_alpha);
    rect->setSize(8, 8);
    root->addChild(rect);
    scene.draw(*root, kBlue);
    // Red is 255 * 128 / 255 = 128 and the blue left over is 255 - 128 = 127. Alpha is blended by
    // the same factors: 128 * 128 / 255 + 127 is about 191. A premultiplied colour would have come
    // out near 64 red. The tolerance of 2 absorbs rounding.
    EXPECT_TRUE(colourNear(scene.pixel(4, 4), Color(128, 0, 127, 191), 2));
}

// The mask covers the left half: by alpha, by red, and its coverage applies
// to the masked sprite's children too.
TEST_P(KindsDrawing, AMaskedSpriteShowsOnlyWhereTheMaskCovers) {
    // In byRed the right half is opaque with full green and blue, so reading any channel but red
    // would uncover it and fail the probes at x = 24.
    std::vector<Color> byAlpha, byRed;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            byAlpha.push_back(x < 16 ? Color(255, 255, 255, 255) : Color(0, 0, 0, 0));
            byRed.push_back(x < 16 ? Color(255, 0, 0, 255) : Color(0, 255, 255, 255));
        }
    }
    struct Case {
        const char* name;
        std::vector<Color>* pixels;
        bool red;
    };
    const Case cases[] = {{"alpha", &byAlpha, false}, {"red", &byRed, true}};
    for (const Case& c : cases) {
        spSprite mask = spriteOf(scene.texture(32, 32, *c.pixels), 32, 32);
        spMaskedSprite masked(new MaskedSprite());
        masked->setAnimFrame(MaterialScene::frameOf(scene.solid(4, 4, kGreen), 32, 16));
        masked->setMask(mask, c.red);
        // The masked sprite fills the upper half in green and its child the lower half in red. The
        // probes at y = 24 therefore test the child alone, and those at y = 8 the sprite itself.
        spSprite child = spriteOf(scene.solid(4, 4, kRed), 32, 16);
        child->setY(16);
        masked->addChild(child);
        // Removes the previous case's sprite, which would otherwise be drawn along with this one.
        root->removeChildren();
        root->addChild(masked);
        scene.draw(*root);
        EXPECT_TRUE(colourNear(scene.pixel(8, 8), kGreen)) << c.name;
        EXPECT_TRUE(colourNear(scene.pixel(24, 8), kClear)) << c.name;
        EXPECT_TRUE(colourNear(scene.pixel(8, 24), kRed)) << c.name;
        EXPECT_TRUE(colourNear(scene.pixel(24, 24), kClear)) << c.name;
    }
}

// The mask placed by its own transform: its opaque columns 8 to 15, moved
// right by 16, uncover the screen's columns 24 to 31.
TEST_P(KindsDrawing, TheMaskIsPlacedByItsOwnTransform) {
    std::vector<Color> pixels;
    for (int i = 0; i < 32 * 32; ++i)
        pixels.push_back((i % 32) >= 8 && (i % 32) < 16 ? kWhite : kClear);
    spSprite mask = spriteOf(scene.texture(32, 32, pixels), 32, 32);
    // The masked sprite stays at the origin, so the shift can come only from the mask. Pixel 12
    // would be green if the shift were ignored, and pixel 28 only turns green when it is applied:
    // 28 - 16 = 12 lies in the opaque columns 8 to 15.
    mask->setX(16);
    spMaskedSprite masked(new MaskedSprite());
    masked->setAnimFrame(MaterialScene::frameOf(scene.solid(4, 4, kGreen), 32, 32));
    masked->setMask(mask);
    root->addChild(masked);
    scene.draw(*root);
    EXPECT_TRUE(colourNear(scene.pixel(12, 8), kClear));
    EXPECT_TRUE(colourNear(scene.pixel(20, 8), kClear));
    EXPECT_TRUE(colourNear(scene.pixel(28, 8), kGreen));
}

// The same sprite is drawn twice, first with no mask set and then with one that cannot be used.
// Both must fall back to plain drawing instead of hiding the sprite.
TEST_P(KindsDrawing, WithoutAUsableMaskTheSpriteIsDrawnUnmasked) {
    spMaskedSprite masked(new MaskedSprite());
    masked->setAnimFrame(MaterialScene::frameOf(scene.solid(4, 4, kGreen), 32, 32));
    root->addChild(masked);
    scene.draw(*root);
    EXPECT_TRUE(colourNear(scene.pixel(24, 24), kGreen)) << "no mask";

    // This sprite was given no frame, so it has no texture to read coverage from.
    masked->setMask(spSprite(new Sprite()));
    scene.draw(*root);
    EXPECT_TRUE(colourNear(scene.pixel(24, 24), kGreen)) << "mask without texture";
}

// A texture without alpha read through alpha would cover everything and so
// do nothing unnoticed: it is refused with a log line. Read by red it masks.
TEST_P(KindsDrawing, AMaskWithoutAlphaIsRefusedUnlessReadByRed) {
    // White on the left and black on the right: red tells the halves apart, and R5G6B5 stores no
    // alpha that could.
    std::vector<Color> pixels;
    for (int i = 0; i < 32 * 32; ++i)
        pixels.push_back((i % 32) < 16 ? kWhite : Color(0, 0, 0));
    const spNativeTexture rgb = scene.texture(32, 32, pixels, TextureFormat::R5G6B5);
    spMaskedSprite masked(new MaskedSprite());
    masked->setAnimFrame(MaterialScene::frameOf(scene.solid(4, 4, kGreen), 32, 32));
    root->addChild(masked);

    masked->setMask(spriteOf(rgb, 32, 32), false);
    // Started just before the draw, so the text holds what this draw printed and nothing from the
    // setup.
    test_support::StdoutCapture capture;
    scene.draw(*root);
    const std::string log = capture.text();
    EXPECT_NE(log.find("no alpha channel"), std::string::npos) << log;
    // The pixel lies in the mask's black half, so green here shows that no masking took place.
    EXPECT_TRUE(colourNear(scene.pixel(24, 8), kGreen)) << "refused: unmasked";

    // The same texture is accepted once red is read: only the flag changes between the two draws.
    masked->setMask(spriteOf(rgb, 32, 32), true);
    scene.draw(*root);
    EXPECT_TRUE(colourNear(scene.pixel(8, 8), kGreen));
    EXPECT_TRUE(colourNear(scene.pixel(24, 8), kClear));
}

// A 30 x 30 picture of nine 10 x 10 cells, each its own colour.
class Box9Drawing : public KindsDrawing {
protected:
    // Red encodes the column and green the row, as 40, 140 or 240, so a wrong pixel tells which
    // cell it was taken from. Column 2, row 1 gives (240, 140, 0). Indices must stay within 0 to
    // 2, since 340 would not fit in a uint8_t. Blue marks the diagonal cells.
    static Color cellColour(int column, int row) {
        return Color(uint8_t(40 + 100 * column), uint8_t(40 + 100 * row), uint8_t(column == row ? 255 : 0));
    }
    // Uploads into the fixture's own scene. Tests that draw into a larger scene build the same
    // pixels again and upload them there.
    spNativeTexture nineCells() {
        std::vector<Color> pixels;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x)
                pixels.push_back(cellColour(x / 10, y / 10));
        return scene.texture(30, 30, pixels);
    }
    // The guides at 10 and 20 on both axes fall exactly on the cell borders, so each slice has a
    // single colour and stretching cannot mix two cells. Each call uploads a new texture.
    spBox9Sprite box(float w, float h) {
        spBox9Sprite sprite(new Box9Sprite());
        sprite->setAnimFrame(MaterialScene::frameOf(nineCells(), 30, 30));
        sprite->setGuides(10, 20, 10, 20);
        sprite->setSize(w, h);
        return sprite;
    }
};

// Stretched to 100 x 50: the corners keep their 10 x 10 texels, the edges
// stretch along one axis and the middle along both.
TEST_P(Box9Drawing, CornersKeepTheirSizeAndColour) {
    // The fixture's 32 x 32 target could not hold the stretched sprite, so this test brings its
    // own.
    MaterialScene big(GetParam(), 100, 50);
    ASSERT_TRUE(big.ok());
    spBox9Sprite sprite(new Box9Sprite());
    std::vector<Color> pixels;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            pixels.push_back(cellColour(x / 10, y / 10));
    sprite->setAnimFrame(MaterialScene::frameOf(big.texture(30, 30, pixels), 30, 30));
    sprite->setGuides(10, 20, 10, 20);
    sprite->setSize(100, 50);
    // The size set by hand wins over the frame's 30 x 30.
    EXPECT_EQ(sprite->getSize(), Vector2(100, 50));
    root->addChild(sprite);
    big.draw(*root);

    struct Probe {
        int x, y, column, row;
    };
    // With 10 pixels of border on each side, the middle spans x 10 to 89 and y 10 to 39. The first
    // and last pixel of each corner and of the middle are probed, then one point inside each edge
    // slice.
    const Probe probes[] = {
        {0, 0, 0, 0},   {9, 9, 0, 0},   {90, 0, 2, 0},  {99, 9, 2, 0},  {0, 40, 0, 2}, {9, 49, 0, 2},
        {90, 40, 2, 2}, {99, 49, 2, 2}, {10, 10, 1, 1}, {89, 39, 1, 1}, {50, 5, 1, 0}, {5, 25, 0, 1},
        {95, 25, 2, 1}, {50, 45, 1, 2},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(colourNear(big.pixel(p.x, p.y), cellColour(p.column, p.row))) << p.x << "," << p.y;
}

// Width 95 under TILING: the repetitions end at 80, the border adds 10, and
// the last 5 columns stay empty; TILING_FULL squeezes a last repetition in.
TEST_P(Box9Drawing, TilingEndsAfterTheLastWholeRepetition) {
    MaterialScene big(GetParam(), 100, 30);
    ASSERT_TRUE(big.ok());
    std::vector<Color> pixels;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            pixels.push_back(cellColour(x / 10, y / 10));
    const spNativeTexture cells = big.texture(30, 30, pixels);
    struct Case {
        Box9Sprite::StretchMode mode;
        int lastBorderStart;  // where the last border column starts
        int end;              // where the drawing ends
    };
    // The borders take 20 of the 95, which leaves 75 for tiles 10 wide. TILING fits seven whole
    // ones, from 10 to 80, so the last border covers 80 to 90. TILING_FULL fills all 75, so its
    // border starts at 85 and ends at 95.
    const Case cases[] = {{Box9Sprite::TILING, 80, 90}, {Box9Sprite::TILING_FULL, 85, 95}};
    for (const Case& c : cases) {
        spBox9Sprite sprite(new Box9Sprite());
        sprite->setAnimFrame(MaterialScene::frameOf(cells, 30, 30));
        sprite->setGuides(10, 20, 10, 20);
        sprite->setHorizontalMode(c.mode);
        sprite->setSize(95, 30);
        root->removeChildren();
        root->addChild(sprite);
        big.draw(*root);
        // Two pairs of neighbouring pixels fix both edges to the pixel: under TILING, 79 and 80
        // for the start of the border, 89 and 90 for the end. The target is 100 wide, so the pixel
        // at end can be read in both cases.
        EXPECT_TRUE(colourNear(big.pixel(c.lastBorderStart - 1, 5), cellColour(1, 0))) << c.mode;
        EXPECT_TRUE(colourNear(big.pixel(c.lastBorderStart, 5), cellColour(2, 0))) << c.mode;
        EXPECT_TRUE(colourNear(big.pixel(c.end - 1, 5), cellColour(2, 0))) << c.mode;
        EXPECT_TRUE(colourNear(big.pixel(c.end, 5), kClear)) << c.mode;
    }
}

// Quads per drawing: columns x rows of the grid.
TEST_P(Box9Drawing, OneQuadPerGridCell) {
    // This test counts geometry instead of reading pixels, so the tree is rendered through a
    // recording driver with a renderer and material of its own.
    VideoDriverCache recorder;
    STDRenderer renderer(&recorder);
    STDMaterial material(&renderer);
    struct Case {
        const char* name;
        Box9Sprite::StretchMode horizontal, vertical;
        float w, h;
        unsigned quads;
    };
    // Stretching gives 3 slices per axis. Tiling a width of 100 gives 80 / 10 = 8 repetitions plus
    // 2 borders, so 10 columns; a height of 50 gives 30 / 10 = 3 plus 2, so 5 rows. In the last
    // case 75 / 10 is 7.5, and the squeezed repetition makes it 8, so again 10 columns.
    const Case cases[] = {
        {"stretching", Box9Sprite::STRETCHING, Box9Sprite::STRETCHING, 100, 50, 9},
        {"tiling across", Box9Sprite::TILING, Box9Sprite::STRETCHING, 100, 50, 10 * 3},
        {"tiling both", Box9Sprite::TILING, Box9Sprite::TILING, 100, 50, 10 * 5},
        {"tiling full", Box9Sprite::TILING_FULL, Box9Sprite::STRETCHING, 95, 50, 10 * 3},
    };
    for (const Case& c : cases) {
        spBox9Sprite sprite = box(c.w, c.h);
        sprite->setHorizontalMode(c.horizontal);
        sprite->setVerticalMode(c.vertical);
        root->removeChildren();
        root->addChild(sprite);
        // The recorder is shared by all cases, so draws of the previous one have to be dropped
        // first.
        recorder.clearRecording();
        // Larger than any of the sprites, so the clip gives no reason to leave a cell out.
        const RectF clip(0, 0, 200, 200);
        RenderState state;
        state.clip = &clip;
        state.material = &material;
        Material::setCurrent(nullptr);
        root->render(state);
        // The material is local to this test and must not stay current after it.
        Material::setCurrent(nullptr);
        // Summed over all draws, so the result does not depend on how the quads are split into
        // calls. At four vertices per quad, stretching gives 36 and tiling both ways gives 200.
        unsigned vertices = 0;
        for (const auto& draw : recorder.getDraws())
            vertices += draw.numVertices;
        EXPECT_EQ(vertices, c.quads * 4) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Contexts, KindsDrawing, ::testing::Values(GlKind::desktop, GlKind::es),
                         [](const auto& info) { return std::string(engine::test::glKindName(info.param)); });
// A derived fixture is a suite of its own to GoogleTest: it does not take over the instantiation
// above, nor does it repeat the tests of KindsDrawing.
INSTANTIATE_TEST_SUITE_P(Contexts, Box9Drawing, ::testing::Values(GlKind::desktop, GlKind::es),
                         [](const auto& info) { return std::string(engine::test::glKindName(info.param)); });

}  // namespace
