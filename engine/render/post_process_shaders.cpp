/*
 * Compiles five shader sources from the system archive into three programs, held in one file-level
 * record until they are freed, and draws quads for passes. A build needs a video driver, does
 * nothing when the record is already filled, and puts the driver's current program back at the
 * end. Drawing does not pick a program: the caller gets one from a getter and makes it current
 * first.
 */
#include "engine/render/post_process_shaders.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/render/gl_api.h"
#include "engine/render/shader_program.h"
#include "engine/render/system_archive.h"
#include "engine/render/vertex_declaration.h"
#include "engine/render/video_driver.h"

namespace engine {
namespace {

struct PassPrograms {
    ShaderProgramGL* verticalBlur = nullptr;
    ShaderProgramGL* horizontalBlur = nullptr;
    ShaderProgramGL* blit = nullptr;
    bool built = false;
};

PassPrograms programs;

// The file's text with its terminating NUL; a missing file is an error of
// the program itself (the archive is built in), so it is reported loudly.
std::string systemSource(const char* name) {
    std::vector<uint8_t> bytes;
    if (!readSystemArchiveFile(name, bytes))
        throw std::runtime_error(std::string("can't compile shader: no system file ") + name);
    return std::string(bytes.begin(), bytes.end());
}

// Compiled shader objects, deleted when the build step ends (the programs keep them alive).
struct ShaderObjects {
    std::vector<unsigned> names;
    ~ShaderObjects() {
        for (unsigned name : names)
            glDeleteShader(name);
    }
    unsigned compile(unsigned type, const char* file) {
        const std::string body = systemSource(file);
        const unsigned shader = ShaderProgramGL::createShader(type, body.c_str(), "", "");
        // Recorded as soon as it exists, so if a later compile throws, the destructor still
        // deletes the shaders made before it.
        names.push_back(shader);
        return shader;
    }
};

// Makes the new program current, because the sampler uniform is set through the driver and not on
// the program itself. The caller has to restore the program that was current before.
ShaderProgramGL* link(IVideoDriver& driver, unsigned vs, unsigned fs, const VertexDeclaration* decl) {
    auto* program = new ShaderProgramGL(vs, fs, decl);
    // The record holds plain pointers, so this reference is what keeps the program alive; drop()
    // gives it back.
    program->addRef();
    driver.setShaderProgram(program);
    driver.setUniformInt("s_texture", 0);
    return program;
}

// Takes the pointer by reference to null it, so a second free finds nothing to release.
void drop(ShaderProgramGL*& program) {
    if (program)
        program->releaseRef();
    program = nullptr;
}

}  // namespace

void buildPostProcessShaders() {
    if (programs.built)
        return;
    IVideoDriver* driver = IVideoDriver::instance();
    if (!driver)
        throw std::runtime_error("post-processing shaders need a video driver");

    // All five sources compile before the first link, so a source that throws leaves the record
    // and the driver's current program as they were.
    ShaderObjects shaders;
    const unsigned hblurVs = shaders.compile(GL_VERTEX_SHADER, "system/pp_hblur_vs.glsl");
    const unsigned vblurVs = shaders.compile(GL_VERTEX_SHADER, "system/pp_vblur_vs.glsl");
    const unsigned rasterFs = shaders.compile(GL_FRAGMENT_SHADER, "system/pp_rast_fs.glsl");
    const unsigned blitVs = shaders.compile(GL_VERTEX_SHADER, "system/pp_blit_vs.glsl");
    const unsigned blitFs = shaders.compile(GL_FRAGMENT_SHADER, "system/pp_blit_fs.glsl");

    const VertexDeclaration* decl = driver->getVertexDeclaration(VERTEX_PCT2);
    ShaderProgram* previous = driver->getShaderProgram();
    // Both blurs share one fragment shader and differ only in their vertex shader.
    programs.verticalBlur = link(*driver, vblurVs, rasterFs, decl);
    programs.horizontalBlur = link(*driver, hblurVs, rasterFs, decl);
    programs.blit = link(*driver, blitVs, blitFs, decl);
    programs.built = true;
    driver->setShaderProgram(previous);
}

void freePostProcessShaders() {
    IVideoDriver* driver = IVideoDriver::instance();
    // The driver must not keep pointing at a program that is going.
    if (driver) {
        ShaderProgram* current = driver->getShaderProgram();
        if (current && (current == programs.verticalBlur || current == programs.horizontalBlur ||
                        current == programs.blit))
            driver->setShaderProgram(nullptr);
    }
    drop(programs.verticalBlur);
    drop(programs.horizontalBlur);
    drop(programs.blit);
    programs.built = false;
}

bool arePostProcessShadersBuilt() { return programs.built; }
ShaderProgramGL* getPostProcessVerticalBlur() { return programs.verticalBlur; }
ShaderProgramGL* getPostProcessHorizontalBlur() { return programs.horizontalBlur; }
ShaderProgramGL* getPostProcessBlit() { return programs.blit; }

void drawPostProcessPass(const spNativeTexture& source, const Rect& sourceRect, const spNativeTexture& destination,
                         const Rect& destinationRect, const Color& color) {
    IVideoDriver* driver = IVideoDriver::instance();
    // The width and height are divisors below, so an empty source draws nothing and leaves the
    // destination uncleared.
    if (!driver || !source || source->getWidth() <= 0 || source->getHeight() <= 0)
        return;
    driver->setRenderTarget(destination);
    driver->clear(Color(0, 0, 0, 0));
    driver->setViewport(destinationRect);
    driver->setTexture(0, source);

    const float w = float(source->getWidth());
    const float h = float(source->getHeight());
    // Texels become fractions of the texture: with a width of 256, x = 64 and w = 128 give u0 =
    // 0.25 and u1 = 0.75.
    const float u0 = float(sourceRect.x) / w;
    const float v0 = float(sourceRect.y) / h;
    const float u1 = float(sourceRect.x + sourceRect.w) / w;
    const float v1 = float(sourceRect.y + sourceRect.h) / h;
    const uint32_t packed = color.vertexWord();
    // Strip order: the two middle corners form the diagonal that both triangles share. The lower
    // edge (y = -1) takes v0.
    const VertexPCT2 quad[4] = {
        {-1.0f, -1.0f, 0.0f, packed, u0, v0},
        {-1.0f, 1.0f, 0.0f, packed, u0, v1},
        {1.0f, -1.0f, 0.0f, packed, u1, v0},
        {1.0f, 1.0f, 0.0f, packed, u1, v1},
    };
    driver->draw(IVideoDriver::PrimitiveType::TriangleStrip, driver->getVertexDeclaration(VERTEX_PCT2), quad, 4);
    // Unbinds the source, so that it is not still bound for sampling if a later pass renders into
    // it. The render target and viewport stay changed; restoring them is up to the caller.
    driver->setTexture(0, spNativeTexture());
}

}  // namespace engine
