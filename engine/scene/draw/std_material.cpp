#include "engine/scene/draw/std_material.h"

#include <algorithm>

#include "engine/core/core_state.h"
#include "engine/core/log.h"
#include "engine/render/masked_renderer.h"
#include "engine/render/std_renderer.h"
#include "engine/render/uber_shader_program.h"
#include "engine/render/video_driver.h"
#include "engine/scene/actor.h"
#include "engine/scene/actors/clip_rect_actor.h"
#include "engine/scene/actors/color_rect_sprite.h"
#include "engine/scene/actors/masked_sprite.h"

namespace engine {

namespace {

// What a clip rectangle becomes as a scissor: each value plus 0.01, then
// truncated, so that values a rounding error below a whole pixel keep it.
Rect scissorOf(const RectF& r) {
    return Rect(int(r.getX() + 0.01f), int(r.getY() + 0.01f), int(r.getWidth() + 0.01f),
                int(r.getHeight() + 0.01f));
}

// The window has GL's lower-left origin; render-target textures are drawn
// top-down and keep the rectangle as it is.
bool drawsToWindow(const IVideoDriver& driver) {
    const spNativeTexture target = driver.getRenderTarget();
    return !target || target->getHandle() == 0;
}

// Gives the driver back the scissor it had, also when drawing the subtree
// throws: the frame's later drawing must not stay clipped.
class ScissorKeeper {
public:
    explicit ScissorKeeper(IVideoDriver* driver) : _driver(driver) {
        if (_driver)
            _wasOn = _driver->getScissorRect(_kept);
    }
    ~ScissorKeeper() { restore(); }
    ScissorKeeper(const ScissorKeeper&) = delete;
    ScissorKeeper& operator=(const ScissorKeeper&) = delete;

    void restore() {
        if (!_driver)
            return;
        _driver->setScissorRect(_wasOn ? &_kept : nullptr);
        _driver = nullptr;
    }

private:
    IVideoDriver* _driver;
    Rect _kept;
    bool _wasOn = false;
};

}  // namespace

bool textureFormatHasAlpha(TextureFormat format) {
    switch (format) {
        case TextureFormat::L8:
        case TextureFormat::R8G8B8:
        case TextureFormat::R5G6B5:
        case TextureFormat::B5G6R5:
        case TextureFormat::PVRTC_2RGB:
        case TextureFormat::PVRTC_4RGB:
        case TextureFormat::ETC1:
            return false;
        default:
            return true;
    }
}

STDMaterial::STDMaterial(STDRenderer* renderer) : _renderer(renderer) {}

STDMaterial::~STDMaterial() = default;

STDRenderer* STDMaterial::getRenderer() const { return _renderer ? _renderer : STDRenderer::instance(); }

STDRenderer* STDMaterial::makeCurrent() {
    Material::setCurrent(this);
    return getRenderer();
}

void STDMaterial::apply(Material*) {
    STDRenderer* renderer = getRenderer();
    if (!renderer)
        return;
    renderer->begin(nullptr);
    renderer->setUberShaderProgram(&UberShaderProgram::instance());
}

void STDMaterial::finish() {
    if (STDRenderer* renderer = getRenderer())
        renderer->end();
}

void STDMaterial::setViewProjection(const float matrix[16]) {
    if (STDRenderer* renderer = getRenderer())
        renderer->setViewProjection(matrix);
}

void STDMaterial::renderClipRect(ClipRectActor* actor, const ActorRenderState& parentState) {
    if (!actor)
        return;
    STDRenderer* renderer = makeCurrent();
    if (!renderer)
        return;

    ActorRenderState state = parentState;
    if (!actor->getClipping()) {
        actor->Actor::render(state);
        return;
    }

    IVideoDriver* driver = renderer->getDriver();
    ScissorKeeper keeper(driver);
    renderer->flush();

    const AffineTransform world = AffineTransform::combine(parentState.transform, actor->getTransform());
    const RectF bounds = actor->getTransformedBounds(world);
    // The stage's state always carries a clip; without one the actor's own
    // rectangle is the whole visible area.
    RectF r = parentState.clip ? *parentState.clip : bounds;
    const float right = r.getRight();
    const float bottom = r.getBottom();
    r.pos.x = std::max(r.getX(), bounds.getX());
    r.pos.y = std::max(r.getY(), bounds.getY());
    r.size.x = std::min(right, bounds.getRight()) - r.getX();
    r.size.y = std::min(bottom, bounds.getBottom()) - r.getY();

    if (r.getWidth() > 0 && r.getHeight() > 0) {
        Rect scissor = scissorOf(r);
        if (driver && drawsToWindow(*driver))
            scissor.y = core::getDrawableSize().y - scissor.y - scissor.h;
        if (driver)
            driver->setScissorRect(&scissor);
        state.clip = &r;
        actor->Actor::render(state);
    }

    // A subtree drawn through another material left its batch there; it
    // must reach the screen while the scissor still holds.
    if (STDRenderer* current = makeCurrent())
        current->flush();
    keeper.restore();
}

void STDMaterial::renderMasked(MaskedSprite* actor, const ActorRenderState& parentState) {
    if (!actor)
        return;
    STDRenderer* renderer = makeCurrent();
    const spSprite& mask = actor->getMask();
    const AnimationFrame* maskFrame = mask ? &mask->getAnimFrame() : nullptr;
    if (!renderer || !maskFrame || !maskFrame->getBaseTexture()) {
        actor->Actor::render(parentState);
        return;
    }

    spNativeTexture texture = maskFrame->getBaseTexture();
    bool red = true;
    if (!actor->getUseRChannel()) {
        if (maskFrame->getAlphaTexture())
            texture = maskFrame->getAlphaTexture();
        else
            red = false;
    }
    // Read through alpha, a texture without alpha covers everything: the
    // mask would silently do nothing. Refused, drawn unmasked.
    if (!red && !textureFormatHasAlpha(texture->getFormat())) {
        if (_refusedMask != texture) {
            _refusedMask = texture;
            log::warning("masked sprite: the mask texture '%s' has no alpha channel; drawn unmasked",
                         texture->getName().c_str());
        }
        actor->Actor::render(parentState);
        return;
    }

    const AffineTransform placement = computeGlobalTransform(mask.get(), nullptr);
    const RectF destination = mask->getLocalBounds();
    const RectF source = maskFrame->getSrcRect();

    renderer->flush();
    MaskedRenderer masked(texture, source, destination, placement, red, renderer->getDriver());
    masked.setUberShaderProgram(renderer->getUberShaderProgram());
    masked.begin(renderer);

    // The previous renderer comes back however the subtree's drawing ends.
    STDRenderer* const kept = _renderer;
    _renderer = &masked;
    try {
        ActorRenderState state = parentState;
        actor->Actor::render(state);
        masked.end();
    } catch (...) {
        _renderer = kept;
        throw;
    }
    _renderer = kept;
}

void STDMaterial::renderColorRect(ColorRectSprite* actor, const ActorRenderState& state) {
    if (!actor)
        return;
    STDRenderer* renderer = makeCurrent();
    if (!renderer)
        return;
    renderer->setBlendMode(actor->getBlendMode());
    renderer->setTexture(STDRenderer::white, true);
    renderer->setTransform(state.transform);
    const Color color = actor->getColor().withAlpha(multiplyChannel(actor->getColor().a(), state.alpha));
    renderer->addQuad(color, RectF(0, 0, 1, 1), actor->getLocalBounds());
}

}  // namespace engine
