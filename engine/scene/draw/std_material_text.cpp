// The standard material's drawing of text fields: the laid-out glyphs of the
// field's node tree as textured quads, through the material's renderer.
#include <cmath>

#include "engine/render/std_renderer.h"
#include "engine/res/res_font.h"
#include "engine/scene/draw/std_material.h"
#include "engine/scene/text/text_field.h"
#include "engine/scene/text/text_node.h"

namespace engine {

void STDMaterial::renderText(TextField* actor, const ActorRenderState& parentState) {
    text::Node* root = actor->getRootNode();
    if (!root)
        return;
    STDRenderer* renderer = makeCurrent();
    if (!renderer)
        return;

    // Premultiplied actor colour under the combined alpha; the style colour
    // multiplies it for the text outside coloured spans.
    const Color& actorColor = actor->getColor();
    const uint8_t alpha = multiplyChannel(actorColor.a(), parentState.alpha);
    const Color base(multiplyChannel(actorColor.r(), alpha), multiplyChannel(actorColor.g(), alpha),
                     multiplyChannel(actorColor.b(), alpha), alpha);
    text::DrawContext context;
    context.color = base;
    context.primary = base * actor->getStyle().color;
    context.renderer = renderer;

    renderer->setBlendMode(actor->getBlendMode());
    renderer->setTransform(parentState.transform);

    int fontSize = 0;
    ResFont* font = actor->getFont();
    const bool distanceField = font && font->isDistanceField(fontSize);
    if (!distanceField) {
        renderer->useSingleTexture(true);
        root->draw(context);
        return;
    }

    const AffineTransform& t = parentState.transform;
    float scale = std::sqrt(t.a * t.a + t.c * t.c);
    if (actor->getFontSize() != 0 && fontSize != 0)
        scale = float(actor->getFontSize()) * scale / float(fontSize);
    const float weight = actor->getWeight();
    renderer->beginSDFont(actor->getOutlineColor(), scale * 8.0f + 3.0f, weight, weight - actor->getOutline());
    root->draw(context);
    renderer->endSDFont();
}

}  // namespace engine
