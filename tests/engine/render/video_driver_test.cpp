/*
 * Checks the GLES20 driver by setting state through its interface and reading the result back from
 * GL, or from the pixels of a small render target; the version parsing and the null driver are
 * tested without a context. SetUp makes a context current, drains old errors and only then creates
 * the driver with default settings. GL state belongs to the context and outlives a test's driver,
 * so tests that bind a program or a target undo it at the end. TearDown fails a test that left a
 * GL error behind.
 */
#include "engine/render/video_driver_gles20.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "engine/render/gl_api.h"
#include "engine/render/gl_context_info.h"
#include "engine/render/shader_program.h"
#include "engine/render/video_driver_null.h"
#include "tests/support/gl/gl_test_context.h"
#include "tests/support/stdout_capture.h"

namespace {

using namespace engine;
using engine::test::GlKind;

using test_support::StdoutCapture;

TEST(GLContextInfo, BlendMinMaxNeedsTheExtensionOnES2Only) {
    struct Case {
        const char* version;
        const char* extensions;
        bool expected;
    };
    // ES 2 has the two equations only as an extension, while desktop GL and ES 3 have them built
    // in, so a null or empty extension list is enough there. The _plus and XGL rows hold the
    // wanted name inside a longer one and show that only a whole word counts.
    const Case cases[] = {
        {"2.1 Mesa 22.3.6", "", true},
        {"4.5 (Compatibility Profile) Mesa 22.3.6", nullptr, true},
        {"OpenGL ES 2.0 Mesa", "GL_OES_depth24 GL_EXT_blend_minmax", true},
        {"OpenGL ES 2.0 Mesa", "GL_EXT_blend_minmax_plus GL_OES_depth24", false},
        {"OpenGL ES 2.0 Mesa", "XGL_EXT_blend_minmax", false},
        {"OpenGL ES 2.0", "", false},
        {"OpenGL ES 3.2 Mesa 22.3.6", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gl::blendMinMaxSupported(c.version, c.extensions), c.expected) << c.version << " | " << c.extensions;
    // The number is found after an OpenGL ES prefix as well as at the start; text without one and
    // null give 0.
    EXPECT_EQ(gl::majorVersionOf("OpenGL ES 3.2 Mesa"), 3);
    EXPECT_EQ(gl::majorVersionOf("4.5 (Compatibility Profile)"), 4);
    EXPECT_EQ(gl::majorVersionOf("garbage"), 0);
    EXPECT_EQ(gl::majorVersionOf(nullptr), 0);
    EXPECT_TRUE(gl::versionAtLeast("3.2.0 NVIDIA 470", 3, 2));
    // The minor number counts only when the majors are equal: 4.1 passes for 3.2 although 1 is
    // below 2.
    EXPECT_TRUE(gl::versionAtLeast("4.1 Mesa", 3, 2));
    EXPECT_FALSE(gl::versionAtLeast("3.1 Mesa", 3, 2));
    EXPECT_TRUE(gl::versionAtLeast("OpenGL ES 3.10 V@415", 3, 2)) << "minor 10 is above 2";
    EXPECT_FALSE(gl::versionAtLeast("OpenGL ES 3", 3, 2)) << "no minor";
    EXPECT_FALSE(gl::versionAtLeast("garbage", 1, 0));
    EXPECT_FALSE(gl::versionAtLeast(nullptr, 1, 0));
}

class VideoDriverGL : public ::testing::TestWithParam<GlKind> {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(test::useGlContext(GetParam(), &error)) << error;
        // A target bound by an earlier test would otherwise still be bound when the driver is
        // created, and a new driver's render target is expected to have handle 0.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        while (glGetError() != GL_NO_ERROR) {
        }
        driver = std::make_unique<VideoDriverGLES20>();
        driver->setDefaultSettings();
    }
    void TearDown() override {
        driver.reset();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }

    // For names with a single value only: glGetIntegerv writes as many integers as the name has,
    // and there is room for one.
    static GLint get(GLenum name) {
        GLint value = 0;
        glGetIntegerv(name, &value);
        return value;
    }

    std::unique_ptr<VideoDriverGLES20> driver;
};

