#pragma once
// Drawing actor trees for real through a standard material: a GL context,
// an offscreen target, a renderer and a material over it made the
// process-wide standard one, and small textures and frames made from pixels
// directly (no resource files).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/color.h"
#include "engine/render/std_renderer.h"
#include "engine/res/animation_frame.h"
#include "engine/scene/actor.h"
#include "engine/scene/draw/std_material.h"
#include "tests/support/gl/gl_test_context.h"

namespace engine::test {

class MaterialScene {
public:
    MaterialScene(GlKind kind, int width, int height);
    ~MaterialScene();
    MaterialScene(const MaterialScene&) = delete;
    MaterialScene& operator=(const MaterialScene&) = delete;

    bool ok() const { return _gl && _gl->ok(); }
    std::string error() const { return _gl ? _gl->error() : std::string("no context"); }

    // Clears the target, then renders the tree as the stage does: no
    // material current, the root state with the whole target as its clip,
    // and the current material finished at the end.
    void draw(Actor& root, const Color& background = Color(0, 0, 0, 0));
    // The same state without clearing first.
    void drawOver(Actor& root);
    Color pixel(int x, int y) const { return _target->pixel(x, y); }

    // A texture of w x h pixels given row by row from the top, in
    // R8G8B8A8 or R5G6B5.
    spNativeTexture texture(int w, int h, const std::vector<Color>& pixels,
                            TextureFormat format = TextureFormat::R8G8B8A8);
    spNativeTexture solid(int w, int h, const Color& color);
    // A frame showing the whole texture at its pixel size.
    static AnimationFrame frameOf(const spNativeTexture& texture, int w, int h, bool premultiplied = true);

    VideoDriverGLES20& driver() { return _gl->driver(); }
    STDRenderer& renderer() { return *_renderer; }
    STDMaterial& material() { return *_material; }
    int width() const { return _width; }
    int height() const { return _height; }

private:
    std::unique_ptr<GlDrawing> _gl;
    std::unique_ptr<OffscreenTarget> _target;
    std::unique_ptr<STDRenderer> _renderer;
    std::unique_ptr<STDMaterial> _material;
    Material* _previousStandard = nullptr;
    int _width;
    int _height;
};

// The standard resource types, the bitmap fonts and the system resources
// (fonts, "btn") for a test that draws text or default sprites; made after
// the GL scene and dropped before it.
class SystemResourcesSession {
public:
    SystemResourcesSession();
    ~SystemResourcesSession();
    SystemResourcesSession(const SystemResourcesSession&) = delete;
    SystemResourcesSession& operator=(const SystemResourcesSession&) = delete;
};

// Channels within one step of each other (the GPU's rounding).
::testing::AssertionResult colourNear(const Color& drawn, const Color& expected, int tolerance = 1);

}  // namespace engine::test
