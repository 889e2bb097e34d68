/*
 * Runs one self-contained drawing pass for an actor, creating the renderer and its material on
 * demand and replacing them together.
 */
#include "engine/debug/overlay_renderer.h"

#include "engine/core/core_state.h"
#include "engine/render/std_renderer.h"
#include "engine/render/video_driver.h"
#include "engine/scene/actor.h"
#include "engine/scene/draw/std_material.h"

namespace engine {

OverlayRenderer::OverlayRenderer() = default;

OverlayRenderer::~OverlayRenderer() {
    // The material was built on the renderer's pointer, so it goes first, here and when the driver
    // changes.
    _material.reset();
    _renderer.reset();
}

void OverlayRenderer::draw(Actor& actor, const RenderState& parentState) {
    IVideoDriver* driver = IVideoDriver::instance();
    if (!driver)
        return;
    if (!_renderer || _renderer->getDriver() != driver) {
        _material.reset();
        _renderer = std::make_unique<STDRenderer>(driver);
        _material = std::make_unique<STDMaterial>(_renderer.get());
    }
    // Comes before the viewport and projection change, so the frame's pending batch is still drawn
    // with its own.
    Material::setCurrent(_material.get());
    const VectorT2<int> drawable = core::getDrawableSize();
    driver->setViewport(Rect(0, 0, drawable.x, drawable.y));
    _renderer->setOrthoViewProjection(drawable.x, drawable.y, false);
    _renderer->resetSettings();
    RenderState state = parentState;
    state.material = _material.get();
    // The qualified call bypasses virtual dispatch; a plain render() would enter the actor's
    // override, which calls draw() again, without end.
    actor.Actor::render(state);
    _renderer->flush();
    Material::setCurrent(nullptr);
    // A texture released meanwhile goes with its last holder.
    _renderer->clearTextures();
}

}  // namespace engine
