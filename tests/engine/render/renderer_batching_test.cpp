// Batching, watched through the recording driver: which calls end a batch,
// what each draw carries, and how renderers hand the shared store over.
#include "engine/render/std_renderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iostream>
#include <sstream>

#include "engine/render/shader_base_pre.h"
#include "engine/render/uber_shader_program.h"
#include "engine/render/video_driver_cache.h"
#include "tests/support/gl/gl_test_context.h"
#include "tests/support/stdout_capture.h"

namespace {

using namespace engine;
using engine::test::GlKind;

using test_support::StdoutCapture;

// Drives an STDRenderer against a recording driver and checks the recorded draws, call counts and
// uniforms instead of pixels. Quads gather in a store that all renderers share through static
// members, until a full batch, a real change of state or an explicit flush turns them into a draw.
// A vertex takes 24 bytes, so a quad is 96 pending bytes and six indices. The fixture starts each
// test with textureA, premultiplied blending and an empty recording, and begin(nullptr) clears
// what is still pending.
const RectF kUnit(0, 0, 1, 1);
// The four numbers are left, top, width and height, so this covers x and y from 0 to 10.
const RectF kQuad(0, 0, 10, 10);

class RendererBatching : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl.ok()) << gl.error();
        textureA = makeTexture();
        textureB = makeTexture();
        // The pending store is static and outlives the fixture, so beginning without a predecessor
        // also drops leftovers of an earlier test. The recording is cleared last, so that these
        // setup calls are not counted.
        renderer.begin(nullptr);
        renderer.setTexture(textureA);
        renderer.setBlendMode(blend_premultiplied_alpha);
        recorder.clearRecording();
    }
    void TearDown() override { renderer.begin(nullptr); }

    spNativeTexture makeTexture() {
        spNativeTexture texture = gl.driver().createTexture();
        // The init matters: a texture that was only created counts as missing and is replaced by
        // the white one.
        texture->init(4, 4, TextureFormat::R8G8B8A8);
        return texture;
    }
    void addQuads(int count) {
        for (int i = 0; i < count; ++i)
            renderer.addQuad(Color::white(), kUnit, kQuad);
    }
    size_t draws() const { return recorder.getDraws().size(); }

    // Members are destroyed in reverse order, so the GL context declared first outlives the
    // textures and the renderer. The recorder likewise comes before the renderer that holds its
    // address.
    test::GlDrawing gl{GlKind::desktop};
    VideoDriverCache recorder;
    STDRenderer renderer{&recorder};
    spNativeTexture textureA, textureB;
};

TEST_F(RendererBatching, FiveHundredQuadsOfOneTextureAndBlendAreOneDraw) {
    // The batch is drawn by the quad that fills it, not by the one after: 499 quads stay pending
    // and the 500th brings 500 * 4 = 2000 vertices and 500 * 6 = 3000 indices.
    addQuads(499);
    EXPECT_EQ(draws(), 0u);
    addQuads(1);
    ASSERT_EQ(draws(), 1u);
    const auto& draw = recorder.getDraws()[0];
    EXPECT_EQ(draw.primitive, IVideoDriver::PrimitiveType::Triangles);
    EXPECT_TRUE(draw.indexed);
    EXPECT_EQ(draw.numVertices, 2000u);
    EXPECT_EQ(draw.numIndices, 3000u);
    EXPECT_EQ(draw.vertices.size(), 2000u * 24);
    EXPECT_EQ(draw.textures[0], textureA);
    EXPECT_EQ(draw.blend, blend_premultiplied_alpha);
    EXPECT_TRUE(draw.blending);
    EXPECT_NE(draw.program.get(), nullptr);

    // The next quad starts a new batch, which only the explicit flush draws.
    addQuads(1);
    EXPECT_EQ(draws(), 1u);
    EXPECT_EQ(STDRenderer::getPendingBytes(), 96u);
    renderer.flush();
    EXPECT_EQ(draws(), 2u);
    EXPECT_EQ(recorder.getDraws()[1].numIndices, 6u);
}

