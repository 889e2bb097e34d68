/*
 * Checks how the uber shader is put together, from source text in the system archive to linked GL
 * programs. The first tests need no GL: they look up archive files, compare the text that assemble
 * builds from a flag set and an optional ShaderBasePre, and check what init stores. The
 * UberShaderGL tests then go on to a real context, where getShaderProgram picks a variant by
 * flags, compiles it on first use, caches it and makes it current on the driver. SetUp has to make
 * the context current before it creates that driver.
 */
#include "engine/render/uber_shader_program.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <stdexcept>

#include "engine/render/gl_api.h"
#include "engine/render/shader_base_pre.h"
#include "engine/render/system_archive.h"
#include "engine/render/video_driver_gles20.h"
#include "tests/support/gl/gl_test_context.h"
#include "tests/support/stdout_capture.h"

namespace {

using namespace engine;
using engine::test::GlKind;

using test_support::StdoutCapture;

// Records a failure but still returns when the file can't be read. EXPECT is used because gtest's
// ASSERT macros only work in functions that return void.
std::vector<unsigned char> systemFile(const char* name) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(readSystemArchiveFile(name, bytes)) << name;
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

std::string text(const std::vector<unsigned char>& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(SystemArchive, HoldsTheUberShaderAndThePostProcessingSources) {
    for (const char* name : {"system/shader.glsl", "system/pp_hblur_vs.glsl", "system/pp_vblur_vs.glsl",
                             "system/pp_rast_fs.glsl", "system/pp_blit_vs.glsl", "system/pp_blit_fs.glsl"}) {
        StdoutCapture quiet;
        EXPECT_FALSE(systemFile(name).empty()) << name;
    }
    std::vector<uint8_t> bytes;
    StdoutCapture quiet;
    EXPECT_FALSE(readSystemArchiveFile("system/none.glsl", bytes));
    EXPECT_TRUE(bytes.empty());
    // Names are found whatever their letter case, as in every zip file system.
    EXPECT_TRUE(readSystemArchiveFile("SYSTEM/Shader.GLSL", bytes));
}

TEST(UberShaderAssembly, DefinesFollowTheFlagOrder) {
    struct Case {
        int flags;
        const char* prefix;
    };
    // Each row gives a flag value and the exact text expected for it. 18 is 16 + 2: bit 2 gives
    // SEPARATE_ALPHA and bit 16 alone gives both SDF and SDF_OUTLINE, so the five bits of 31 make
    // six defines.
    const Case cases[] = {
        {0, ""},
        {1, "#define ALPHA_PREMULTIPLY\n"},
        {18, "#define SEPARATE_ALPHA\n#define SDF\n#define SDF_OUTLINE\n"},
        {2, "#define SEPARATE_ALPHA\n"},
        {12, "#define MASK_R_CHANNEL\n#define MASK\n"},
        {31, "#define ALPHA_PREMULTIPLY\n#define SEPARATE_ALPHA\n#define MASK_R_CHANNEL\n#define MASK\n#define SDF\n"
             "#define SDF_OUTLINE\n"},
    };
    for (const Case& c : cases) {
        std::string prefix, suffix;
        UberShaderProgram::assemble(c.flags, nullptr, prefix, suffix);
        EXPECT_EQ(prefix, c.prefix) << c.flags;
        EXPECT_EQ(suffix, "") << c.flags;
    }
}

// The two strings are reused for all three calls, so assemble has to replace their contents; text
// left over from an earlier call would break the exact comparisons.
TEST(UberShaderAssembly, AnEnabledCustomShaderWithSourceAddsItsDeclarationAndCode) {
    intrusive_ptr<ShaderBasePre> custom(new ShaderBasePre);
    std::string prefix, suffix;
    UberShaderProgram::assemble(1, custom.get(), prefix, suffix);
    EXPECT_EQ(prefix, "#define ALPHA_PREMULTIPLY\n");  // no source yet

    // The declaration goes before the uber shader's source and the definition after it, because
    // GLSL lets a function be called only once it has been declared.
    custom->setSource("lowp vec4 modify_base_pre(lowp vec4 base) { return base; }");
    UberShaderProgram::assemble(1, custom.get(), prefix, suffix);
    EXPECT_EQ(prefix,
              "#define ALPHA_PREMULTIPLY\n#define MODIFY_BASE_PRE\n\nlowp vec4 modify_base_pre(lowp vec4 base);\n\n");
    EXPECT_EQ(suffix, "lowp vec4 modify_base_pre(lowp vec4 base) { return base; }\n");

    custom->setEnabled(false);
    UberShaderProgram::assemble(1, custom.get(), prefix, suffix);
    EXPECT_EQ(suffix, "");
}

// The closing NUL is part of the stored vector and lets it be handed on as a C string: two source
// bytes with one byte on each side give five.
TEST(UberShaderSource, InitWrapsTheSourceAndEndsItWithNul) {
    UberShaderProgram program;
    program.init({'a', 'b'}, "<", ">");
    EXPECT_EQ(program.getSource(), std::vector<unsigned char>({'<', 'a', 'b', '>', 0}));
}

TEST(ShaderBasePre, UniformsAndSource) {
    intrusive_ptr<ShaderBasePre> custom(new ShaderBasePre);
    EXPECT_TRUE(custom->isEnabled());
    custom->setUniform("x", 1.0f);
    EXPECT_EQ(custom->getUniform("x"), 1.0f);
    // The inner catch checks the message and rethrows, since EXPECT_THROW only looks at the
    // exception's type and would fail if nothing reached it.
    EXPECT_THROW(
        {
            try {
                custom->getUniform("y");
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "uniform not found");
                throw;
            }
        },
        std::runtime_error);
}

class UberShaderGL : public ::testing::TestWithParam<GlKind> {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(test::useGlContext(GetParam(), &error)) << error;
        // GL keeps an error until it is read, so what an earlier test left in the context is
        // drained here; otherwise a later glGetError check would report it.
        while (glGetError() != GL_NO_ERROR) {
        }
        driver = std::make_unique<VideoDriverGLES20>();
        IVideoDriver::setInstance(driver.get());
        StdoutCapture quiet;
        program.init(systemFile("system/shader.glsl"));
    }
    void TearDown() override {
        program.releaseShaders();
        IVideoDriver::setInstance(nullptr);
        driver.reset();
    }

