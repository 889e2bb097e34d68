// How few draws a stage of sprites of one texture takes, watched through the
// recording driver.
#include <gtest/gtest.h>

#include "engine/render/std_renderer.h"
#include "engine/render/video_driver_cache.h"
#include "engine/scene/actors/sprite.h"
#include "engine/scene/draw/std_material.h"
#include "engine/scene/stage.h"
#include "tests/support/gl/gl_test_context.h"

namespace {

using namespace engine;
using engine::test::GlKind;

class StageBatching : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl.ok()) << gl.error();
        textureA = gl.driver().createTexture();
        textureA->init(4, 4, TextureFormat::R8G8B8A8);
    }
    void TearDown() override { renderer.begin(nullptr); }

    test::GlDrawing gl{GlKind::desktop};
    VideoDriverCache recorder;
    STDRenderer renderer{&recorder};
    spNativeTexture textureA;
};

// A stage drawn the way the host draws it, with the recording driver as the
// process-wide driver: thousands of sprites cut from one texture come out in
// a few draw calls, each with that texture, not in one call per sprite.
TEST_F(StageBatching, AStageOfManySpritesOfOneTextureDrawsInAFewCalls) {
    constexpr int kSprites = 2000;
    STDMaterial material(&renderer);
    Material* const previousStandard = Material::getStandard();
    Material::setStandard(&material);
    spStage stage = new Stage(false);
    for (int i = 0; i < kSprites; ++i) {
        // Each sprite shows another cell of a 16 x 16 grid on the texture.
        const float u = float(i % 16) / 16, v = float(i / 16 % 16) / 16;
        AnimationFrame frame;
        frame.init(nullptr, Diffuse(textureA), RectF(u, v, 1.0f / 16, 1.0f / 16), RectF(0, 0, 8, 8), Vector2(8, 8));
        spSprite sprite(new Sprite());
        sprite->setAnimFrame(frame);
        sprite->setPosition(float(i % 50) * 8, float(i / 50) * 8);
        stage->addChild(sprite);
    }
    IVideoDriver* const previousDriver = IVideoDriver::instance();
    IVideoDriver::setInstance(&recorder);
    recorder.clearRecording();
    stage->render(nullptr, Rect(0, 0, 400, 320));
    Material::setCurrent(nullptr);
    IVideoDriver::setInstance(previousDriver);
    stage = nullptr;
    Material::setStandard(previousStandard);

    const auto& drawn = recorder.getDraws();
    EXPECT_LE(drawn.size(), 5u);
    size_t quads = 0;
    for (const auto& draw : drawn) {
        EXPECT_EQ(draw.textures[0], textureA);
        quads += draw.numIndices / 6;
    }
    EXPECT_EQ(quads, size_t(kSprites));
}

}  // namespace