TEST_P(VideoDriverGL, BlendModesSetEquationAndFactors) {
    struct Case {
        uint32_t mode;
        GLenum equation, sourceColor, sourceAlpha, destination;
    };
    // The source factor is listed apart for colour and alpha because of blend_layer_subtract and
    // blend_layer_add: with a source alpha factor of zero and a destination factor of one, the
    // target keeps its alpha. Subtracting a colour of 0.25 from 0.75 leaves 0.5, while an alpha of
    // 1 stays 1 - 0 = 1. The last row is an unknown mode, which ends up as a plain replace.
    const Case cases[] = {
        {blend_premultiplied_alpha, GL_FUNC_ADD, GL_ONE, GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
        {blend_alpha, GL_FUNC_ADD, GL_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {blend_add, GL_FUNC_ADD, GL_ONE, GL_ONE, GL_ONE},
        {blend_screen, GL_FUNC_ADD, GL_ONE, GL_ONE, GL_ONE_MINUS_SRC_COLOR},
        {blend_multiply, GL_FUNC_ADD, GL_DST_COLOR, GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA},
        {blend_inverse, GL_FUNC_ADD, GL_ONE_MINUS_DST_COLOR, GL_ONE_MINUS_DST_COLOR, GL_ZERO},
        {blend_overlay, GL_FUNC_ADD, GL_DST_COLOR, GL_DST_COLOR, GL_ONE},
        {blend_layer_alpha, GL_FUNC_ADD, GL_ONE, GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
        {blend_layer_multiply, GL_FUNC_ADD, GL_DST_COLOR, GL_DST_COLOR, GL_ZERO},
        {blend_layer_subtract, GL_FUNC_REVERSE_SUBTRACT, GL_ONE, GL_ZERO, GL_ONE},
        {blend_layer_add, GL_FUNC_ADD, GL_ONE, GL_ZERO, GL_ONE},
        {blend_layer_lighten, GL_MAX_EXT, GL_ONE, GL_ONE, GL_ZERO},
        {blend_layer_darken, GL_MIN_EXT, GL_ONE, GL_ONE, GL_ZERO},
        {blend_layer_screen, GL_FUNC_ADD, GL_ONE, GL_ONE, GL_ONE_MINUS_SRC_COLOR},
        {blend_layer_replace, GL_FUNC_ADD, GL_ONE, GL_ONE, GL_ZERO},
        {blend_layer_blend, GL_FUNC_ADD, GL_ONE, GL_ONE, GL_ZERO},
        {0x12345, GL_FUNC_ADD, GL_ONE, GL_ONE, GL_ZERO},
    };
    for (const Case& c : cases) {
        driver->setBlendMode(blend_mode(c.mode));
        EXPECT_EQ(GLenum(get(GL_BLEND_EQUATION_RGB)), c.equation) << std::hex << c.mode;
        EXPECT_EQ(GLenum(get(GL_BLEND_EQUATION_ALPHA)), c.equation) << std::hex << c.mode;
        EXPECT_EQ(GLenum(get(GL_BLEND_SRC_RGB)), c.sourceColor) << std::hex << c.mode;
        EXPECT_EQ(GLenum(get(GL_BLEND_SRC_ALPHA)), c.sourceAlpha) << std::hex << c.mode;
        EXPECT_EQ(GLenum(get(GL_BLEND_DST_RGB)), c.destination) << std::hex << c.mode;
        EXPECT_EQ(GLenum(get(GL_BLEND_DST_ALPHA)), c.destination) << std::hex << c.mode;
    }
}

// A context that lacks the minimum and maximum equations.
class DriverWithoutMinMax : public VideoDriverGLES20 {
public:
    // The base constructor has already run, so this replaces whatever it stored.
    DriverWithoutMinMax() { _blendMinMax = false; }
};

TEST_P(VideoDriverGL, MinAndMaxWithoutTheirExtensionAreLoggedOnceAndAdded) {
    // limited works on the same current context as the fixture's driver, so get sees what it set.
    DriverWithoutMinMax limited;
    StdoutCapture capture;
    limited.setBlendMode(blend_layer_darken);
    limited.setBlendMode(blend_layer_darken);
    limited.setBlendMode(blend_layer_lighten);
    EXPECT_EQ(GLenum(get(GL_BLEND_EQUATION_RGB)), GLenum(GL_FUNC_ADD));
    EXPECT_EQ(GLenum(get(GL_BLEND_DST_RGB)), GLenum(GL_ZERO));
    EXPECT_EQ(capture.text(),
              "error: blend mode L_DARKEN can't be drawn here: GL_EXT_blend_minmax is missing; drawn as L_REPLACE\n"
              "error: blend mode L_LIGHTEN can't be drawn here: GL_EXT_blend_minmax is missing; drawn as L_REPLACE\n");
    // The context itself has the equations, so the fallback above comes from the flag alone.
    EXPECT_TRUE(driver->canBlendMinMax());
}

TEST_P(VideoDriverGL, BlendFuncMapsFactorTypesAndOutOfRangeToOne) {
    driver->setBlendFunc(IVideoDriver::BlendType::SrcAlpha, IVideoDriver::BlendType(12));
    EXPECT_EQ(GLenum(get(GL_BLEND_SRC_RGB)), GLenum(GL_SRC_ALPHA));
    EXPECT_EQ(GLenum(get(GL_BLEND_DST_RGB)), GLenum(GL_ONE));
    driver->setBlendFunc(IVideoDriver::BlendType::OneMinusDstColor, IVideoDriver::BlendType::DstAlpha);
    EXPECT_EQ(GLenum(get(GL_BLEND_SRC_RGB)), GLenum(GL_ONE_MINUS_DST_COLOR));
    EXPECT_EQ(GLenum(get(GL_BLEND_DST_RGB)), GLenum(GL_DST_ALPHA));
}

TEST_P(VideoDriverGL, StatesSwitchBlendingAndSelectCulledFaces) {
    driver->setState(IVideoDriver::State::Blend, 5);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    driver->setState(IVideoDriver::State::Blend, 0);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    // GL itself starts with GL_BACK, so this mode was set by the driver.
    EXPECT_EQ(get(GL_CULL_FACE_MODE), GL_FRONT_AND_BACK);
    driver->setState(IVideoDriver::State::CullFace, 3);
    EXPECT_EQ(get(GL_CULL_FACE_MODE), GL_FRONT_AND_BACK);
    driver->setState(IVideoDriver::State::CullFace, 2);
    EXPECT_EQ(get(GL_CULL_FACE_MODE), GL_BACK);
    // Choosing the faces doesn't turn culling on; that is a separate GL switch.
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
}

TEST_P(VideoDriverGL, ScissorAndViewport) {
    const Rect box(3, 4, 5, 6);
    driver->setScissorRect(&box);
    Rect read;
    EXPECT_TRUE(driver->getScissorRect(read));
    EXPECT_EQ(read, box);
    driver->setScissorRect(nullptr);
    // read is emptied first, so the box found in it afterwards must have been written by the call
    // that returned false.
    read = Rect();
    EXPECT_FALSE(driver->getScissorRect(read));
    EXPECT_EQ(read, box);  // still filled in

    driver->setViewport(Rect(1, 2, 30, 40));
    driver->getViewport(read);
    EXPECT_EQ(read, Rect(1, 2, 30, 40));
}

TEST_P(VideoDriverGL, RenderTargetsBindTheirFramebufferAndNullMeansTheWindow) {
    const spNativeTexture window = driver->getRenderTarget();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->getHandle(), 0u);

    spNativeTexture target = driver->createTexture();
    ASSERT_TRUE(target);
    // A new texture has no GL name before init, and the window reports 0 too, so a handle of 0
    // alone doesn't tell them apart.
    EXPECT_EQ(target->getHandle(), 0u);
    target->init(8, 8, TextureFormat::R8G8B8A8, true);
    driver->setRenderTarget(target);
    EXPECT_EQ(driver->getRenderTarget(), target);
    EXPECT_EQ(GLuint(get(GL_FRAMEBUFFER_BINDING)),
              static_cast<NativeTextureGLES*>(target.get())->getFramebuffer());

    driver->setRenderTarget(window);
    EXPECT_EQ(get(GL_FRAMEBUFFER_BINDING), 0);
    // The target is bound again so that null has something to switch away from.
    driver->setRenderTarget(target);
    driver->setRenderTarget(nullptr);
    EXPECT_EQ(driver->getRenderTarget(), window);
    EXPECT_EQ(get(GL_FRAMEBUFFER_BINDING), 0);
}

// A program that draws the vertex colour, over position and colour attributes.
class ColourProgram {
public:
    // Needs a current GL context, as it compiles and links at once. The attributes carry the names
    // of the declaration's elements, position and color, so that the two can be matched.
    ColourProgram() {
        decl.init(VERTEX_POSITION | VERTEX_COLOR);
        const unsigned vs = ShaderProgramGL::createShader(
            GL_VERTEX_SHADER,
            "attribute vec3 position; attribute vec4 color; varying lowp vec4 c;\n"
            "void main() { c = color; gl_Position = vec4(position, 1.0); }\n",
            nullptr, nullptr);
        const unsigned fs = ShaderProgramGL::createShader(GL_FRAGMENT_SHADER,
                                                          "varying lowp vec4 c; void main() { gl_FragColor = c; }\n",
                                                          nullptr, nullptr);
        program = intrusive_ptr<ShaderProgramGL>(new ShaderProgramGL(vs, fs, &decl));
        glDeleteShader(vs);
        glDeleteShader(fs);
    }
    VertexDeclaration decl;
    intrusive_ptr<ShaderProgramGL> program;
};

// Has to match the declaration byte for byte: three floats at 0 and the packed colour at 12, 16
// bytes in all.
struct ColourVertex {
    float x, y, z;
    uint32_t color;
};

TEST_P(VideoDriverGL, DrawsFromClientMemoryAndLeavesNoAttributeEnabled) {
    spNativeTexture target = driver->createTexture();
    target->init(4, 4, TextureFormat::R8G8B8A8, true);
    driver->setRenderTarget(target);
    const Color black(0, 0, 0, 255);
    driver->begin(Rect(0, 0, 4, 4), &black);
    EXPECT_EQ(test::readPixels(0, 0, 1, 1), std::vector<uint8_t>({0, 0, 0, 255}));

    ColourProgram colour;
    ASSERT_NE(colour.program->getID(), 0u);
    driver->setShaderProgram(colour.program.get());
    EXPECT_EQ(driver->getShaderProgram(), colour.program.get());

    const uint32_t red = Color(255, 0, 0).vertexWord(), green = Color(0, 255, 0).vertexWord();
    // Left half red as a strip; right half green through client-memory indices.
    const ColourVertex left[] = {{-1, -1, 0, red}, {-1, 1, 0, red}, {0, -1, 0, red}, {0, 1, 0, red}};
    // x runs from 0 to 1, which is columns 2 and 3 of the four; the triangles 0 1 2 and 2 1 3
    // share the diagonal between vertices 1 and 2.
    const ColourVertex right[] = {{0, -1, 0, green}, {0, 1, 0, green}, {1, -1, 0, green}, {1, 1, 0, green}};
    const uint16_t indices[] = {0, 1, 2, 2, 1, 3};
    // With an element buffer bound, GL would take the indices pointer as an offset into that
    // buffer instead of reading client memory.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    driver->draw(IVideoDriver::PrimitiveType::TriangleStrip, &colour.decl, left, 4);
    driver->drawIndexed(IVideoDriver::PrimitiveType::Triangles, &colour.decl, right, 4, indices, 6);

    const std::vector<uint8_t> row = test::readPixels(0, 1, 4, 1);
    EXPECT_EQ(std::vector<uint8_t>(row.begin(), row.begin() + 4), std::vector<uint8_t>({255, 0, 0, 255}));
    EXPECT_EQ(std::vector<uint8_t>(row.end() - 4, row.end()), std::vector<uint8_t>({0, 255, 0, 255}));
    for (GLuint index = 0; index < 3; ++index) {
        GLint enabled = 1;
        glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        EXPECT_EQ(enabled, 0) << index;
    }

    // Nothing to read from: no index buffer and no client indices.
    driver->drawIndexed(IVideoDriver::PrimitiveType::Triangles, &colour.decl, right, 4, nullptr, 6);
    driver->setShaderProgram(nullptr);
    EXPECT_EQ(get(GL_CURRENT_PROGRAM), 0);
    driver->setRenderTarget(nullptr);
}

TEST_P(VideoDriverGL, UniformsWithoutAProgramOrAbsentFromItAreSkipped) {
    const float values[16] = {};
    // GL raises an error for a uniform call without a current program, so the driver has to return
    // before making one. Such an error would stay pending until the glGetError below.
    driver->setShaderProgram(nullptr);
    driver->setUniformMatrix("mat", values);
    driver->setUniformFloat("x", 1.0f);

    ColourProgram colour;
    driver->setShaderProgram(colour.program.get());
    driver->setUniformVec4("missing", values, 1);
    driver->setUniformInt("missing", 3);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    driver->setShaderProgram(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Contexts, VideoDriverGL, ::testing::Values(GlKind::desktop, GlKind::es),
                         [](const ::testing::TestParamInfo<GlKind>& info) { return test::glKindName(info.param); });

TEST(VideoDriverNull, DrawsNothingAndHandsBackItsTarget) {
    VideoDriverNull driver;
    EXPECT_FALSE(driver.createTexture());
    spNativeTexture target(new NativeTextureNull);
    driver.setRenderTarget(target);
    EXPECT_EQ(driver.getRenderTarget(), target);
    Rect rect(1, 2, 3, 4);
    // Unlike the GLES20 driver, which fills in the box even when it returns false, this one leaves
    // rect alone.
    EXPECT_FALSE(driver.getScissorRect(rect));
    EXPECT_EQ(rect, Rect(1, 2, 3, 4));
    // Without another driver to ask it answers itself.
    IVideoDriver* saved = IVideoDriver::instance();
    // The driver is now its own instance, so passing the request on to the instance would come
    // back to itself without end. The old instance is put back before this local driver goes.
    IVideoDriver::setInstance(&driver);
    const VertexDeclaration* decl = driver.getVertexDeclaration(VERTEX_PCT2);
    ASSERT_NE(decl, nullptr);
    EXPECT_EQ(decl->size, 24);
    IVideoDriver::setInstance(saved);
}

}  // namespace