    // Reads an integer uniform, here the texture unit of a sampler. A name that isn't active has
    // location -1; the query then raises a GL error and leaves value at -1, which matches no unit.
    static GLint uniformInt(GLuint id, const char* name) {
        GLint value = -1;
        glGetUniformiv(id, glGetUniformLocation(id, name), &value);
        return value;
    }

    std::unique_ptr<VideoDriverGLES20> driver;
    UberShaderProgram program;
};

TEST_P(UberShaderGL, EveryVariantCompilesLinksAndBindsItsSamplers) {
    for (int flags = 0; flags < UberShaderProgram::SIZE; ++flags) {
        ShaderProgram* variant = nullptr;
        ASSERT_NO_THROW(variant = program.getShaderProgram(flags, nullptr)) << "flags " << flags;
        ASSERT_NE(variant, nullptr);
        const GLuint id = variant->getID();
        ASSERT_NE(id, 0u) << "flags " << flags;
        EXPECT_EQ(driver->getShaderProgram(), variant);
        EXPECT_EQ(program.getShaderProgram(flags, nullptr), variant) << "cached";
        EXPECT_EQ(glGetAttribLocation(id, "position"), 0);
        EXPECT_EQ(uniformInt(id, "base_texture"), 0);
        if (flags & UberShaderProgram::MASK) {
            EXPECT_EQ(uniformInt(id, "mask_texture"), 2) << flags;
        }
        // alpha_texture is expected on unit 1 only without SDF: flags 2 is checked, flags 18 is
        // not. Asking for a uniform that is not active would also fail the error check after the
        // loop.
        if ((flags & UberShaderProgram::SEPARATE_ALPHA) && !(flags & UberShaderProgram::SDF)) {
            EXPECT_EQ(uniformInt(id, "alpha_texture"), 1) << flags;
        }
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_P(UberShaderGL, CustomShadersGetTheirOwnVariants) {
    intrusive_ptr<ShaderBasePre> custom(new ShaderBasePre);
    custom->setSource(
        "uniform mediump float amount;\n"
        "lowp vec4 modify_base_pre(lowp vec4 base) { return vec4(base.rgb * amount, base.a); }");
    ShaderProgram* shared = program.getShaderProgram(0, nullptr);
    ShaderProgram* own = program.getShaderProgram(0, custom.get());
    EXPECT_NE(own, shared);
    EXPECT_NE(glGetUniformLocation(own->getID(), "amount"), -1);
    EXPECT_EQ(glGetUniformLocation(shared->getID(), "amount"), -1);

    // Released shared variants leave the custom shader's alone.
    program.releaseShaders();
    // The custom shader holds its variants in its own slots, so own stays valid here. shared is
    // not used again after the release.
    EXPECT_EQ(program.getShaderProgram(0, custom.get()), own);

    custom->setEnabled(false);
    // Disabling doesn't empty the slots: a variant without the custom code is used meanwhile, and
    // enabling again brings back the same object.
    ShaderProgram* whileDisabled = program.getShaderProgram(0, custom.get());
    EXPECT_EQ(glGetUniformLocation(whileDisabled->getID(), "amount"), -1);
    custom->setEnabled(true);
    EXPECT_EQ(program.getShaderProgram(0, custom.get()), own);

    // The same text keeps the variants, another text drops them.
    custom->setSource(custom->getSource());
    EXPECT_EQ(program.getShaderProgram(0, custom.get()), own);
    custom->setSource("lowp vec4 modify_base_pre(lowp vec4 base) { return base.bgra; }");
    // Only the name is checked: the old variant has been dropped, and the new object might get the
    // same address, so comparing it with own would prove nothing.
    EXPECT_NE(program.getShaderProgram(0, custom.get())->getID(), 0u);

    // An enabled custom shader without source gets a plain variant from its own slots.
    intrusive_ptr<ShaderBasePre> empty(new ShaderBasePre);
    ShaderProgram* plain = program.getShaderProgram(1, empty.get());
    EXPECT_NE(plain, program.getShaderProgram(1, nullptr));
    EXPECT_EQ(empty->variantSlot(1).get(), plain);
}

TEST_P(UberShaderGL, BrokenCodeThrowsTheCompileLogAndIsTriedAgain) {
    intrusive_ptr<ShaderBasePre> custom(new ShaderBasePre);
    custom->setSource("this is not glsl");
    // A failed compile leaves the slot empty, so the second call compiles again and throws again
    // instead of returning a half-made variant.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            program.getShaderProgram(0, custom.get());
            FAIL() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()).rfind("can't compile shader: ", 0), 0u) << e.what();
            EXPECT_GT(std::string(e.what()).size(), std::string("can't compile shader: ").size());
        }
        EXPECT_FALSE(custom->variantSlot(0));
    }
    // Flags are valid from 0 to 31, the five define bits, and both neighbours are refused. A
    // program that was never given a source throws as well.
    EXPECT_THROW(program.getShaderProgram(32, nullptr), std::runtime_error);
    EXPECT_THROW(program.getShaderProgram(-1, nullptr), std::runtime_error);
    UberShaderProgram empty;
    EXPECT_THROW(empty.getShaderProgram(0, nullptr), std::runtime_error);
}

