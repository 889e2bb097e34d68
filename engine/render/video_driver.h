#pragma once
// The video driver: the only layer of the engine that issues GL state and
// draw calls for the 2D drawing path. One process-wide driver exists between
// the engine core's start-up and release; other drivers (the null driver, the
// recording driver of the developer tools) stand in for it where nothing is
// to be drawn. Main thread only.
#include <cstdint>

#include "engine/core/color.h"
#include "engine/core/rect.h"
#include "engine/render/blend_mode.h"
#include "engine/render/native_texture.h"
#include "engine/render/vertex_declaration.h"

namespace engine {

class ShaderProgram;

class IVideoDriver {
public:
    // Primitive types; any other value draws points.
    enum class PrimitiveType : uint32_t {
        Points = 0,
        Lines = 1,
        LineLoop = 2,
        LineStrip = 3,
        Triangles = 4,
        TriangleStrip = 5,
        TriangleFan = 6,
    };

    // Blend factor types; values above OneMinusDstColor act as One.
    enum class BlendType : uint32_t {
        Zero = 0,
        One = 1,
        SrcColor = 2,
        OneMinusSrcColor = 3,
        SrcAlpha = 4,
        OneMinusSrcAlpha = 5,
        DstAlpha = 6,
        DstColor = 7,
        OneMinusDstAlpha = 8,
        OneMinusDstColor = 9,
    };

    // States of setState: blending (value non-zero on, zero off), and which
    // faces a culling would drop (0 front and back, 1 front, 2 back; other
    // values change nothing). Culling itself is never switched on.
    enum class State : uint32_t {
        Blend = 0,
        CullFace = 1,
    };

    // Frame statistics: the GL driver counts its draw calls by primitive
    // type (points to triangle fans; other values in the last slot); the
    // engine core zeroes the counters and the start at each update, stores
    // the start at begin-render and the duration at the swap (engine
    // milliseconds).
    struct Stats {
        int32_t elements[8] = {};
        int32_t start = 0;
        int32_t duration = 0;
    };

    // The process-wide driver; null before start-up and after release.
    static IVideoDriver* instance() { return _instance; }
    static void setInstance(IVideoDriver* driver) { _instance = driver; }
    static Stats _stats;
    // One more draw call of that primitive type in the frame's counters.
    static void countDraw(PrimitiveType primitive) {
        const unsigned slot = static_cast<unsigned>(primitive);
        ++_stats.elements[slot < 7 ? slot : 7];
    }

    virtual ~IVideoDriver() = default;

    virtual void reset() = 0;
    virtual void restore() = 0;
    virtual bool isReady() const = 0;
    // A new empty texture with one reference for the caller; null when the driver makes none.
    virtual spNativeTexture createTexture() = 0;

    virtual void clear(const Color& color) = 0;
    // Sets the viewport, switches scissoring off and clears depth, and the
    // colour as well when one is given.
    virtual void begin(const Rect& viewport, const Color* clearColor) = 0;
    // Draws vertices in their order.
    virtual void draw(PrimitiveType primitive, const VertexDeclaration* decl, const void* vertices,
                      unsigned numVertices) = 0;
    // Draws vertices through 16-bit indices: those of the bound element
    // array buffer, or `indices` in client memory when none is bound.
    virtual void drawIndexed(PrimitiveType primitive, const VertexDeclaration* decl, const void* vertices,
                             unsigned numVertices, const uint16_t* indices, unsigned numIndices) = 0;

    virtual void getViewport(Rect& viewport) const = 0;
    // Whether scissoring is on; the rectangle is written either way where the driver has one.
    virtual bool getScissorRect(Rect& rect) const = 0;
    // The current render target, with a reference for the caller.
    virtual spNativeTexture getRenderTarget() const = 0;
    virtual ShaderProgram* getShaderProgram() const = 0;
    virtual const VertexDeclaration* getVertexDeclaration(VertexFormat format) const = 0;

    // Null switches scissoring off.
    virtual void setScissorRect(const Rect* rect) = 0;
    virtual void setDefaultSettings() = 0;
    virtual void setViewport(const Rect& viewport) = 0;
    virtual void setRenderTarget(spNativeTexture target) = 0;
    virtual void setShaderProgram(ShaderProgram* program) = 0;
    virtual void setTexture(int sampler, spNativeTexture texture) = 0;
    virtual void setState(State state, unsigned value) = 0;
    virtual void setBlendFunc(BlendType source, BlendType destination) = 0;
    virtual void setBlendMode(blend_mode mode) = 0;

    // Uniforms of the current program, looked up by name at each call; a
    // name the program does not use is skipped.
    virtual void setUniformVec4(const char* name, const float* values, int count) = 0;
    virtual void setUniformVec3(const char* name, const float* values, int count) = 0;
    virtual void setUniformVec2(const char* name, const float* values, int count) = 0;
    // One 4 x 4 matrix, column by column, not transposed.
    virtual void setUniformMatrix(const char* name, const float* matrix16) = 0;
    virtual void setUniformFloat(const char* name, float value) = 0;
    virtual void setUniformInt(const char* name, int value) = 0;

private:
    static IVideoDriver* _instance;
};

// The GL function loader of the engine's start-up. Every GL entry point is
// linked directly, so there is nothing to load; returns 0.
int loadGLFunctions(void* (*getProcAddress)(const char* name));

}  // namespace engine