TEST_F(RendererBatching, RepeatingTheCurrentSettingsDoesNotEndTheBatch) {
    intrusive_ptr<ShaderBasePre> custom(new ShaderBasePre);
    renderer.setShaderBasePre(custom.get());
    addQuads(1);
    recorder.clearRecording();
    renderer.setTexture(textureA);
    renderer.setTexture(textureA, true);
    renderer.setTextures(textureA, nullptr, true);
    renderer.useSingleTexture(true);
    renderer.setBlendMode(blend_premultiplied_alpha);
    renderer.setShaderBasePre(custom.get());
    renderer.setUberShaderProgram(&UberShaderProgram::instance());
    renderer.setCustomIndices(false);
    renderer.draw(textureA, 0xFFFFFFFF, kUnit, kQuad);
    // The transform is applied to the corners as a quad is added, so quads with different
    // transforms can share a batch and changing it need not end one.
    renderer.setTransform(AffineTransform(2, 0, 0, 2, 5, 5));
    addQuads(1);
    EXPECT_EQ(draws(), 0u);
    // One quad from before the calls, one from draw() and one from the last addQuads: 288 bytes.
    EXPECT_EQ(STDRenderer::getPendingBytes(), 3u * 96);
    EXPECT_EQ(recorder.getCalls().setBlendMode, 0);
    EXPECT_EQ(recorder.getCalls().setTexture, 0);
    renderer.setShaderBasePre(nullptr);
}

TEST_F(RendererBatching, EachRealChangeEndsTheBatchDrawnWithTheOldState) {
    intrusive_ptr<ShaderBasePre> custom(new ShaderBasePre);
    UberShaderProgram otherUber;
    // The same source in a second object, so only the identity of the uber shader differs.
    otherUber.init(UberShaderProgram::instance().getSource());
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"another texture", [&] { renderer.setTexture(textureB); }},
        {"not premultiplied", [&] { renderer.setTexture(textureA, false); }},
        {"an alpha texture", [&] { renderer.setTextures(textureA, textureB); }},
        {"another blend mode", [&] { renderer.setBlendMode(blend_add); }},
        {"blending off", [&] { renderer.setBlendMode(blend_disabled); }},
        {"a custom shader", [&] { renderer.setShaderBasePre(custom.get()); }},
        {"another uber shader", [&] { renderer.setUberShaderProgram(&otherUber); }},
        {"custom indices", [&] { renderer.setCustomIndices(true); }},
        {"draw with another texture", [&] { renderer.draw(textureB, 0xFFFFFFFF, kUnit, kQuad); }},
        {"distance-field text", [&] { renderer.beginSDFont(Color::black(), 11, 0.5f, 0.5f); }},
    };
    for (const Case& c : cases) {
        // Each case starts from the same full state. The begin also drops what the case before
        // left behind, such as the quad that draw() queued with textureB.
        renderer.begin(nullptr);
        renderer.setUberShaderProgram(&UberShaderProgram::instance());
        renderer.setShaderBasePre(nullptr);
        renderer.setCustomIndices(false);
        renderer.setTexture(textureA);
        renderer.setBlendMode(blend_premultiplied_alpha);
        renderer.endSDFont();
        addQuads(2);
        recorder.clearRecording();
        c.change();
        // The two quads must be drawn before the new setting takes hold, so the draw has 12
        // indices and still carries textureA and premultiplied blending.
        ASSERT_EQ(draws(), 1u) << c.name;
        EXPECT_EQ(recorder.getDraws()[0].numIndices, 12u) << c.name;
        EXPECT_EQ(recorder.getDraws()[0].textures[0], textureA) << c.name;
        EXPECT_EQ(recorder.getDraws()[0].blend, blend_premultiplied_alpha) << c.name;
    }
    renderer.setCustomIndices(false);
    renderer.setShaderBasePre(nullptr);
    // otherUber is a local and the renderer outlives it, so the renderer is pointed back at the
    // shared instance before the test returns.
    renderer.setUberShaderProgram(&UberShaderProgram::instance());
}

