// What the batching renderer draws for real: distance-field text, scissor,
// separate alpha, custom shaders, custom indices and very large batches.
// Blending is off unless a case says otherwise, so the pixel is the shader's
// output itself.
#include "engine/render/std_renderer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/render/gl_api.h"
#include "engine/render/shader_base_pre.h"
#include "tests/support/gl/gl_test_context.h"

namespace {

using namespace engine;
using engine::test::GlKind;

// kUnit is the whole texture in texture coordinates; kWhole is the whole 8 by 8 target in pixels.
// A quad made of both touches every pixel.
const RectF kUnit(0, 0, 1, 1);
const RectF kWhole(0, 0, 8, 8);

bool near(const Color& a, const Color& b) {
    return std::abs(a.r() - b.r()) <= 1 && std::abs(a.g() - b.g()) <= 1 && std::abs(a.b() - b.b()) <= 1 &&
           std::abs(a.a() - b.a()) <= 1;
}

::testing::AssertionResult colourNear(const Color& drawn, const Color& expected) {
    if (near(drawn, expected))
        return ::testing::AssertionSuccess();
    // Both colours are printed as single hexadecimal words, so the channels can be compared digit
    // by digit in the failure message.
    return ::testing::AssertionFailure() << "drawn " << std::hex << drawn.rgba() << ", expected " << expected.rgba();
}

class RendererDrawing : public ::testing::TestWithParam<GlKind> {
protected:
    // The order matters: the target and the renderer are both built on the driver that gl owns.
    // Clearing to transparent black means that a pixel nothing has drawn on reads as 0, 0, 0, 0,
    // which several tests rely on.
    void SetUp() override {
        gl = std::make_unique<test::GlDrawing>(GetParam());
        ASSERT_TRUE(gl->ok()) << gl->error();
        target = std::make_unique<test::OffscreenTarget>(gl->driver(), 8, 8);
        renderer = std::make_unique<STDRenderer>(&gl->driver());
        target->clear(Color(0, 0, 0, 0));
        target->prepare(*renderer);
    }
    // Releases in the reverse order of SetUp, so the renderer and the target go while the driver
    // they were given still exists.
    void TearDown() override {
        renderer.reset();
        target.reset();
        gl.reset();
    }

    // Makes a 4 by 4 texture of one colour, so that any sampling point gives the same texel. The
    // pitch of 16 is 4 texels of 4 bytes.
    spNativeTexture solid(const Color& c) {
        std::vector<uint8_t> rgba;
        for (int i = 0; i < 16; ++i)
            rgba.insert(rgba.end(), {c.r(), c.g(), c.b(), c.a()});
        spNativeTexture t = gl->driver().createTexture();
        t->init(ImageData(4, 4, 16, TextureFormat::R8G8B8A8, rgba.data()));
        return t;
    }

