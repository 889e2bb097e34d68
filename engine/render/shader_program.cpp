/*
 * Compiles shader sources, links programs and holds a linked program for its lifetime. Two shader
 * objects from createShader go into createProgram, which attaches them, assigns attribute indices
 * and links; the wrapper keeps the resulting name and deletes it in its destructor. Both steps
 * read their outcome through one log helper. They report failure differently: compiling throws,
 * while linking logs and returns 0, so a wrapper may hold no program.
 */
#include "engine/render/shader_program.h"

#include <stdexcept>

#include "engine/core/log.h"
#include "engine/render/gl_api.h"
#include "engine/render/gl_context_info.h"

namespace engine {

namespace {

// The info log and the build status of a shader or a program: GL asks the
// same questions of both, through a parameter query and a log query of each
// kind's own.
template <class GetParameter, class GetInfoLog>
bool readBuildLog(GLuint object, GLenum statusName, GetParameter getParameter, GetInfoLog getInfoLog,
                  std::string& log) {
    GLint length = 0;
    getParameter(object, GL_INFO_LOG_LENGTH, &length);
    log.clear();
    if (length > 0) {
        // GL's length counts the closing null while written does not, so a log of 11 characters is
        // read into 12 bytes and then cut back to 11.
        log.resize(size_t(length));
        GLsizei written = 0;
        getInfoLog(object, length, &written, log.data());
        log.resize(size_t(written > 0 ? written : 0));
    }
    // Starting from 0 makes a query that GL rejects, and so leaves unwritten, count as a failed
    // build.
    GLint status = 0;
    getParameter(object, statusName, &status);
    return status == GL_TRUE;
}

}  // namespace

ShaderProgramGL::ShaderProgramGL(unsigned program) : _program(program) {}

ShaderProgramGL::ShaderProgramGL(unsigned vs, unsigned fs, const VertexDeclaration* decl)
    : _program(createProgram(vs, fs, decl)) {}

ShaderProgramGL::~ShaderProgramGL() {
    if (_program)
        glDeleteProgram(_program);
}

int ShaderProgramGL::getUniformLocation(const char* name) const {
    return _program ? glGetUniformLocation(_program, name) : -1;
}

bool ShaderProgramGL::getShaderBuildLog(unsigned shader, std::string& log) {
    return readBuildLog(shader, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog, log);
}

bool ShaderProgramGL::getProgramBuildLog(unsigned program, std::string& log) {
    return readBuildLog(program, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog, log);
}

unsigned ShaderProgramGL::createShader(unsigned type, const char* body, const char* prefix, const char* suffix) {
    const GLuint shader = glCreateShader(type);
    if (!shader)
        throw std::runtime_error("can't compile shader: no shader object (is a GL context current?)");

    const char* sources[4];
    int count = 0;
    if (!gl::isOpenGLESContext())
        sources[count++] = "#define lowp\n#define mediump\n#define highp\n";
    if (prefix)
        sources[count++] = prefix;
    sources[count++] = body ? body : "";
    if (suffix)
        sources[count++] = suffix;
    // With null lengths GL reads each string up to its null. It copies the text, so the local
    // array may go afterwards.
    glShaderSource(shader, count, sources, nullptr);
    glCompileShader(shader);

    std::string log;
    if (getShaderBuildLog(shader, log))
        return shader;
    // The log is already copied out; deleting before the throw keeps the failed object from
    // leaking.
    glDeleteShader(shader);
    throw std::runtime_error("can't compile shader: " + log);
}

unsigned ShaderProgramGL::createProgram(unsigned vs, unsigned fs, const VertexDeclaration* decl,
                                       const std::function<void(unsigned)>& beforeLink) {
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // Attribute indices take effect only at the next link, so they are bound before glLinkProgram.
    // Elements with an empty name are skipped.
    if (decl) {
        for (int i = 0; i < decl->numElements; ++i) {
            const VertexElement& element = decl->elements[i];
            if (element.name[0])
                glBindAttribLocation(program, GLuint(element.index), element.name);
        }
    }
    if (beforeLink)
        beforeLink(program);
    glLinkProgram(program);

    std::string log;
    if (getProgramBuildLog(program, log))
        return program;
    log::errorFormatted("can't link gl program: %s", log.c_str());
    glDeleteProgram(program);
    return 0;
}

}  // namespace engine
