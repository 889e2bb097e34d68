/*
 * Turns the engine's draw, texture and uniform calls into OpenGL ES 2.0 calls on the current
 * context. A draw points the attributes at the caller's vertices, issues the GL call, counts it
 * and disables the attributes it enabled. Uniforms are looked up by name in the program set last,
 * so setShaderProgram has to come before them.
 */
#include "engine/render/video_driver_gles20.h"

#include "engine/render/gl_api.h"
#include "engine/render/shader_program.h"

namespace engine {

namespace {

// A primitive type without a case of its own is drawn as points.
GLenum primitiveToGL(IVideoDriver::PrimitiveType primitive) {
    switch (primitive) {
        case IVideoDriver::PrimitiveType::Lines:
            return GL_LINES;
        case IVideoDriver::PrimitiveType::LineLoop:
            return GL_LINE_LOOP;
        case IVideoDriver::PrimitiveType::LineStrip:
            return GL_LINE_STRIP;
        case IVideoDriver::PrimitiveType::Triangles:
            return GL_TRIANGLES;
        case IVideoDriver::PrimitiveType::TriangleStrip:
            return GL_TRIANGLE_STRIP;
        case IVideoDriver::PrimitiveType::TriangleFan:
            return GL_TRIANGLE_FAN;
        default:
            return GL_POINTS;
    }
}

}  // namespace

VideoDriverGLES20::VideoDriverGLES20() = default;

// Makes a GL call, so the context must still be current here.
VideoDriverGLES20::~VideoDriverGLES20() {
    glUseProgram(0);
    _rt = nullptr;
}

spNativeTexture VideoDriverGLES20::createTexture() { return spNativeTexture(new NativeTextureGLES); }

void VideoDriverGLES20::clear(const Color& color) {
    // Channels of 0 to 255 become the 0 to 1 that GL expects: 51 gives 0.2. The float divisor
    // keeps the division from being a whole-number one.
    glClearColor(color.r() / 255.0f, color.g() / 255.0f, color.b() / 255.0f, color.a() / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void VideoDriverGLES20::begin(const Rect& viewport, const Color* clearColor) {
    glViewport(viewport.x, viewport.y, viewport.w, viewport.h);
    // glClear obeys the scissor box but not the viewport. With the test left on, only the old box
    // would be cleared; with it off, the whole framebuffer is, even outside the viewport.
    glDisable(GL_SCISSOR_TEST);
    if (clearColor) {
        clear(*clearColor);
    } else {
        glClear(GL_DEPTH_BUFFER_BIT);
    }
}

// GL keeps the pointers and reads the vertices only at the draw call, so they must stay valid
// until then. Attributes 0, 1 and 3 give the mask 1 + 2 + 8 = 11, which the caller hands to
// disableAttributes.
uint32_t VideoDriverGLES20::enableAttributes(const VertexDeclaration* decl, const void* vertices) {
    // Client-memory pointers mean offsets while a vertex buffer is bound, which
    // other drawing code (a user interface back end, say) may have left bound.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    uint32_t used = 0;
    const auto* base = static_cast<const uint8_t*>(vertices);
    for (int i = 0; i < decl->numElements; ++i) {
        const VertexElement& element = decl->elements[i];
        // The stride is the size of the whole vertex and offsets count bytes: in a 24-byte vertex,
        // an element at offset 12 is read at bytes 12, 36, 60 and so on.
        glVertexAttribPointer(GLuint(element.index), element.size, GLenum(element.type),
                              element.normalized ? GL_TRUE : GL_FALSE, decl->size, base + element.offset);
        // Shifting a 32-bit value by a negative count or by 32 or more is undefined, hence the
        // range check.
        if (element.index >= 0 && element.index < 32)
            used |= 1u << element.index;
    }
    for (int index = 0; index < 32; ++index)
        if (used & (1u << index))
            glEnableVertexAttribArray(GLuint(index));
    return used;
}

// Expects the mask enableAttributes returned; a mask of 0 changes nothing.
void VideoDriverGLES20::disableAttributes(uint32_t used) {
    for (int index = 31; index >= 0; --index)
        if (used & (1u << index))
            glDisableVertexAttribArray(GLuint(index));
}

void VideoDriverGLES20::draw(PrimitiveType primitive, const VertexDeclaration* decl, const void* vertices,
                             unsigned numVertices) {
    // An empty draw returns before touching GL state and is not counted.
    if (!decl || !vertices || numVertices == 0)
        return;
    const uint32_t used = enableAttributes(decl, vertices);
    glDrawArrays(primitiveToGL(primitive), 0, GLsizei(numVertices));
    countDraw(primitive);
    disableAttributes(used);
}

void VideoDriverGLES20::drawIndexed(PrimitiveType primitive, const VertexDeclaration* decl, const void* vertices,
                                    unsigned numVertices, const uint16_t* indices, unsigned numIndices) {
    if (!decl || numIndices == 0)
        return;
    // GL itself is asked, since other code may have bound an index buffer; when one is bound it
    // wins over the indices argument.
    GLint elementBuffer = 0;
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
    // Without a bound index buffer the indices come from client memory; with
    // neither, GL would read indices from address 0.
    const void* indexSource = elementBuffer ? nullptr : indices;
    if (!elementBuffer && !indices)
        return;
    // Only a declaration with elements needs vertices; one without any draws with no attribute
    // enabled and a mask of 0.
    if (!vertices && decl->numElements > 0)
        return;
    const uint32_t used = decl->numElements > 0 ? enableAttributes(decl, vertices) : 0;
    // With an index buffer bound, the null source means byte offset 0 in it. Indices are 16-bit,
    // so they reach vertices 0 to 65535.
    glDrawElements(primitiveToGL(primitive), GLsizei(numIndices), GL_UNSIGNED_SHORT, indexSource);
    countDraw(primitive);
    disableAttributes(used);
    (void)numVertices;
}

void VideoDriverGLES20::setDefaultSettings() {
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_FALSE);
    glCullFace(GL_FRONT_AND_BACK);
}

void VideoDriverGLES20::setViewport(const Rect& viewport) {
    glViewport(viewport.x, viewport.y, viewport.w, viewport.h);
}

// The program is not owned. Its ID is kept for the uniform lookups; null stores 0, after which
// uniformLocation answers -1 and the setters do nothing.
void VideoDriverGLES20::setShaderProgram(ShaderProgram* program) {
    _program = program;
    _programID = program ? program->getID() : 0;
    glUseProgram(_programID);
}

// Samplers count from 0, and the chosen unit stays active afterwards. A null texture unbinds
// whatever the unit held.
void VideoDriverGLES20::setTexture(int sampler, spNativeTexture texture) {
    glActiveTexture(GLenum(GL_TEXTURE0 + sampler));
    glBindTexture(GL_TEXTURE_2D, texture ? GLuint(texture->getHandle()) : 0);
}

// GL also answers -1 for a name that is not an active uniform, so the setters skip such names
// silently.
int VideoDriverGLES20::uniformLocation(const char* name) const {
    if (!_programID || !name)
        return -1;
    return glGetUniformLocation(_programID, name);
}

// The count is in vectors, not floats: a count of 2 reads 8 values here, 6 in setUniformVec3 and 4
// in setUniformVec2.
void VideoDriverGLES20::setUniformVec4(const char* name, const float* values, int count) {
    const int location = uniformLocation(name);
    if (location != -1)
        glUniform4fv(location, count, values);
}

void VideoDriverGLES20::setUniformVec3(const char* name, const float* values, int count) {
    const int location = uniformLocation(name);
    if (location != -1)
        glUniform3fv(location, count, values);
}

void VideoDriverGLES20::setUniformVec2(const char* name, const float* values, int count) {
    const int location = uniformLocation(name);
    if (location != -1)
        glUniform2fv(location, count, values);
}

// Reads sixteen floats in column-major order, as GL is told not to transpose them.
void VideoDriverGLES20::setUniformMatrix(const char* name, const float* matrix16) {
    const int location = uniformLocation(name);
    if (location != -1)
        glUniformMatrix4fv(location, 1, GL_FALSE, matrix16);
}

void VideoDriverGLES20::setUniformFloat(const char* name, float value) {
    const int location = uniformLocation(name);
    if (location != -1)
        glUniform1f(location, value);
}

void VideoDriverGLES20::setUniformInt(const char* name, int value) {
    const int location = uniformLocation(name);
    if (location != -1)
        glUniform1i(location, value);
}

}  // namespace engine
