/*
 * Tests MaskedRenderer in two ways: by the numbers it computes and by the pixels it leaves. The
 * mapping tests pass a VideoDriverCache as the driver and inspect the recorded draws and uniforms.
 * The pixel tests draw through a base renderer into an 8 x 8 offscreen target and read colors back
 * after the masked renderer has ended. Both kinds take their mask textures from the fixture's GL
 * context, and the suite runs once with desktop GL and once with ES.
 */
#include "engine/render/masked_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <sstream>

#include "engine/render/uber_shader_program.h"
#include "engine/render/video_driver_cache.h"
#include "tests/support/gl/gl_test_context.h"
#include "tests/support/stdout_capture.h"

namespace {

using namespace engine;
using engine::test::GlKind;

using test_support::StdoutCapture;

// The mask coordinate of a vertex position, as the vertex stage computes it.
Vector2 maskCoordinate(const MaskedRenderer& renderer, float x, float y) {
    // Two affine steps of six floats each: the first takes the position to (a, b), which runs from
    // 0 to 1 across the mask's rectangle, and the second takes (a, b) to the mask's part of its
    // texture.
    const float* m = renderer.getMaskMapping();
    const float a = m[0] + m[1] * x + m[2] * y;
    const float b = m[3] + m[4] * x + m[5] * y;
    return Vector2(m[6] + m[7] * a + m[8] * b, m[9] + m[10] * a + m[11] * b);
}

class MaskedRendererTest : public ::testing::TestWithParam<GlKind> {
protected:
    void SetUp() override {
        gl = std::make_unique<test::GlDrawing>(GetParam());
        ASSERT_TRUE(gl->ok()) << gl->error();
    }
    void TearDown() override { gl.reset(); }

    // Without bytes the texture only gets a size, which is enough for tests that look at the
    // mapping and not at pixels.
    spNativeTexture texture(int width, int height, const std::vector<uint8_t>& rgba = {}) {
        spNativeTexture t = gl->driver().createTexture();
        if (rgba.empty())
            t->init(width, height, TextureFormat::R8G8B8A8);
        else
            t->init(ImageData(width, height, width * 4, TextureFormat::R8G8B8A8, const_cast<uint8_t*>(rgba.data())));
        // Nearest sampling keeps neighboring texels from blending, so a 2 x 1 mask has a hard edge
        // in the middle.
        t->setLinearFilter(false);
        return t;
    }

