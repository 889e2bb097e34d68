#pragma once
// The GL driver that runs: an OpenGL ES 2.0 style context, or an OpenGL 2.x
// compatibility context offering the same calls. Vertices are read from
// client memory; no vertex buffer object is used.
#include <cstdint>

#include "engine/render/video_driver_gl.h"

namespace engine {

class VideoDriverGLES20 : public VideoDriverGL {
public:
    VideoDriverGLES20();
    // Unbinds the program; the render target is dropped.
    ~VideoDriverGLES20() override;

    void reset() override {}
    // Applies the default settings again after a context loss.
    void restore() override { setDefaultSettings(); }
    bool isReady() const override { return true; }
    spNativeTexture createTexture() override;

    void clear(const Color& color) override;
    void begin(const Rect& viewport, const Color* clearColor) override;
    void draw(PrimitiveType primitive, const VertexDeclaration* decl, const void* vertices,
              unsigned numVertices) override;
    void drawIndexed(PrimitiveType primitive, const VertexDeclaration* decl, const void* vertices, unsigned numVertices,
                     const uint16_t* indices, unsigned numIndices) override;

    ShaderProgram* getShaderProgram() const override { return _program; }

    void setDefaultSettings() override;
    void setViewport(const Rect& viewport) override;
    void setShaderProgram(ShaderProgram* program) override;
    void setTexture(int sampler, spNativeTexture texture) override;

    void setUniformVec4(const char* name, const float* values, int count) override;
    void setUniformVec3(const char* name, const float* values, int count) override;
    void setUniformVec2(const char* name, const float* values, int count) override;
    void setUniformMatrix(const char* name, const float* matrix16) override;
    void setUniformFloat(const char* name, float value) override;
    void setUniformInt(const char* name, int value) override;

private:
    // The location of a uniform of the current program, -1 when there is none.
    int uniformLocation(const char* name) const;
    // Points the declaration's attributes at the vertices and enables them;
    // returns the bit mask of the attribute indices used.
    uint32_t enableAttributes(const VertexDeclaration* decl, const void* vertices);
    void disableAttributes(uint32_t used);

    unsigned _programID = 0;
    ShaderProgram* _program = nullptr;
};

}  // namespace engine
