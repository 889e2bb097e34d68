// The current-material switch and the base drawing of an actor tree.
#include "engine/scene/draw/material.h"

#include "engine/render/std_renderer.h"
#include "engine/scene/actor.h"

namespace engine {

namespace {
// Main (GL) thread only, like all drawing.
Material* gStandard = nullptr;
}  // namespace

Material::~Material() {
    // A deleted standard material must not be drawn through afterwards.
    if (gStandard == this)
        gStandard = nullptr;
}

void Material::beginBatch(BatchOwner* previous) { apply(dynamic_cast<Material*>(previous)); }

Material* Material::getCurrent() { return dynamic_cast<Material*>(BatchOwner::current()); }
Material* Material::getStandard() { return gStandard; }
void Material::setStandard(Material* material) { gStandard = material; }

STDRenderer* Material::getStandardRenderer() {
    if (gStandard) {
        if (STDRenderer* renderer = gStandard->getRenderer())
            return renderer;
    }
    return STDRenderer::instance();
}

void Material::render(Actor* actor, const ActorRenderState& parentState) {
    if (!actor)
        return;
    // The piece applies to the actor's own drawing only: every actor sets
    // its own (or none) before it draws.
    if (STDRenderer* renderer = getStandardRenderer())
        renderer->setShaderBasePre(actor->getShaderBasePre());

    ActorRenderState state;
    if (!actor->prepareRenderState(state, parentState))
        return;
    spActor child(actor->getFirstChild());
    while (child) {
        spActor next(child->getNextSibling());
        if (child->getParent() == actor)
            child->render(state);
        child = std::move(next);
    }
}

}  // namespace engine