TEST_F(RendererBatching, AChangedAlphaTextureEndsTheBatch) {
    // Same base and same flags: quads batched across the change would take
    // their alpha from the wrong texture.
    renderer.setTextures(textureA, textureB);
    addQuads(1);
    recorder.clearRecording();
    spNativeTexture textureC = makeTexture();
    renderer.setTextures(textureA, textureC);
    ASSERT_EQ(draws(), 1u);
    // Slot 1 holds the alpha texture, and the pending quad was added while that was textureB.
    EXPECT_EQ(recorder.getDraws()[0].textures[1], textureB);
}

TEST_F(RendererBatching, MissingTexturesDrawWithTheWhiteOne) {
    ASSERT_TRUE(STDRenderer::white);
    EXPECT_EQ(STDRenderer::white->getName(), "!renderer. white");
    EXPECT_EQ(STDRenderer::invisible->getName(), "!renderer. invisible");
    renderer.setTexture(nullptr);
    EXPECT_EQ(renderer.getBaseTexture(), STDRenderer::white);
    // Created but never given a size, so it is treated like a null texture.
    spNativeTexture empty = gl.driver().createTexture();
    renderer.setTexture(empty);
    EXPECT_EQ(renderer.getBaseTexture(), STDRenderer::white);
    addQuads(1);
    recorder.clearRecording();
    // A missing texture has already been turned into the white one, so naming that one explicitly
    // is a repeat and the pending quad stays pending.
    renderer.setTexture(STDRenderer::white, true);
    EXPECT_EQ(draws(), 0u);
}

uint32_t vertexColor(const VideoDriverCache::RecordedDraw& draw, int vertex) {
    uint32_t color = 0;
    // The colour follows three floats of position, at byte 12 of each 24-byte vertex. Copying it
    // avoids reading a word from a byte buffer through a cast pointer.
    std::memcpy(&color, draw.vertices.data() + vertex * 24 + 12, 4);
    return color;
}

TEST_F(RendererBatching, QuadColoursArePremultipliedOnlyUnderPremultipliedAlpha) {
    const Color halfWhite(255, 255, 255, 128);
    struct Case {
        blend_mode mode;
        // Bytes in memory order, red first and alpha last. With alpha 128, premultiplying takes
        // 255 to 255 * 128 / 255 = 128; the other modes leave 255.
        uint8_t expected[4];
    };
    const Case cases[] = {
        {blend_premultiplied_alpha, {128, 128, 128, 128}},
        {blend_alpha, {255, 255, 255, 128}},
        {blend_layer_alpha, {255, 255, 255, 128}},
    };
    for (const Case& c : cases) {
        renderer.setBlendMode(c.mode);
        renderer.addQuad(halfWhite, kUnit, kQuad);
        renderer.flush();
        uint8_t bytes[4];
        const uint32_t word = vertexColor(recorder.getDraws().back(), 0);
        std::memcpy(bytes, &word, 4);
        EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), std::vector<uint8_t>(c.expected, c.expected + 4))
            << std::hex << c.mode;
    }
    // draw() takes its colour as packed, whatever the mode.
    renderer.setBlendMode(blend_premultiplied_alpha);
    // The packed word lies in memory as FF FF FF 80. Red, green and blue stay at 255 although the
    // mode is premultiplied, so a caller of draw() has to premultiply by itself.
    renderer.draw(textureA, 0x80FFFFFF, kUnit, kQuad);
    renderer.flush();
    const auto& draw = recorder.getDraws().back();
    EXPECT_EQ(std::vector<uint8_t>(draw.vertices.begin() + 12, draw.vertices.begin() + 16),
              std::vector<uint8_t>({0xFF, 0xFF, 0xFF, 0x80}));
}

