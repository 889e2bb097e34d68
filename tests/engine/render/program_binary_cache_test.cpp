// Linked programs kept as the driver's binaries: the file's form (a key
// that differs, a cut or grown file, a wrong mark are refused), and on the
// real driver a variant linked once comes back from its file at the next
// build without a compile, while a damaged or foreign file is deleted and
// the program compiled again.
#include "engine/render/program_binary_cache.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "engine/fs/file.h"
#include "engine/render/gl_api.h"
#include "engine/render/system_archive.h"
#include "engine/render/uber_shader_program.h"
#include "engine/render/video_driver_gles20.h"
#include "tests/support/gl/gl_test_context.h"
#include "tests/support/stdout_capture.h"

namespace {

using namespace engine;
using engine::test::GlKind;

TEST(ProgramBinaryFile, ReadsBackOnlyWhatWasWrittenForTheSameKey) {
    const std::vector<uint8_t> binary = {1, 2, 3, 250, 0, 7};
    const std::vector<uint8_t> file = ProgramBinaryCache::encode("driver\nsource", 0x8D64, binary);
    uint32_t format = 0;
    std::vector<uint8_t> back;
    ASSERT_TRUE(ProgramBinaryCache::decode(file, "driver\nsource", format, back));
    EXPECT_EQ(format, 0x8D64u);
    EXPECT_EQ(back, binary);

    EXPECT_FALSE(ProgramBinaryCache::decode(file, "driver\nsourcf", format, back)) << "another key";
    EXPECT_FALSE(ProgramBinaryCache::decode(file, "driver\nsource ", format, back)) << "a longer key";
    for (size_t cut = 0; cut < file.size(); ++cut) {
        const std::vector<uint8_t> shorter(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_FALSE(ProgramBinaryCache::decode(shorter, "driver\nsource", format, back)) << "cut at " << cut;
    }
    std::vector<uint8_t> longer = file;
    longer.push_back(0);
    EXPECT_FALSE(ProgramBinaryCache::decode(longer, "driver\nsource", format, back));
    std::vector<uint8_t> marked = file;
    marked[0] ^= 1;
    EXPECT_FALSE(ProgramBinaryCache::decode(marked, "driver\nsource", format, back));
    EXPECT_FALSE(ProgramBinaryCache::decode(ProgramBinaryCache::encode("k", 1, {}), "k", format, back)) << "empty";
}

TEST(ProgramBinaryFile, KeysGoToTheirOwnFilesInTheCacheFolder) {
    const std::string a = ProgramBinaryCache::fileName("one key");
    EXPECT_EQ(a.rfind(std::string(ProgramBinaryCache::kFolder) + "/", 0), 0u) << a;
    EXPECT_EQ(a, ProgramBinaryCache::fileName("one key"));
    EXPECT_NE(a, ProgramBinaryCache::fileName("one kez"));
}

// The engine's writable folder in a new temporary folder, as the host sets
// it up, with a GL context of the kind.
class ProgramBinaryGL : public ::testing::TestWithParam<GlKind> {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vek_binaries_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        _home = pattern;
        if (const char* old = std::getenv("XDG_DATA_HOME"))
            _oldHome = old;
        ::setenv("XDG_DATA_HOME", _home.c_str(), 1);
        file::init("VekTest", "binaries");
        std::string error;
        ASSERT_TRUE(test::useGlContext(GetParam(), &error)) << error;
        while (glGetError() != GL_NO_ERROR) {
        }
        driver = std::make_unique<VideoDriverGLES20>();
        IVideoDriver::setInstance(driver.get());
        std::vector<uint8_t> source;
        test_support::StdoutCapture quiet;
        ASSERT_TRUE(readSystemArchiveFile("system/shader.glsl", source));
        program.init(std::vector<unsigned char>(source.begin(), source.end()));
    }
    void TearDown() override {
        program.releaseShaders();
        IVideoDriver::setInstance(nullptr);
        driver.reset();
        file::free();
        file::getWritableFileSystem().setPath("");
        if (_oldHome.empty())
            ::unsetenv("XDG_DATA_HOME");
        else
            ::setenv("XDG_DATA_HOME", _oldHome.c_str(), 1);
        std::filesystem::remove_all(_home);
    }

    // The host folder of the writable folder.
    std::string folder() const { return file::getWritableFileSystem().getPath(); }

    static GLint attachedShaders(GLuint id) {
        GLint count = -1;
        glGetProgramiv(id, GL_ATTACHED_SHADERS, &count);
        return count;
    }

    std::unique_ptr<VideoDriverGLES20> driver;
    UberShaderProgram program;

private:
    std::string _home;
    std::string _oldHome;
};

TEST_P(ProgramBinaryGL, AVariantComesBackFromItsFileWithoutACompile) {
    ProgramBinaryCache probe;
    const bool kept = !probe.driverName().empty();
    ShaderProgram* first = program.getShaderProgram(UberShaderProgram::ALPHA_PREMULTIPLY, nullptr);
    ASSERT_NE(first->getID(), 0u);
    EXPECT_EQ(attachedShaders(first->getID()), 2) << "compiled and linked";
    program.releaseShaders();

    ShaderProgram* again = program.getShaderProgram(UberShaderProgram::ALPHA_PREMULTIPLY, nullptr);
    ASSERT_NE(again->getID(), 0u);
    // A program given its binary has no shaders attached; a compiled one has.
    EXPECT_EQ(attachedShaders(again->getID()), kept ? 0 : 2) << (kept ? "from its file" : "no binaries here");
    EXPECT_EQ(glGetAttribLocation(again->getID(), "position"), 0);
    GLint sampler = -1;
    glGetUniformiv(again->getID(), glGetUniformLocation(again->getID(), "base_texture"), &sampler);
    EXPECT_EQ(sampler, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_P(ProgramBinaryGL, ADamagedOrForeignFileIsDeletedAndTheProgramCompiled) {
    ProgramBinaryCache probe;
    if (probe.driverName().empty()) {
        // Without binaries nothing is kept: no file appears.
        program.getShaderProgram(0, nullptr);
        std::vector<uint8_t> none;
        test_support::StdoutCapture quiet;
        EXPECT_FALSE(file::readFile(ProgramBinaryCache::kFolder, none, Silent));
        return;
    }
    ShaderProgram* made = program.getShaderProgram(0, nullptr);
    ASSERT_NE(made->getID(), 0u);
    // Find the variant's file: the only one in the folder.
    std::string name;
    file::ByteBuffer bytes;
    const std::filesystem::path kept = std::filesystem::path(folder()) / ProgramBinaryCache::kFolder;
    for (const auto& entry : std::filesystem::directory_iterator(kept))
        name = std::string(ProgramBinaryCache::kFolder) + "/" + entry.path().filename().string();
    ASSERT_FALSE(name.empty());
    ASSERT_TRUE(file::readFile(name, bytes, Silent));

    const std::vector<std::vector<uint8_t>> damaged = {
        std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2)),
        ProgramBinaryCache::encode("another driver and source", 1, {1, 2, 3}),
        [&] {
            // The right key with a binary the driver refuses.
            std::vector<uint8_t> wrong = bytes;
            for (size_t i = wrong.size() - 16; i < wrong.size(); ++i)
                wrong[i] ^= 0x5A;
            return wrong;
        }(),
    };
    for (size_t i = 0; i < damaged.size(); ++i) {
        program.releaseShaders();
        ASSERT_TRUE(file::writeFile(name, damaged[i], Silent));
        ShaderProgram* rebuilt = program.getShaderProgram(0, nullptr);
        ASSERT_NE(rebuilt->getID(), 0u) << i;
        EXPECT_EQ(attachedShaders(rebuilt->getID()), 2) << "compiled again, case " << i;
        // The refused file was replaced by the new program's binary.
        file::ByteBuffer now;
        ASSERT_TRUE(file::readFile(name, now, Silent)) << i;
        EXPECT_NE(now, damaged[i]) << i;
        while (glGetError() != GL_NO_ERROR) {
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Contexts, ProgramBinaryGL, ::testing::Values(GlKind::desktop, GlKind::es),
                         [](const ::testing::TestParamInfo<GlKind>& info) { return test::glKindName(info.param); });

}  // namespace
