#pragma once
// Shader programs: the abstract handle the drivers and renderers pass
// around, and its GL form with the compile and link steps.
#include <functional>
#include <string>

#include "engine/core/object.h"
#include "engine/render/vertex_declaration.h"

namespace engine {

class ShaderProgram : public Object {
public:
    // The native program name (the GL program for GL programs); 0 means none.
    virtual unsigned getID() const = 0;
};

class ShaderProgramGL : public ShaderProgram {
public:
    // Wraps a linked program (0 for none) and owns it from then on.
    explicit ShaderProgramGL(unsigned program);
    // Links the two shaders with the declaration's attribute names; see createProgram.
    ShaderProgramGL(unsigned vs, unsigned fs, const VertexDeclaration* decl);
    ~ShaderProgramGL() override;

    unsigned getID() const override { return _program; }
    int getUniformLocation(const char* name) const;

    // One shader object of the type (GL_VERTEX_SHADER or GL_FRAGMENT_SHADER)
    // from the prefix (may be null), the body and the suffix (may be null).
    // On a desktop context the precision qualifiers lowp, mediump and highp
    // are defined away first, since GLSL 1.10 has none. Throws
    // std::runtime_error "can't compile shader: <info log>" on failure.
    static unsigned createShader(unsigned type, const char* body, const char* prefix, const char* suffix);
    // Links a program, binding each element's attribute index to its name.
    // The shaders stay the caller's (one may serve several programs). On failure
    // "can't link gl program: <info log>" goes to the log and 0 is returned.
    // beforeLink, when given, sees the program just before it is linked.
    static unsigned createProgram(unsigned vs, unsigned fs, const VertexDeclaration* decl,
                                  const std::function<void(unsigned)>& beforeLink = {});

    // The info log (empty when GL has none); true when the compile or link succeeded.
    static bool getShaderBuildLog(unsigned shader, std::string& log);
    static bool getProgramBuildLog(unsigned program, std::string& log);

private:
    unsigned _program = 0;
};

}  // namespace engine
