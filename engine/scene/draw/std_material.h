#pragma once
// The standard material: draws every actor through one batching renderer and
// knows the four special kinds of actor: clipping rectangles (a scissor
// around the subtree), masked sprites (a masked renderer for the subtree),
// text fields and solid colour rectangles. The engine core makes one over the
// process-wide renderer; tools make short-lived ones over renderers of their
// own. Main thread only.
#include "engine/render/native_texture.h"
#include "engine/render/texture_format.h"
#include "engine/scene/draw/material.h"

namespace engine {

class STDRenderer;

class STDMaterial : public Material {
public:
    // The renderer is not owned. Null takes the process-wide renderer as it
    // is when the material is first applied.
    explicit STDMaterial(STDRenderer* renderer = nullptr);
    ~STDMaterial() override;

    // Begins the renderer afresh (no predecessor) with the process-wide uber
    // shader selected.
    void apply(Material* previous) override;
    // Ends the renderer: what is batched is drawn.
    void finish() override;

    // The subtree inside the actor's rectangle, by the driver's scissor; the
    // scissor is left as it was found.
    void renderClipRect(ClipRectActor* actor, const ActorRenderState& parentState) override;
    // The sprite and its subtree multiplied by its mask sprite's coverage;
    // unmasked without a usable mask.
    void renderMasked(MaskedSprite* actor, const ActorRenderState& parentState) override;
    // A text field's laid-out glyphs (defined with the text field's code,
    // in std_material_text.cpp).
    void renderText(TextField* actor, const ActorRenderState& parentState) override;
    // One quad of the actor's colour over its local bounds.
    void renderColorRect(ColorRectSprite* actor, const ActorRenderState& parentState) override;

    void setViewProjection(const float matrix[16]) override;
    STDRenderer* getRenderer() const override;
    void setRenderer(STDRenderer* renderer) { _renderer = renderer; }

private:
    // Makes this material the current one (finishing the previous one's
    // batch) and returns the renderer to draw with, if any.
    STDRenderer* makeCurrent();

    STDRenderer* _renderer = nullptr;
    // The last mask texture refused for lacking alpha, held so that the
    // refusal is logged once per texture, not once per frame.
    spNativeTexture _refusedMask;
};

// Whether a format stores alpha; a mask read through alpha needs it.
bool textureFormatHasAlpha(TextureFormat format);

}  // namespace engine