TEST_P(UberShaderGL, AProgramThatDoesNotLinkIsLoggedAndKeptAsNameZero) {
    // Both stages compile; the vertex stage's varying has no counterpart of
    // the same type in the fragment stage, which only linking notices.
    UberShaderProgram mismatched;
    const std::string source =
        "#ifdef GL_ES\nprecision mediump float;\n#endif\n"
        "#ifdef VS\nvarying vec2 v; void program_main_vs() { v = vec2(0.0); gl_Position = vec4(0.0); }\n#endif\n"
        "#ifdef PS\nvarying vec3 v; void program_main_ps() { gl_FragColor = vec4(v, 1.0); }\n#endif\n";
    mismatched.init(std::vector<unsigned char>(source.begin(), source.end()));
    StdoutCapture capture;
    ShaderProgram* variant = mismatched.getShaderProgram(0, nullptr);
    ASSERT_NE(variant, nullptr);
    EXPECT_EQ(variant->getID(), 0u);
    EXPECT_EQ(capture.text().rfind("error: can't link gl program: ", 0), 0u) << capture.text();
    // Unlike a compile error, a link error doesn't throw: the variant with name 0 is cached and
    // handed out again.
    EXPECT_EQ(mismatched.getShaderProgram(0, nullptr), variant);
}

TEST_P(UberShaderGL, PostProcessingSourcesCompileAndLink) {
    VertexDeclaration standard;
    standard.init(VERTEX_PCT2);
    const std::vector<unsigned char> raster = systemFile("system/pp_rast_fs.glsl");
    const struct {
        const char* vs;
        const std::vector<unsigned char> fs;
    } pairs[] = {
        {"system/pp_hblur_vs.glsl", raster},
        {"system/pp_vblur_vs.glsl", raster},
        {"system/pp_blit_vs.glsl", systemFile("system/pp_blit_fs.glsl")},
    };
    for (const auto& pair : pairs) {
        // createShader takes C strings, and the archive bytes are not bound to end in NUL, so they
        // pass through std::string first.
        const std::string vsText = text(systemFile(pair.vs));
        const std::string fsText = text(pair.fs);
        unsigned vs = 0, fs = 0;
        ASSERT_NO_THROW(vs = ShaderProgramGL::createShader(GL_VERTEX_SHADER, vsText.c_str(), nullptr, nullptr)) << pair.vs;
        ASSERT_NO_THROW(fs = ShaderProgramGL::createShader(GL_FRAGMENT_SHADER, fsText.c_str(), nullptr, nullptr));
        ShaderProgramGL linked(vs, fs, &standard);
        // GL puts off deleting a shader that is still attached until its program lets go of it, so
        // the linked program isn't affected.
        glDeleteShader(vs);
        glDeleteShader(fs);
        EXPECT_NE(linked.getID(), 0u) << pair.vs;
        EXPECT_NE(linked.getUniformLocation("s_texture"), -1) << pair.vs;
    }
}

INSTANTIATE_TEST_SUITE_P(Contexts, UberShaderGL, ::testing::Values(GlKind::desktop, GlKind::es),
                         [](const ::testing::TestParamInfo<GlKind>& info) { return test::glKindName(info.param); });

}  // namespace