    std::unique_ptr<test::GlDrawing> gl;
    std::unique_ptr<test::OffscreenTarget> target;
    std::unique_ptr<STDRenderer> renderer;
};

// Distance 0.6 (red 153), offset 0.5, contrast 4: the glyph's coverage is
// min((0.6 - 0.5) * 4, 1) = 0.4 of the vertex colour. With an outline
// offset of 0.3 the edge becomes outline + (colour - outline) * 0.4, fully
// covered: min((0.6 - 0.3) * 4, 1) = 1.
TEST_P(RendererDrawing, DistanceFieldTextFollowsItsParameters) {
    const spNativeTexture glyph = solid(Color(153, 0, 0, 255));
    const spNativeTexture outside = solid(Color(102, 0, 0, 255));
    struct Case {
        const char* name;
        spNativeTexture texture;
        float outlineOffset;
        Color expected;
    };
    // Coverage 0.4 of white gives 102 in all four channels. With the blue outline, red and green
    // go from 0 to 0.4 while blue and alpha stay full. Distance 102 / 255 = 0.4 lies below the
    // offset: (0.4 - 0.5) * 4 is negative and ends as 0.
    const Case cases[] = {
        {"plain", glyph, 0.5f, Color(102, 102, 102, 102)},
        {"outline", glyph, 0.3f, Color(102, 102, 255, 255)},
        {"below the offset", outside, 0.5f, Color(0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        target->clear(Color(0, 0, 0, 0));
        target->prepare(*renderer);
        renderer->beginSDFont(Color(0, 0, 255, 255), 4.0f, 0.5f, c.outlineOffset);
        renderer->draw(c.texture, Color::white().vertexWord(), kUnit, kWhole);
        renderer->endSDFont();
        renderer->end();
        EXPECT_TRUE(colourNear(target->pixel(4, 4), c.expected)) << c.name;
    }
}

TEST_P(RendererDrawing, ScissorKeepsTheDrawingInsideItsRectangle) {
    // The rectangle covers columns 0 to 3. The quad below covers the whole target, so only the
    // scissor can keep the right half empty.
    const Rect leftHalf(0, 0, 4, 8);
    gl->driver().setScissorRect(&leftHalf);
    renderer->setTexture(nullptr);
    renderer->addQuad(Color(0, 255, 0, 255), kUnit, kWhole);
    renderer->end();
    // Lifted only after end(), because the batched quad reaches GL there; lifting it earlier could
    // let the quad draw unclipped.
    gl->driver().setScissorRect(nullptr);
    EXPECT_EQ(target->pixel(1, 4), Color(0, 255, 0, 255));
    // Columns 3 and 4 are the two sides of the edge: the last one drawn and the first one left
    // clear.
    EXPECT_EQ(target->pixel(3, 7), Color(0, 255, 0, 255));
    EXPECT_EQ(target->pixel(4, 4), Color(0, 0, 0, 0));
    EXPECT_EQ(target->pixel(7, 0), Color(0, 0, 0, 0));
}

TEST_P(RendererDrawing, MissingTexturesDrawWhiteTintedByTheQuadColour) {
    renderer->setTexture(gl->driver().createTexture());  // no GL texture
    renderer->addQuad(Color(10, 20, 30, 255), kUnit, kWhole);
    renderer->end();
    // White times the tint leaves 10, 20, 30 as they are, so the comparison is exact instead of
    // within one step.
    EXPECT_EQ(target->pixel(4, 4), Color(10, 20, 30, 255));
}

TEST_P(RendererDrawing, SeparateAlphaComesFromTheAlphaTexturesRedChannel) {
    // Straight alpha: the shader multiplies red by the separate alpha 128.
    renderer->setTextures(solid(Color(255, 0, 0, 255)), solid(Color(128, 0, 0, 255)), false);
    renderer->addQuad(Color::white(), kUnit, kWhole);
    renderer->end();
    // Red is 255 * 128 / 255 = 128, and alpha is 128 as well. The alpha texture's own alpha is
    // 255, so reading the wrong channel would give 255 here.
    EXPECT_TRUE(colourNear(target->pixel(4, 4), Color(128, 0, 0, 128)));
}

TEST_P(RendererDrawing, ACustomShaderAltersTheTexelWithItsParameter) {
    intrusive_ptr<ShaderBasePre> custom(new ShaderBasePre);
    custom->setSource(
        "uniform mediump float amount;\n"
        "lowp vec4 modify_base_pre(lowp vec4 base) { return vec4(base.rgb * amount, base.a); }");
    custom->setUniform("amount", 0.5f);
    // The renderer belongs to the fixture and outlives the local custom, so the shader is detached
    // again before this test returns.
    renderer->setShaderBasePre(custom.get());
    renderer->setTexture(solid(Color(200, 100, 50, 255)));
    renderer->addQuad(Color::white(), kUnit, kWhole);
    renderer->end();
    // Detached after end(), since the batched quad must still be drawn with the custom shader.
    renderer->setShaderBasePre(nullptr);
    // The amount of 0.5 halves 200, 100, 50 to 100, 50, 25. The shader function passes alpha
    // through, so it stays 255.
    EXPECT_TRUE(colourNear(target->pixel(4, 4), Color(100, 50, 25, 255)));
}

TEST_P(RendererDrawing, CustomIndicesDrawThroughTheirOwnBuffer) {
    renderer->setTexture(nullptr);
    renderer->setCustomIndices(true);
    const uint32_t red = Color(255, 0, 0).vertexWord();
    // Corners run top left, bottom left, top right, bottom right, as y grows in target
    // coordinates. Indices 0, 1, 2 and 2, 1, 3 then make two triangles that share the diagonal.
    const VertexPCT2 rightHalf[] = {
        {4, 0, 0, red, 0, 0}, {4, 8, 0, red, 0, 1}, {8, 0, 0, red, 1, 0}, {8, 8, 0, red, 1, 1}};
    // Twice: the second, shorter list goes through the already sized buffer.
    for (int round = 0; round < 2; ++round) {
        renderer->addVertices(rightHalf, sizeof(rightHalf));
        // The first round repeats a triangle to reach nine indices, and the second has six. With
        // blending off the repeated triangle changes no pixel.
        const std::vector<uint16_t> indices = round == 0 ? std::vector<uint16_t>{0, 1, 2, 2, 1, 3, 0, 1, 2}
                                                         : std::vector<uint16_t>{0, 1, 2, 2, 1, 3};
        for (uint16_t index : indices)
            renderer->addCustomIndex(index);
        // Submits this round's vertices and indices before the next round adds its own, so the two
        // lists go to the buffer one after the other.
        renderer->drawBatch();
    }
    renderer->setCustomIndices(false);
    renderer->end();
    EXPECT_EQ(target->pixel(6, 4), Color(255, 0, 0, 255));
    // The left half must stay clear: a wrong or stale index could pull a triangle outside the
    // rectangle.
    EXPECT_EQ(target->pixel(2, 4), Color(0, 0, 0, 0));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_P(RendererDrawing, AnAppendLargerThanTheIndexListIsDrawnWhole) {
    renderer->setTexture(nullptr);
    // 3,001 quads in one call; only the last one covers the target.
    std::vector<VertexPCT2> vertices(3001 * 4, VertexPCT2{-10, -10, 0, 0, 0, 0});
    const uint32_t green = Color(0, 255, 0).vertexWord();
    const VertexPCT2 last[] = {
        {0, 0, 0, green, 0, 0}, {0, 8, 0, green, 0, 1}, {8, 0, 0, green, 1, 0}, {8, 8, 0, green, 1, 1}};
    // The other 3,000 quads have all four corners at one point off the target and leave no pixels.
    // Only the tail of the append can turn the pixel green, so a batch cut short shows as
    // transparent black.
    std::copy(std::begin(last), std::end(last), vertices.end() - 4);
    // The size is in bytes, not vertices: 12,004 vertices times the vertex size. As quads they
    // need 18,006 indices.
    renderer->addVertices(vertices.data(), unsigned(vertices.size() * sizeof(VertexPCT2)));
    renderer->end();
    EXPECT_EQ(target->pixel(4, 4), Color(0, 255, 0, 255));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_P(RendererDrawing, TheWholeStateSurvivesAContextReset) {
    // Reset drops the textures and variants; restore remakes the textures;
    // variants are built again on first use.
    STDRenderer::reset();
    EXPECT_FALSE(STDRenderer::isReady());
    // This state is static and not part of one renderer object; the fixture's renderer lives
    // through the reset and is used again below.
    EXPECT_FALSE(STDRenderer::white);
    gl->driver().restore();
    STDRenderer::restore();
    EXPECT_TRUE(STDRenderer::isReady());
    // The target is prepared again because the preparation made in SetUp came before the reset.
    target->prepare(*renderer);
    renderer->setTexture(nullptr);
    renderer->addQuad(Color(0, 0, 255, 255), kUnit, kWhole);
    renderer->end();
    EXPECT_EQ(target->pixel(4, 4), Color(0, 0, 255, 255));
}

INSTANTIATE_TEST_SUITE_P(Contexts, RendererDrawing, ::testing::Values(GlKind::desktop, GlKind::es),
                         [](const ::testing::TestParamInfo<GlKind>& info) { return test::glKindName(info.param); });

}  // namespace
