#pragma once
// For the bare GL programs beside the benchmarks (startup_floor,
// particles_floor): one shader program linked from two sources, its
// attributes bound to the locations 0, 1, ... in the order given, made
// current. 0 when it does not link.
#include <GLES2/gl2.h>

#include <initializer_list>

namespace bench_support {

inline GLuint compileBareShader(GLenum type, const char* source) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

inline GLuint useBareProgram(const char* vertexSource, const char* fragmentSource,
                             std::initializer_list<const char*> attributes) {
    const GLuint program = glCreateProgram();
    glAttachShader(program, compileBareShader(GL_VERTEX_SHADER, vertexSource));
    glAttachShader(program, compileBareShader(GL_FRAGMENT_SHADER, fragmentSource));
    GLuint location = 0;
    for (const char* name : attributes)
        glBindAttribLocation(program, location++, name);
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked)
        return 0;
    glUseProgram(program);
    return program;
}

}  // namespace bench_support