TEST_F(RendererBatching, QuadCornersFollowTheTransformInStripOrder) {
    renderer.setTransform(AffineTransform(2, 0, 0, 3, 10, 20));
    renderer.addQuad(Color::white(), RectF(0.25f, 0.5f, 0.5f, 0.25f), RectF(1, 2, 3, 4));
    renderer.flush();
    const auto& draw = recorder.getDraws().back();
    ASSERT_EQ(draw.vertices.size(), 96u);
    VertexPCT2 v[4];
    std::memcpy(v, draw.vertices.data(), sizeof(v));
    // Positions are scaled by 2 and 3, then moved by 10 and 20: left 1 gives 12, right 1 + 3 = 4
    // gives 18, top 2 gives 26 and bottom 2 + 4 = 6 gives 38. Texture coordinates are not
    // transformed. The order is top left, bottom left, top right, bottom right.
    const float expected[4][4] = {{12, 26, 0.25f, 0.5f}, {12, 38, 0.25f, 0.75f}, {18, 26, 0.75f, 0.5f},
                                  {18, 38, 0.75f, 0.75f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(v[i].y, expected[i][1]) << i;
        EXPECT_EQ(v[i].z, 0.0f);
        EXPECT_FLOAT_EQ(v[i].u, expected[i][2]) << i;
        EXPECT_FLOAT_EQ(v[i].v, expected[i][3]) << i;
    }
    // Two triangles that share the edge between corners 1 and 2.
    EXPECT_EQ(std::vector<uint16_t>(draw.indices.begin(), draw.indices.begin() + 6),
              std::vector<uint16_t>({0, 1, 2, 2, 1, 3}));
}

TEST_F(RendererBatching, CustomIndicesWaitForIndicesAndAreChecked) {
    renderer.setCustomIndices(true);
    EXPECT_EQ(draws(), 0u);
    const VertexPCT2 vertex{};
    for (int i = 0; i < 12; ++i)
        renderer.addVertices(&vertex, sizeof(vertex));
    // With custom indices on and none given yet, drawBatch draws nothing and keeps the vertices,
    // so indices may arrive after them.
    renderer.drawBatch();
    EXPECT_EQ(draws(), 0u);
    EXPECT_EQ(STDRenderer::getPendingBytes(), 12u * 24);

    // Vertices 3 to 8 are used by no index, yet the draw still reports all 12 pending vertices.
    for (uint16_t index : {0, 1, 2, 9, 10, 11})
        renderer.addCustomIndex(index);
    renderer.drawBatch();
    ASSERT_EQ(draws(), 1u);
    EXPECT_EQ(recorder.getDraws()[0].numIndices, 6u);
    EXPECT_EQ(recorder.getDraws()[0].numVertices, 12u);
    EXPECT_EQ(STDRenderer::getPendingBytes(), 0u);
    EXPECT_EQ(STDRenderer::getCustomIndexCount(), 0u);

    // An index past the pending vertices would make GL read past the store.
    renderer.addVertices(&vertex, sizeof(vertex));
    renderer.addCustomIndex(0);
    renderer.addCustomIndex(0);
    // With one vertex pending only index 0 is valid, so this one makes the whole batch invalid.
    renderer.addCustomIndex(1);
    StdoutCapture capture;
    renderer.drawBatch();
    EXPECT_EQ(draws(), 1u);
    EXPECT_NE(capture.text().find("index 1 points past the 1 pending vertices"), std::string::npos);
    // The refused batch is dropped rather than kept, so its vertices cannot end up in the next
    // draw.
    EXPECT_EQ(STDRenderer::getPendingBytes(), 0u);
    renderer.setCustomIndices(false);
    // Counted in four-byte words, 12000 is exactly 500 quads of 96 bytes.
    EXPECT_EQ(STDRenderer::getBatchLimit(), 12000u);
}

TEST_F(RendererBatching, OnlyWholeWordsAndWholeQuadsAreTaken) {
    const uint8_t bytes[3] = {1, 2, 3};
    // Three bytes are not a whole four-byte word, so the append is refused entirely.
    renderer.addVertices(bytes, 3);
    EXPECT_EQ(STDRenderer::getPendingBytes(), 0u);

    // Six vertices in quad mode: the partial quad's indices would point past them.
    VertexPCT2 six[6] = {};
    // Six vertices hold one whole quad, hence six indices. The two left over are discarded with
    // the batch instead of waiting for two more.
    renderer.addVertices(six, sizeof(six));
    renderer.flush();
    ASSERT_EQ(draws(), 1u);
    EXPECT_EQ(recorder.getDraws()[0].numIndices, 6u);
    EXPECT_EQ(STDRenderer::getPendingBytes(), 0u);
}

TEST_F(RendererBatching, ALargeAppendIsDrawnInCallsTheIndexListCovers) {
    // 16000 vertices are 4000 quads. The first draw takes 3000 of them (18000 indices), the second
    // the remaining 1000 (6000 indices, 4000 vertices), both inside addVertices without a flush.
    std::vector<VertexPCT2> vertices(4000 * 4);
    renderer.addVertices(vertices.data(), unsigned(vertices.size() * sizeof(VertexPCT2)));
    ASSERT_EQ(draws(), 2u);
    EXPECT_EQ(recorder.getDraws()[0].numIndices, 18000u);
    EXPECT_EQ(recorder.getDraws()[1].numIndices, 6000u);
    EXPECT_EQ(recorder.getDraws()[1].numVertices, 4000u);
}

TEST_F(RendererBatching, BeginDropsWhatAnotherRendererLeftPending) {
    addQuads(3);
    STDRenderer other(&recorder);
    // Without a predecessor there is nobody to flush for, so the three quads are lost; beginning
    // with the other renderer as predecessor would draw them first.
    other.begin(nullptr);
    EXPECT_EQ(STDRenderer::getPendingBytes(), 0u);
    other.flush();
    EXPECT_EQ(draws(), 0u);
}

TEST_F(RendererBatching, EndingASuccessorLeavesThePredecessorClean) {
    // A transform other than identity, so that the reset checked below can be seen.
    renderer.setTransform(AffineTransform(2, 0, 0, 2, 1, 1));
    addQuads(2);
    ASSERT_EQ(draws(), 0u);
    {
        STDRenderer successor(&recorder);
        successor.begin(&renderer);  // flushes the predecessor's quads
        EXPECT_EQ(draws(), 1u);
        EXPECT_EQ(successor.getPredecessor(), &renderer);
        successor.setTexture(textureB);
        successor.addQuad(Color::white(), kUnit, kQuad);
        successor.end();
        EXPECT_EQ(draws(), 2u);
        EXPECT_EQ(recorder.getDraws()[1].textures[0], textureB);
    }
    // The predecessor does not get its old settings back when the successor ends. It is left
    // blank, so its user must set texture and blend mode again before drawing.
    EXPECT_EQ(renderer.getTransform(), AffineTransform::identity());
    EXPECT_FALSE(renderer.getBaseTexture());
    EXPECT_FALSE(renderer.getAlphaTexture());
    EXPECT_EQ(renderer.getBlendMode(), blend_disabled);
    // With no current program remembered, the next flush cannot skip the program switch even if
    // the variant is the same.
    EXPECT_EQ(renderer.getCurrentProgram(), nullptr);

    // So its next draw makes its program current again and uploads "mat".
    recorder.clearRecording();
    renderer.setTexture(textureA);
    addQuads(1);
    renderer.flush();
    EXPECT_EQ(recorder.getCalls().setShaderProgram, 1);
    EXPECT_EQ(recorder.getUniform("mat").size(), 16u);
}

TEST_F(RendererBatching, ViewProjectionReachesGLOnlyWithAFreshProgram) {
    addQuads(1);
    renderer.flush();
    const std::vector<float> before = recorder.getUniform("mat");
    ASSERT_EQ(before.size(), 16u);

    // This only changes the matrix kept by the renderer. The program is still current, so the next
    // flush uploads nothing and the old "mat" stays in force.
    renderer.setOrthoViewProjection(200, 100, false);
    addQuads(1);
    renderer.flush();
    EXPECT_EQ(recorder.getUniform("mat"), before);

    // Resetting forgets the current program, so the next flush makes it current again and sends
    // the new matrix. The blend mode is lost too and is set again.
    renderer.resetSettings();
    renderer.setBlendMode(blend_premultiplied_alpha);
    addQuads(1);
    renderer.flush();
    // Listed column by column. The point (0, 0) maps to (-1, 1) and (200, 100) to (1, -1), so y
    // runs downwards from the top left corner.
    EXPECT_EQ(recorder.getUniform("mat"),
              std::vector<float>({2.0f / 200, 0, 0, 0, 0, -2.0f / 100, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1}));

    float view[16];
    // Moves the centre of a 200 by 100 area, (100, 50), to the origin.
    makeViewMatrix(view, 200, 100, true);
    EXPECT_EQ(std::vector<float>(view, view + 16),
              std::vector<float>({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -100, -50, 0, 1}));
}

TEST_F(RendererBatching, DistanceFieldTextSelectsItsVariantAndParameters) {
    renderer.beginSDFont(Color(255, 0, 0, 255), 11.0f, 0.5f, 0.5f);
    EXPECT_EQ(renderer.getShaderFlags(), UberShaderProgram::SDF);
    // The parameters reach the program at beginSDFont, before any quad. The third and fourth
    // arguments go to places 0 and 2, and the second is repeated in places 1 and 3.
    EXPECT_EQ(recorder.getUniform("sdf_params"), std::vector<float>({0.5f, 11.0f, 0.5f, 11.0f}));
    EXPECT_EQ(recorder.getUniform("sdf_outline_color"), std::vector<float>({1, 0, 0, 1}));
    renderer.endSDFont();
    EXPECT_EQ(renderer.getShaderFlags(), 0);

    // The outline variant is chosen because the last two arguments differ, 0.5 against 0.3; in the
    // first call both were 0.5 and the plain variant was enough.
    renderer.beginSDFont(Color::black(), 7.0f, 0.5f, 0.3f);
    EXPECT_EQ(renderer.getShaderFlags(), UberShaderProgram::SDF | UberShaderProgram::SDF_OUTLINE);
    EXPECT_EQ(recorder.getUniform("sdf_params"), std::vector<float>({0.5f, 7.0f, 0.3f, 7.0f}));
    renderer.draw(textureB, 0xFFFFFFFF, kUnit, kQuad);
    // Leaving distance-field mode changes the flags and so draws the pending quad while its
    // variant is still selected.
    renderer.endSDFont();
    ASSERT_EQ(draws(), 1u);
    EXPECT_EQ(recorder.getDraws()[0].program.get(),
              UberShaderProgram::instance().getShaderProgram(UberShaderProgram::SDF | UberShaderProgram::SDF_OUTLINE,
                                                             nullptr));
}

TEST_F(RendererBatching, CustomShaderParametersAreSentWithEveryBatch) {
    intrusive_ptr<ShaderBasePre> custom(new ShaderBasePre);
    custom->setSource(
        "uniform mediump float amount;\n"
        "lowp vec4 modify_base_pre(lowp vec4 base) { return base * amount; }");
    custom->setUniform("amount", 0.25f);
    renderer.setShaderBasePre(custom.get());
    addQuads(1);
    renderer.flush();
    EXPECT_EQ(recorder.getUniform("amount"), std::vector<float>({0.25f}));
    // The value changes inside the piece, without a call to the renderer. The renderer therefore
    // has to read the parameters at each flush instead of remembering what it sent.
    custom->setUniform("amount", 0.75f);
    addQuads(1);
    renderer.flush();
    EXPECT_EQ(recorder.getUniform("amount"), std::vector<float>({0.75f}));
    renderer.setShaderBasePre(nullptr);
}

// The actor that handed the renderer its custom shader may be dropped, with
// the last outside reference to the piece, before the batch it drew is.
TEST_F(RendererBatching, ThePendingBatchKeepsItsCustomShaderAlive) {
    intrusive_ptr<ShaderBasePre> custom(new ShaderBasePre);
    custom->setSource(
        "uniform mediump float amount;\n"
        "lowp vec4 modify_base_pre(lowp vec4 base) { return base * amount; }");
    custom->setUniform("amount", 0.25f);
    renderer.setShaderBasePre(custom.get());
    addQuads(1);
    // Kept only to compare addresses; it holds no reference.
    const ShaderBasePre* held = custom.get();
    // From here on the renderer's own reference is what keeps the piece alive for the flush.
    custom = nullptr;
    renderer.flush();
    ASSERT_EQ(draws(), 1u);
    EXPECT_EQ(recorder.getUniform("amount"), std::vector<float>({0.25f}));
    EXPECT_EQ(renderer.getShaderBasePre(), held);
    renderer.setShaderBasePre(nullptr);
}

// A switched-off piece draws with the shared plain variant, which every
// other actor draws with too: a value set there would stay in that program.
TEST_F(RendererBatching, ADisabledCustomShaderSendsNoParametersToTheSharedVariant) {
    intrusive_ptr<ShaderBasePre> custom(new ShaderBasePre);
    custom->setSource(
        "uniform mediump float amount;\n"
        "lowp vec4 modify_base_pre(lowp vec4 base) { return base * amount; }");
    custom->setUniform("amount", 0.25f);
    // beginSDFont uses this name as well, so a value sent by a disabled piece could disturb text
    // drawn later.
    custom->setUniform("sdf_params", 3.0f);
    custom->setEnabled(false);
    renderer.setShaderBasePre(custom.get());
    addQuads(1);
    renderer.flush();
    ASSERT_EQ(draws(), 1u);
    // A disabled piece selects the same program as no piece at all.
    EXPECT_EQ(recorder.getDraws()[0].program.get(),
              UberShaderProgram::instance().getShaderProgram(renderer.getShaderFlags(), nullptr));
    EXPECT_TRUE(recorder.getUniform("amount").empty());
    EXPECT_TRUE(recorder.getUniform("sdf_params").empty());

    // The piece is not handed over again: the flush looks at its enabled state when it picks the
    // variant.
    custom->setEnabled(true);
    addQuads(1);
    renderer.flush();
    EXPECT_EQ(recorder.getUniform("amount"), std::vector<float>({0.25f})) << "enabled again: its own variant";
    renderer.setShaderBasePre(nullptr);
}

TEST_F(RendererBatching, AVariantThatFailsToBuildMakesTheRendererForgetItsCustomShader) {
    intrusive_ptr<ShaderBasePre> custom(new ShaderBasePre);
    // The source is not compiled here but when the first batch needs the variant, so the error
    // comes out of flush().
    custom->setSource("not glsl at all");
    renderer.setShaderBasePre(custom.get());
    addQuads(1);
    EXPECT_THROW(renderer.flush(), std::runtime_error);
    EXPECT_EQ(renderer.getShaderBasePre(), nullptr);
    // The quad survived the exception. With the custom shader forgotten, the second flush draws it
    // with the plain variant, so one broken shader does not fail every later batch.
    renderer.flush();
    EXPECT_EQ(draws(), 1u);
}

}  // namespace
