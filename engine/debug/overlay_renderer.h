#pragma once
// Drawing an actor over the frame through a renderer of its own: the frame's
// material finishes (its batch is drawn), and the actor and its children are
// drawn over the whole drawable in window pixels. The tools that lie on top
// of everything (the statistics overlay, the soft pointer) keep one each;
// the renderer is made on the first draw and again when the driver changed.
#include <memory>

#include "engine/scene/draw/material.h"

namespace engine {

class Actor;
class IVideoDriver;
class STDMaterial;
class STDRenderer;

class OverlayRenderer {
public:
    OverlayRenderer();
    ~OverlayRenderer();
    OverlayRenderer(const OverlayRenderer&) = delete;
    OverlayRenderer& operator=(const OverlayRenderer&) = delete;

    // Draws `actor` as Actor::render does (the caller's own render
    // override is not called again), then leaves no material current and
    // keeps no texture between frames. Nothing without a video driver.
    void draw(Actor& actor, const RenderState& parentState);

private:
    std::unique_ptr<STDRenderer> _renderer;
    std::unique_ptr<STDMaterial> _material;
};

}  // namespace engine
