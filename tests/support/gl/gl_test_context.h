#pragma once
// A real GL context for tests, without a display: SDL's offscreen video
// driver with Mesa's EGL (llvmpipe). The test command sets
// SDL_VIDEODRIVER=offscreen; the helpers set it too when it is missing.
//
// Each kind of context is made on first use and kept until the process ends:
// tearing it down would unload the GL driver before the leak checker runs
// and leave its one-time allocations looking like leaks. A test that ends
// SDL's video (an engine's release does) takes the contexts with it; the
// next use makes that kind again, so drawing tests do not depend on the
// order they run in.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/color.h"
#include "engine/render/video_driver_gles20.h"

namespace engine {
class STDRenderer;
}

namespace engine::test {

enum class GlKind {
    desktop,  // OpenGL 2.0 requested: a compatibility context, GLSL 1.10
    es,       // OpenGL ES 2.0 requested: GLSL ES 1.00
};

const char* glKindName(GlKind kind);

// Keeps Mesa's GL driver loaded until the process ends, whatever SDL
// unloads: its one-time allocations stay reachable for the leak checker.
void pinGlDriver();

// Makes the context of that kind current; false, with the reason in `error`,
// when none can be made.
bool useGlContext(GlKind kind, std::string* error = nullptr);

// RGBA bytes of a rectangle of the bound framebuffer, GL's lower-left origin,
// bottom row first.
std::vector<uint8_t> readPixels(int x, int y, int width, int height);

// RGBA bytes of a texture of any format GL can sample, drawn texel for texel
// into a render target; row 0 is the texture's first row. Sets the
// texture's filtering to nearest. The bound framebuffer, viewport and
// program are put back.
std::vector<uint8_t> readTexture(unsigned texture, int width, int height);

// The engine's drawing objects on a context: a GLES 2.0 driver made the
// process-wide driver with its default settings, and the renderer's shared
// data (index buffers, uber shader source, white texture) initialised.
// Released again, shader variants included, when the object goes.
class GlDrawing {
public:
    explicit GlDrawing(GlKind kind);
    ~GlDrawing();
    GlDrawing(const GlDrawing&) = delete;
    GlDrawing& operator=(const GlDrawing&) = delete;

    bool ok() const { return _driver != nullptr; }
    const std::string& error() const { return _error; }
    VideoDriverGLES20& driver() { return *_driver; }

private:
    VideoDriverGLES20* _driver = nullptr;
    std::string _error;
};

// An RGBA render target made the driver's target, with the viewport on it.
// Renderers prepared for it draw in its pixels: (0, 0) is GL row 0 and
// column 0, so pixel() reads what was drawn at a position. The previous
// target comes back when the object goes.
class OffscreenTarget {
public:
    OffscreenTarget(IVideoDriver& driver, int width, int height);
    ~OffscreenTarget();
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

    void clear(const Color& color);
    // Begins the renderer afresh with a view-projection of the target.
    void prepare(STDRenderer& renderer) const;
    Color pixel(int x, int y) const;
    const spNativeTexture& texture() const { return _texture; }

private:
    IVideoDriver& _driver;
    spNativeTexture _texture;
    spNativeTexture _previous;
    int _width;
    int _height;
};

}  // namespace engine::test
