/*
 * Builds a stack of GL drawing objects, target, renderer and material, each resting on the one
 * before, and renders actor trees through it into the target. Tests make textures and frames from
 * plain colours, draw, then compare the pixels read back with colourNear. Without a GL context the
 * stack stops at its first step, so ok() has to be checked before anything is drawn or created.
 * SystemResourcesSession separately registers resource types and loads the system resources for as
 * long as it lives.
 */
#include "tests/support/gl/std_material_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/render/image_data.h"
#include "engine/res/load_context.h"
#include "engine/res/res_font_bm.h"
#include "engine/res/resources.h"
#include "engine/res/system_resources.h"

namespace engine::test {

MaterialScene::MaterialScene(GlKind kind, int width, int height) : _width(width), _height(height) {
    _gl = std::make_unique<GlDrawing>(kind);
    if (!_gl->ok())
        return;
    _target = std::make_unique<OffscreenTarget>(_gl->driver(), width, height);
    _renderer = std::make_unique<STDRenderer>(&_gl->driver());
    _material = std::make_unique<STDMaterial>(_renderer.get());
    // Saved before the replacement, so that the destructor can put it back.
    _previousStandard = Material::getStandard();
    Material::setStandard(_material.get());
}

MaterialScene::~MaterialScene() {
    // A null material means the constructor stopped early and replaced nothing global.
    if (!_material)
        return;
    // Both global pointers let go of the material before it is destroyed. The rest follows in
    // reverse order of making; _gl is destroyed after this body, because the target's destructor
    // still uses its driver.
    Material::setCurrent(nullptr);
    Material::setStandard(_previousStandard);
    _material.reset();
    _renderer.reset();
    _target.reset();
}

void MaterialScene::draw(Actor& root, const Color& background) {
    _target->clear(background);
    drawOver(root);
}

void MaterialScene::drawOver(Actor& root) {
    Material::setCurrent(nullptr);
    _target->prepare(*_renderer);
    // The state holds only the address of clip, so clip has to live until render returns.
    const RectF clip(0, 0, float(_width), float(_height));
    RenderState state;
    state.clip = &clip;
    state.material = _material.get();
    root.render(state);
    Material::setCurrent(nullptr);
}

// Packs the colours into tightly laid out rows, w * bpp bytes each. The image gets only a size and
// a pointer, so pixels must hold at least w * h colours.
spNativeTexture MaterialScene::texture(int w, int h, const std::vector<Color>& pixels, TextureFormat format) {
    std::vector<uint8_t> bytes;
    const bool rgb565 = format == TextureFormat::R5G6B5;
    const int bpp = rgb565 ? 2 : 4;
    for (const Color& c : pixels) {
        if (rgb565) {
            // Keeps the top 5, 6 and 5 bits of the channels and drops alpha. (255, 128, 0) gives
            // 31 << 11 | 32 << 5 | 0 = 0xFC00, stored low byte first as 0x00, 0xFC.
            const unsigned word = (unsigned(c.r() >> 3) << 11) | (unsigned(c.g() >> 2) << 5) | unsigned(c.b() >> 3);
            bytes.insert(bytes.end(), {uint8_t(word), uint8_t(word >> 8)});
        } else {
            bytes.insert(bytes.end(), {c.r(), c.g(), c.b(), c.a()});
        }
    }
    spNativeTexture t = _gl->driver().createTexture();
    t->init(ImageData(w, h, w * bpp, format, bytes.data()));
    // Texel for texel: the tests read exact pixels.
    t->setLinearFilter(false);
    return t;
}

spNativeTexture MaterialScene::solid(int w, int h, const Color& color) {
    return texture(w, h, std::vector<Color>(size_t(w) * size_t(h), color));
}

AnimationFrame MaterialScene::frameOf(const spNativeTexture& texture, int w, int h, bool premultiplied) {
    AnimationFrame frame;
    // The first rectangle covers the whole texture in 0 to 1 coordinates; the second is in pixels.
    frame.init(nullptr, Diffuse(texture, nullptr, premultiplied), RectF(0, 0, 1, 1), RectF(0, 0, float(w), float(h)),
               Vector2(float(w), float(h)));
    return frame;
}

::testing::AssertionResult colourNear(const Color& drawn, const Color& expected, int tolerance) {
    // Channels are promoted to int before the subtraction, so a negative difference does not wrap.
    // With a tolerance of 1, 127 matches 128 but 126 does not.
    const bool near = std::abs(drawn.r() - expected.r()) <= tolerance &&
                      std::abs(drawn.g() - expected.g()) <= tolerance &&
                      std::abs(drawn.b() - expected.b()) <= tolerance &&
                      std::abs(drawn.a() - expected.a()) <= tolerance;
    if (near)
        return ::testing::AssertionSuccess();
    // The casts print numbers; a byte would be streamed as a character.
    return ::testing::AssertionFailure() << "drawn (" << int(drawn.r()) << ", " << int(drawn.g()) << ", "
                                         << int(drawn.b()) << ", " << int(drawn.a()) << "), expected ("
                                         << int(expected.r()) << ", " << int(expected.g()) << ", "
                                         << int(expected.b()) << ", " << int(expected.a()) << ")";
}

SystemResourcesSession::SystemResourcesSession() {
    LoadResourcesContext::initMainThread();
    Resources::registerStandardTypes();
    ResFontBM::registerTypes();
    system_resources::initialize();
}

// Takes down in reverse order, so the system resources go while their types are still registered.
SystemResourcesSession::~SystemResourcesSession() {
    system_resources::release();
    ResFontBM::unregisterTypes();
    Resources::unregisterStandardTypes();
}

}  // namespace engine::test
