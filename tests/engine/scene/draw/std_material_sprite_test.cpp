// Sprites drawn for real through the standard material: flips mirror the
// picture, blend modes combine it with what is below as their table says,
// and the layer modes premultiply the colour in the sprite itself.
#include <gtest/gtest.h>

#include "engine/scene/actors/sprite.h"
#include "tests/support/gl/std_material_fixture.h"

namespace {

using namespace engine;
using engine::test::colourNear;
using engine::test::GlKind;
using engine::test::MaterialScene;

const Color kRed(255, 0, 0), kGreen(0, 255, 0), kBlue(0, 0, 255), kWhite(255, 255, 255);

class SpriteDrawing : public ::testing::TestWithParam<GlKind> {
protected:
    void SetUp() override { ASSERT_TRUE(scene.ok()) << scene.error(); }

    MaterialScene scene{GetParam(), 16, 16};
    spActor root{new Actor()};
};

// A 2 x 2 picture (red, green / blue, white) drawn 4 times larger: each
// quadrant of the 8 x 8 drawing shows one texel.
TEST_P(SpriteDrawing, FlipsMirrorThePicture) {
    const spNativeTexture picture = scene.texture(2, 2, {kRed, kGreen, kBlue, kWhite});
    struct Case {
        bool flipX, flipY;
        Color topLeft, topRight, bottomLeft, bottomRight;
    };
    const Case cases[] = {
        {false, false, kRed, kGreen, kBlue, kWhite},
        {true, false, kGreen, kRed, kWhite, kBlue},
        {false, true, kBlue, kWhite, kRed, kGreen},
        {true, true, kWhite, kBlue, kGreen, kRed},
    };
    for (const Case& c : cases) {
        spSprite sprite(new Sprite());
        // Set before the frame: every frame shown later is flipped.
        sprite->setFlipped(c.flipX, c.flipY);
        sprite->setAnimFrame(MaterialScene::frameOf(picture, 2, 2));
        sprite->setScale(4);
        root->removeChildren();
        root->addChild(sprite);
        scene.draw(*root);
        const std::string name = std::string(c.flipX ? "x" : "-") + (c.flipY ? "y" : "-");
        EXPECT_TRUE(colourNear(scene.pixel(2, 2), c.topLeft)) << name;
        EXPECT_TRUE(colourNear(scene.pixel(6, 2), c.topRight)) << name;
        EXPECT_TRUE(colourNear(scene.pixel(2, 6), c.bottomLeft)) << name;
        EXPECT_TRUE(colourNear(scene.pixel(6, 6), c.bottomRight)) << name;
        EXPECT_TRUE(colourNear(scene.pixel(10, 10), Color(0, 0, 0, 0))) << name;
    }
}

// Colour (255, 128, 0, 128) on a white texture over opaque blue.
TEST_P(SpriteDrawing, BlendModesCombineWithTheBackground) {
    const spNativeTexture white = scene.solid(4, 4, kWhite);
    struct Case {
        const char* name;
        blend_mode mode;
        Color expected;
    };
    const Case cases[] = {
        // The renderer premultiplies: (128, 64, 0, 128) over blue.
        {"PREMUL_ALPHA", blend_premultiplied_alpha, Color(128, 64, 127, 255)},
        // The sprite premultiplies, with the same GL state.
        {"L_ALPHA", blend_layer_alpha, Color(128, 64, 127, 255)},
        {"ALPHA", blend_alpha, Color(128, 64, 127, 191)},
        {"ADD", blend_add, Color(255, 128, 255, 255)},
        {"DISABLED", blend_disabled, Color(255, 128, 0, 128)},
        // Destination colour times the source: blue has no red or green.
        {"L_MULTIPLY", blend_layer_multiply, Color(0, 0, 0, 128)},
    };
    for (const Case& c : cases) {
        spSprite sprite(new Sprite());
        sprite->setAnimFrame(MaterialScene::frameOf(white, 4, 4));
        sprite->setColor(Color(255, 128, 0, 128));
        sprite->setBlendMode(c.mode);
        root->removeChildren();
        root->addChild(sprite);
        scene.draw(*root, kBlue);
        EXPECT_TRUE(colourNear(scene.pixel(1, 1), c.expected, 2)) << c.name;
    }
}

// The state's alpha scales the colour's: 128 of 128 is 64.
TEST_P(SpriteDrawing, TheParentsAlphaScalesTheSprites) {
    spSprite sprite(new Sprite());
    sprite->setAnimFrame(MaterialScene::frameOf(scene.solid(4, 4, kWhite), 4, 4));
    sprite->setColor(Color(255, 255, 255, 128));
    spActor parent(new Actor());
    parent->setAlpha(128);
    parent->addChild(sprite);
    root->addChild(parent);
    scene.draw(*root);
    EXPECT_TRUE(colourNear(scene.pixel(1, 1), Color(64, 64, 64, 64)));
}

TEST_P(SpriteDrawing, AnEmptyFrameDrawsNothing) {
    spSprite sprite(new Sprite());
    sprite->setSize(8, 8);
    root->addChild(sprite);
    scene.draw(*root, kBlue);
    EXPECT_TRUE(colourNear(scene.pixel(4, 4), kBlue));
}

INSTANTIATE_TEST_SUITE_P(Contexts, SpriteDrawing, ::testing::Values(GlKind::desktop, GlKind::es),
                         [](const auto& info) { return std::string(engine::test::glKindName(info.param)); });

}  // namespace
