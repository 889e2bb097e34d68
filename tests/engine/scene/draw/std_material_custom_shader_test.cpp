// Custom shaders on actors, drawn for real: the custom shader alters only
// its own actor's texels, a disabled one draws with the shared variants, a
// re-enabled one gets its own variants back without recompiling, and a
// parameter set between frames applies to the next frame.
#include <gtest/gtest.h>

#include "engine/render/shader_base_pre.h"
#include "engine/scene/actors/sprite.h"
#include "tests/support/gl/std_material_fixture.h"

namespace {

using namespace engine;
using engine::test::colourNear;
using engine::test::GlKind;
using engine::test::MaterialScene;

const Color kTexel(200, 100, 50, 255);
const Color kHalved(100, 50, 25, 255);

class CustomShaderDrawing : public ::testing::TestWithParam<GlKind> {
protected:
    void SetUp() override {
        ASSERT_TRUE(scene.ok()) << scene.error();
        custom->setSource(
            "uniform mediump float amount;\n"
            "lowp vec4 modify_base_pre(lowp vec4 base) { return vec4(base.rgb * amount, base.a); }");
        custom->setUniform("amount", 0.5f);
        texture = scene.solid(4, 4, kTexel);
    }
    void TearDown() override {
        if (scene.ok())
            scene.renderer().setShaderBasePre(nullptr);
    }

    spSprite spriteAt(float x) {
        spSprite sprite(new Sprite());
        sprite->setAnimFrame(MaterialScene::frameOf(texture, 8, 8));
        sprite->setX(x);
        return sprite;
    }

    MaterialScene scene{GetParam(), 32, 8};
    spActor root{new Actor()};
    intrusive_ptr<ShaderBasePre> custom{new ShaderBasePre};
    spNativeTexture texture;
};

// Left to right: a plain sprite, the sprite with the custom shader, its
// child (none of its own), and a plain sprite after it.
TEST_P(CustomShaderDrawing, TheCustomShaderAltersOnlyItsOwnActor) {
    root->addChild(spriteAt(0));
    spSprite withShader = spriteAt(8);
    withShader->setShaderBasePre(custom.get());
    spSprite child = spriteAt(8);
    withShader->addChild(child);
    root->addChild(withShader);
    root->addChild(spriteAt(24));
    scene.draw(*root);
    EXPECT_TRUE(colourNear(scene.pixel(4, 4), kTexel));
    EXPECT_TRUE(colourNear(scene.pixel(12, 4), kHalved));
    EXPECT_TRUE(colourNear(scene.pixel(20, 4), kTexel));
    EXPECT_TRUE(colourNear(scene.pixel(28, 4), kTexel));
}

TEST_P(CustomShaderDrawing, DisablingAndReEnablingKeepsItsOwnVariants) {
    spSprite sprite = spriteAt(0);
    sprite->setShaderBasePre(custom.get());
    root->addChild(sprite);
    scene.draw(*root);
    EXPECT_TRUE(colourNear(scene.pixel(4, 4), kHalved));
    int builtSlot = -1;
    for (int flags = 0; flags < ShaderBasePre::kVariantSlots && builtSlot < 0; ++flags)
        if (custom->variantSlot(flags))
            builtSlot = flags;
    ASSERT_GE(builtSlot, 0);
    ShaderProgram* own = custom->variantSlot(builtSlot).get();

    custom->setEnabled(false);
    scene.draw(*root);
    EXPECT_TRUE(colourNear(scene.pixel(4, 4), kTexel)) << "disabled: shared variants";

    custom->setEnabled(true);
    scene.draw(*root);
    EXPECT_TRUE(colourNear(scene.pixel(4, 4), kHalved));
    EXPECT_EQ(custom->variantSlot(builtSlot).get(), own) << "no recompilation";
}

TEST_P(CustomShaderDrawing, AParameterSetBetweenFramesAppliesToTheNext) {
    spSprite sprite = spriteAt(0);
    sprite->setShaderBasePre(custom.get());
    root->addChild(sprite);
    scene.draw(*root);
    EXPECT_TRUE(colourNear(scene.pixel(4, 4), kHalved));
    custom->setUniform("amount", 0.0f);
    scene.draw(*root);
    EXPECT_TRUE(colourNear(scene.pixel(4, 4), Color(0, 0, 0, 255)));
}

// A new source discards the compiled variants; the next draw builds them
// from the new text.
TEST_P(CustomShaderDrawing, ANewSourceIsCompiledAtTheNextDraw) {
    spSprite sprite = spriteAt(0);
    sprite->setShaderBasePre(custom.get());
    root->addChild(sprite);
    scene.draw(*root);
    // Reading the frame back also finishes it before its program is deleted:
    // Mesa's software rasteriser loses the compiled shader of a program
    // deleted while a frame drawn with it is still unfinished, and the leak
    // checker's verdict on that loss at exit then decided this test.
    EXPECT_TRUE(colourNear(scene.pixel(4, 4), kHalved));
    custom->setSource("lowp vec4 modify_base_pre(lowp vec4 base) { return vec4(base.b, base.g, base.r, base.a); }");
    for (int flags = 0; flags < ShaderBasePre::kVariantSlots; ++flags)
        EXPECT_FALSE(custom->variantSlot(flags)) << flags;
    scene.draw(*root);
    EXPECT_TRUE(colourNear(scene.pixel(4, 4), Color(50, 100, 200, 255)));
}

INSTANTIATE_TEST_SUITE_P(Contexts, CustomShaderDrawing, ::testing::Values(GlKind::desktop, GlKind::es),
                         [](const auto& info) { return std::string(engine::test::glKindName(info.param)); });

}  // namespace