    std::unique_ptr<test::GlDrawing> gl;
};

// Compares only as many values as the list holds, so a shorter list checks just the start of the
// array.
void expectNear(const float* values, std::initializer_list<float> expected) {
    int i = 0;
    for (float e : expected) {
        EXPECT_NEAR(values[i], e, 1e-6) << "value " << i;
        ++i;
    }
}

TEST_P(MaskedRendererTest, MappingOfAnUntransformedMask) {
    VideoDriverCache recorder;
    MaskedRenderer renderer(texture(100, 50), RectF(0, 0, 1, 1), RectF(0, 0, 100, 50), AffineTransform(), false,
                            &recorder);
    // The rectangle is 100 x 50, so x is scaled by 1/100 = 0.01 and y by 1/50 = 0.02. The last six
    // values are the identity because the mask uses its whole texture.
    expectNear(renderer.getMaskMapping(), {0, 0.01f, 0, 0, 0, 0.02f, 0, 1, 0, 0, 0, 1});
    // The range 0 to 1, widened on both sides by 0.01 across and 0.02 down.
    expectNear(renderer.getClipMask(), {-0.01f, -0.02f, 1.01f, 1.02f});
    EXPECT_EQ(renderer.getShaderFlags(), UberShaderProgram::MASK);

    const Vector2 corner = maskCoordinate(renderer, 100, 50);
    EXPECT_NEAR(corner.x, 1, 1e-6);
    EXPECT_NEAR(corner.y, 1, 1e-6);
    const Vector2 centre = maskCoordinate(renderer, 50, 25);
    EXPECT_NEAR(centre.x, 0.5, 1e-6);
    EXPECT_NEAR(centre.y, 0.5, 1e-6);

    // Each batch binds the mask to unit 2 and sends the two uniforms.
    renderer.begin(nullptr);
    renderer.addQuad(Color::white(), RectF(0, 0, 1, 1), RectF(0, 0, 10, 10));
    renderer.flush();
    // An assertion that stops the test, since the next line indexes the first draw.
    ASSERT_EQ(recorder.getDraws().size(), 1u);
    EXPECT_EQ(recorder.getDraws()[0].textures[2], renderer.getMask());
    EXPECT_EQ(recorder.getUniform("msk").size(), 12u);
    EXPECT_EQ(recorder.getUniform("clip_mask").size(), 4u);
}

TEST_P(MaskedRendererTest, MappingOfARotatedMaskAndTheRedChannelFlags) {
    VideoDriverCache recorder;
    MaskedRenderer renderer(texture(100, 50), RectF(0, 0, 1, 1), RectF(0, 0, 100, 50), AffineTransform(0, 1, -1, 0, 0, 0),
                            true, &recorder);
    // The transform takes (x, y) to (-y, x), and the mapping needs its inverse: a = 0.01 * y and b
    // = -0.02 * x in target coordinates.
    expectNear(renderer.getMaskMapping(), {0, 0, 0.01f, 0, -0.02f, 0});
    // The top-right corner (100, 0) goes to (0, 100): a = 1, b = 0.
    const float* m = renderer.getMaskMapping();
    EXPECT_NEAR(m[0] + m[1] * 0 + m[2] * 100, 1, 1e-6);
    EXPECT_NEAR(m[3] + m[4] * 0 + m[5] * 100, 0, 1e-6);
    EXPECT_EQ(renderer.getShaderFlags(), UberShaderProgram::MASK | UberShaderProgram::MASK_R_CHANNEL);
    // The texture setters leave the mask bits alone.
    renderer.setTexture(nullptr, false);
    EXPECT_EQ(renderer.getShaderFlags(),
              UberShaderProgram::MASK | UberShaderProgram::MASK_R_CHANNEL | UberShaderProgram::ALPHA_PREMULTIPLY);
}

// A 2 x 1 mask over an 8 x 8 target: the left texel has red and no alpha,
// the right one alpha and no red. White drawn through it without blending
// shows which channel masks.
TEST_P(MaskedRendererTest, MasksByAlphaOrByTheRedChannel) {
    const spNativeTexture mask = texture(2, 1, {255, 0, 0, 0, 0, 0, 0, 255});
    test::OffscreenTarget target(gl->driver(), 8, 8);
    STDRenderer base(&gl->driver());
    for (bool red : {false, true}) {
        // Cleared in each round, or pixels shown in the alpha round could pass for results of the
        // red one.
        target.clear(Color(0, 0, 0, 0));
        target.prepare(base);
        {
            MaskedRenderer masked(mask, RectF(0, 0, 1, 1), RectF(0, 0, 8, 8), AffineTransform(), red);
            masked.begin(&base);
            masked.setTexture(nullptr);
            masked.addQuad(Color::white(), RectF(0, 0, 1, 1), RectF(0, 0, 8, 8));
            masked.end();
        }
        // The mask's edge falls at x = 4, so x = 2 samples the left texel and x = 6 the right one,
        // both well away from the edge.
        const Color left = target.pixel(2, 4), right = target.pixel(6, 4);
        const Color shown = Color::white(), hidden(0, 0, 0, 0);
        EXPECT_EQ(left, red ? shown : hidden) << (red ? "red" : "alpha");
        EXPECT_EQ(right, red ? hidden : shown) << (red ? "red" : "alpha");
        // The base renderer continues from a clean state.
        EXPECT_EQ(base.getBlendMode(), blend_disabled);
        EXPECT_FALSE(base.getBaseTexture());
    }
}

TEST_P(MaskedRendererTest, AMaskWithoutAreaHidesItsContent) {
    // Every texel is opaque white and would show the quad in full, so a hidden result can only
    // come from the missing area.
    const spNativeTexture mask = texture(2, 2, std::vector<uint8_t>(16, 255));
    test::OffscreenTarget target(gl->driver(), 8, 8);
    target.clear(Color(0, 0, 0, 0));
    STDRenderer base(&gl->driver());
    target.prepare(base);
    // Capturing starts before the renderer is built, so the message is found whether construction
    // or drawing writes it.
    StdoutCapture capture;
    {
        // A width of 0 has no inverse scale; a plain division by it would put infinities or NaNs
        // into the mapping, which the loop checks for.
        MaskedRenderer masked(mask, RectF(0, 0, 1, 1), RectF(0, 0, 0, 8), AffineTransform(), false);
        for (int i = 0; i < 12; ++i)
            EXPECT_TRUE(std::isfinite(masked.getMaskMapping()[i]));
        masked.begin(&base);
        masked.setTexture(nullptr);
        masked.addQuad(Color::white(), RectF(0, 0, 1, 1), RectF(0, 0, 8, 8));
        masked.end();
    }
    EXPECT_NE(capture.text().find("the mask covers no area"), std::string::npos);
    EXPECT_EQ(target.pixel(4, 4), Color(0, 0, 0, 0));
}

INSTANTIATE_TEST_SUITE_P(Contexts, MaskedRendererTest, ::testing::Values(GlKind::desktop, GlKind::es),
                         [](const ::testing::TestParamInfo<GlKind>& info) { return test::glKindName(info.param); });

}  // namespace
