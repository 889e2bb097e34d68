#pragma once
// How an actor and its subtree reach the screen. Every actor is handed to a
// material together with its render state: the actor's own material when it
// has one, else the material inherited through the state. One material is
// current at a time (it is the shared batch's owner, engine/render/batch_owner.h);
// switching ends the old one's batch and begins the new one.
//
// The base material draws plain actors (their own content through
// Actor::doRender, then their children) and leaves the four special kinds of
// actor (clipping, masked, text, colour rectangle) undrawn; the standard
// material (STDMaterial) overrides those and owns the batching renderer.
#include <cstdint>

#include "engine/core/geometry.h"
#include "engine/render/batch_owner.h"

namespace engine {

class Actor;
class ClipRectActor;
class ColorRectSprite;
class MaskedSprite;
class Material;
class STDRenderer;
class TextField;

// Built by the scene graph for every actor it draws and passed by reference
// to every material operation.
struct ActorRenderState {
    // From the actor's local space to the target's pixels.
    AffineTransform transform;
    // Combined opacity, 255 opaque.
    uint8_t alpha = 255;
    // The visible rectangle in target pixels; the stage's state always has one.
    const RectF* clip = nullptr;
    // The material handed down to children.
    Material* material = nullptr;
};

// The scene graph's name of the same record.
using RenderState = ActorRenderState;

class Material : public BatchOwner {
public:
    Material() = default;
    // Stops being current without finishing: the object is going, and its
    // renderer may already be gone.
    ~Material() override;

    // Begins this material's drawing; `previous` was current before it.
    virtual void apply(Material* previous) {}
    // Ends this material's drawing (draws what is batched).
    virtual void finish() {}

    // Draws an actor and its children: the actor's custom shader piece
    // becomes the standard renderer's, the actor prepares its child state
    // (and draws its own content), and each child is rendered with it.
    virtual void render(Actor* actor, const ActorRenderState& parentState);

    // The special kinds; the base material draws nothing of them (a clipping
    // actor not even its subtree).
    virtual void renderClipRect(ClipRectActor* actor, const ActorRenderState& parentState) {}
    virtual void renderMasked(MaskedSprite* actor, const ActorRenderState& parentState) {}
    virtual void renderText(TextField* actor, const ActorRenderState& parentState) {}
    virtual void renderColorRect(ColorRectSprite* actor, const ActorRenderState& parentState) {}

    // The projection the stage draws the tree with (4 x 4 floats, row-major);
    // the standard material hands it to its renderer, other materials have no
    // use for it.
    virtual void setViewProjection(const float matrix[16]) {}
    // The batching renderer this material draws through, or null when it
    // draws none of its own (the base material).
    virtual STDRenderer* getRenderer() const { return nullptr; }

    // Makes `material` current: nothing when it already is; otherwise the
    // current one finishes, then `material` (when not null) applies with the
    // previous one. setCurrent(nullptr) therefore only finishes.
    static void setCurrent(Material* material) { BatchOwner::makeCurrent(material); }
    // Null also while the batch's owner is not a material.
    static Material* getCurrent();

    // The process-wide standard material: the engine core creates it after
    // the renderer and publishes it here (and clears it before deleting it).
    // Stages draw through it; null while the engine is not running.
    static Material* getStandard();
    static void setStandard(Material* material);

    // The renderer that custom shader pieces go to: the standard material's,
    // else the process-wide renderer; null before the renderer exists.
    static STDRenderer* getStandardRenderer();

private:
    void beginBatch(BatchOwner* previous) final;
    void finishBatch() final { finish(); }
};

}  // namespace engine
