/*
 * Turns one stored GLSL text into GL programs, one per flag set, at the first request for each.
 * init stores the text; getShaderProgram picks the slot, lets assemble write the defines, and then
 * either takes a linked program from the binary cache or compiles, links and stores one. The text
 * has to be stored before a program is built. A filled slot is returned as it is, so a later init
 * does not change the variants that already exist.
 */
#include "engine/render/uber_shader_program.h"

#include <cstring>
#include <stdexcept>

#include "engine/render/gl_api.h"
#include "engine/render/gl_context_info.h"
#include "engine/render/shader_base_pre.h"
#include "engine/render/video_driver.h"

namespace engine {

void UberShaderProgramBase::init(const std::vector<unsigned char>& source, const char* prefix, const char* suffix) {
    _data.clear();
    if (prefix)
        _data.insert(_data.end(), prefix, prefix + std::strlen(prefix));
    _data.insert(_data.end(), source.begin(), source.end());
    if (suffix)
        _data.insert(_data.end(), suffix, suffix + std::strlen(suffix));
    // Lets getShaderProgram read the data as a C string. An empty text therefore still has size 1,
    // which is what the check for a missing source there relies on.
    _data.push_back(0);
}

UberShaderProgram::~UberShaderProgram() { releaseShaders(); }

UberShaderProgram& UberShaderProgram::instance() {
    static UberShaderProgram program;
    return program;
}

void UberShaderProgram::assemble(int flags, const ShaderBasePre* custom, std::string& prefix, std::string& suffix) {
    prefix.clear();
    suffix.clear();
    if (flags & ALPHA_PREMULTIPLY)
        prefix += "#define ALPHA_PREMULTIPLY\n";
    if (flags & SEPARATE_ALPHA)
        prefix += "#define SEPARATE_ALPHA\n";
    if (flags & MASK_R_CHANNEL)
        prefix += "#define MASK_R_CHANNEL\n";
    if (flags & MASK)
        prefix += "#define MASK\n";
    // Bit value 2 is read twice: flags 18 (16 + 2) define SEPARATE_ALPHA, SDF and SDF_OUTLINE,
    // while flags 2 define SEPARATE_ALPHA alone.
    if (flags & SDF) {
        prefix += "#define SDF\n";
        if (flags & SDF_OUTLINE)
            prefix += "#define SDF_OUTLINE\n";
    }
    // GLSL wants a function declared before its first call, and the definition comes after the
    // body, in the suffix; hence the declaration in the prefix.
    if (custom && custom->isEnabled() && !custom->source().empty()) {
        prefix += "#define MODIFY_BASE_PRE\n";
        prefix += "\n";
        prefix += "lowp vec4 modify_base_pre(lowp vec4 base);\n";
        prefix += "\n";
        suffix = custom->source() + "\n";
    }
}

ShaderProgram* UberShaderProgram::getShaderProgram(int flags, ShaderBasePre* custom) {
    if (flags < 0 || flags >= SIZE)
        throw std::runtime_error("can't compile shader: flag set " + std::to_string(flags) + " is out of range");
    const bool own = custom && custom->isEnabled();
    // A reference, so that the assignment further down fills the slot of its owner, be it the
    // custom shader or this object.
    intrusive_ptr<ShaderProgram>& slot = own ? custom->variantSlot(flags) : _shaders[flags];
    if (slot)
        return slot.get();
    if (_data.size() <= 1)
        throw std::runtime_error("can't compile shader: the uber shader has no source");

    std::string prefix;
    std::string suffix;
    assemble(flags, own ? custom : nullptr, prefix, suffix);
    const char* body = reinterpret_cast<const char*>(_data.data());
    // One text holds the entry points of both stages; the define renames the one wanted to main
    // for this compile.
    const std::string fsPrefix = prefix + "#define program_main_ps main\n#define PS\n";
    const std::string vsPrefix = prefix + "#define program_main_vs main\n#define VS\n";

    // Everything the program is made of: a kept binary of another driver,
    // context kind or text is never taken for it.
    const std::string key = _binaries.driverName() + '\0' + (gl::isOpenGLESContext() ? "es" : "gl") + '\0' +
                            fsPrefix + '\0' + vsPrefix + '\0' + suffix + '\0' + body;
    // The NULs between the parts of the key keep two different splits of the same characters from
    // giving the same key.
    unsigned name = _binaries.load(key);
    if (name == 0) {
        const unsigned fs = ShaderProgramGL::createShader(GL_FRAGMENT_SHADER, body, fsPrefix.c_str(), suffix.c_str());
        unsigned vs = 0;
        try {
            vs = ShaderProgramGL::createShader(GL_VERTEX_SHADER, body, vsPrefix.c_str(), suffix.c_str());
        } catch (...) {
            // Without this the fragment shader would leak when the vertex stage fails. The slot is
            // still empty then, so the next request compiles again.
            glDeleteShader(fs);
            throw;
        }
        VertexDeclaration standard;
        standard.init(VERTEX_PCT2);
        name = ShaderProgramGL::createProgram(vs, fs, &standard,
                                              [this](unsigned program) { _binaries.markRetrievable(program); });
        // A linked program keeps its code; the shader objects are no longer needed.
        glDeleteShader(vs);
        glDeleteShader(fs);
        _binaries.store(key, name);
    }
    // Filled even when the name is 0, so a failed link is not tried again at each request.
    slot = new ShaderProgramGL(name);

    if (name) {
        // Set on the program itself, so that the samplers are right whichever
        // driver (a drawing or a recording one) is asked to make it current.
        glUseProgram(name);
        glUniform1i(glGetUniformLocation(name, "base_texture"), 0);
        glUniform1i(glGetUniformLocation(name, "alpha_texture"), 1);
        glUniform1i(glGetUniformLocation(name, "mask_texture"), 2);
    }
    // Reached only by a newly built variant; a request answered from a filled slot returns earlier
    // and leaves the driver's current program alone.
    if (IVideoDriver::instance())
        IVideoDriver::instance()->setShaderProgram(slot.get());
    return slot.get();
}

void UberShaderProgram::releaseShaders() {
    // Drops this object's reference only; a recorded draw that still holds the program keeps it
    // alive.
    for (auto& shader : _shaders)
        shader = nullptr;
    _binaries.reset();
}

void UberShaderProgram::apply(IVideoDriver* driver, const spNativeTexture& base, const spNativeTexture& alpha) {
    if (!driver)
        return;
    driver->setTexture(0, base);
    // Without an alpha texture, unit 1 keeps whatever was bound to it before.
    if (alpha)
        driver->setTexture(1, alpha);
}

}  // namespace engine
