#pragma once
// The uber shader: one GLSL source from which a GL program is compiled per
// combination of five feature flags, on first use. A custom shader
// (ShaderBasePre) adds its code to the variants built for it, which it keeps
// in slots of its own.
#include <string>
#include <vector>

#include "engine/render/native_texture.h"
#include "engine/render/program_binary_cache.h"
#include "engine/render/shader_program.h"

namespace engine {

class IVideoDriver;
class ShaderBasePre;

class UberShaderProgramBase {
public:
    // The flag set of a variant (bits of an int, 0 to 31).
    enum {
        ALPHA_PREMULTIPLY = 1,
        SEPARATE_ALPHA = 2,
        // Bit 1 together with SDF: the distance-field text has an outline.
        SDF_OUTLINE = 2,
        MASK_R_CHANNEL = 4,
        MASK = 8,
        SDF = 16,
        SIZE = 32,
    };

    virtual ~UberShaderProgramBase() = default;

    // The stored source becomes prefix, source, suffix and a NUL byte.
    void init(const std::vector<unsigned char>& source, const char* prefix = "", const char* suffix = "");
    const std::vector<unsigned char>& getSource() const { return _data; }

    virtual ShaderProgram* getShaderProgram(int flags, ShaderBasePre* custom) = 0;
    virtual void releaseShaders() {}

protected:
    std::vector<unsigned char> _data;
};

class UberShaderProgram : public UberShaderProgramBase {
public:
    UberShaderProgram() = default;
    UberShaderProgram(const UberShaderProgram&) = delete;
    UberShaderProgram& operator=(const UberShaderProgram&) = delete;
    ~UberShaderProgram() override;

    // The variant for the flags, built when its slot is empty: from the
    // custom shader's slots when a custom shader is given and enabled, else from the shared
    // ones. Throws std::runtime_error when a stage does not compile (the slot
    // stays empty) or the flags are outside 0 to 31. A program that does not
    // link is logged and kept as a program with the name 0.
    ShaderProgram* getShaderProgram(int flags, ShaderBasePre* custom) override;
    // Deletes every shared variant; the custom shaders keep theirs.
    void releaseShaders() override;
    // Binds base to texture unit 0 and, when there is one, alpha to unit 1.
    void apply(IVideoDriver* driver, const spNativeTexture& base, const spNativeTexture& alpha);

    // What a variant adds around the source: the define lines of the flags
    // and, for an enabled custom shader with source, its declaration (prefix) and
    // code (suffix). The stage lines come after this prefix.
    static void assemble(int flags, const ShaderBasePre* custom, std::string& prefix, std::string& suffix);

    // The process-wide uber shader, which the renderers select.
    static UberShaderProgram& instance();

private:
    intrusive_ptr<ShaderProgram> _shaders[SIZE];
    // The variants' linked programs kept from start to start.
    ProgramBinaryCache _binaries;
};

}  // namespace engine
