#include "engine/scene/draw/post_process.h"

#include <algorithm>
#include <cmath>

#include "engine/core/core_state.h"
#include "engine/render/post_process_targets.h"
#include "engine/render/std_renderer.h"
#include "engine/render/video_driver.h"
#include "engine/scene/actor.h"

namespace engine {
namespace {

Rect intersect(const Rect& a, const Rect& b) {
    const int left = std::max(a.x, b.x);
    const int top = std::max(a.y, b.y);
    const int right = std::min(a.x + a.w, b.x + b.w);
    const int bottom = std::min(a.y + a.h, b.y + b.h);
    return Rect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

// Float to int truncating toward zero, with values no int can hold (and
// NaN, from a degenerate transform) kept inside the int range.
int truncated(float v) {
    if (!(v == v))
        return 0;
    constexpr float kLimit = 1.0e9f;
    return int(std::clamp(v, -kLimit, kLimit));
}

}  // namespace

TweenPostProcess::TweenPostProcess(const PostProcessOptions& options) { _pp.flags = options.flags; }

TweenPostProcess::~TweenPostProcess() {
    removePostProcessTask(this);
    giveBackMaterial();
    _pp.target = nullptr;
}

void TweenPostProcess::giveBackMaterial() {
    // Only the effect's own setting is undone: a material that someone set
    // on the actor since is theirs and stays.
    if (_actor && _actor->getMaterial() == this)
        _actor->setMaterial(_previousMaterial);
}

void TweenPostProcess::start(Actor& actor) {
    // Moving to another actor: the first one gets its material back.
    if (_actor && _actor != &actor) {
        removePostProcessTask(this);
        giveBackMaterial();
    }
    _actor = &actor;
    _previousMaterial = actor.getMaterial();
    // Started again on the same actor: the material to give back is still the first one.
    if (_previousMaterial == this)
        _previousMaterial = nullptr;
    actor.setMaterial(this);
}

void TweenPostProcess::update(Actor& actor, float progress, const UpdateState&) {
    _progress = progress;
    addPostProcessTask(this);
}

void TweenPostProcess::end(Actor& actor) { giveBackMaterial(); }

void TweenPostProcess::retainForPass() {
    if (_actor) {
        _actor->addRef();
        ++_retained;
    }
}

void TweenPostProcess::releaseAfterPass() {
    if (_retained > 0 && _actor) {
        --_retained;
        // Last: this may destroy the actor and, through its tweens, this effect.
        _actor->releaseRef();
    }
}

void TweenPostProcess::runPass() {
    if (!_actor)
        return;
    if ((_pp.flags & PostProcessState::RenderOnce) && _pp.target && _pp.target->getHandle() != 0)
        return;
    if (renderToTexture())
        afterRender();
}

bool TweenPostProcess::renderToTexture() {
    IVideoDriver* driver = IVideoDriver::instance();
    Material* standard = Material::getStandard();
    STDRenderer* renderer = standard ? standard->getRenderer() : nullptr;
    if (!driver || !standard || !renderer)
        return false;

    const VectorT2<int> drawable = core::getDrawableSize();
    const AffineTransform global = computeGlobalTransform(_actor);
    Rect screen;
    if (_pp.flags & PostProcessState::FullScreen) {
        screen = Rect(0, 0, drawable.x, drawable.y);
    } else {
        const RectF bounds = _actor->computeBounds(global);
        screen = Rect(truncated(bounds.pos.x) - _pp.extendX, truncated(bounds.pos.y) - _pp.extendY,
                      truncated(bounds.size.x) + 2 * _pp.extendX + 1, truncated(bounds.size.y) + 2 * _pp.extendY + 1);
        if (!(_pp.flags & PostProcessState::RenderOnce))
            screen = intersect(screen, Rect(0, 0, drawable.x, drawable.y));
    }
    if (screen.w < 1 || screen.h < 1)
        return false;
    _pp.screen = screen;

    spNativeTexture target = RenderTargetCache::instance().acquire(_pp.target, screen.w, screen.h, _pp.format);
    if (!target)
        return false;
    _pp.target = target;
    _pp.inverseTransform = invertTransform(global);

    Material::setCurrent(nullptr);
    driver->setRenderTarget(target);
    driver->setViewport(Rect(0, 0, screen.w, screen.h));
    driver->setScissorRect(nullptr);
    driver->clear(Color(0, 0, 0, 0));

    // Set before the material applies, which makes the program current and
    // hands it the projection.
    renderer->setOrthoViewProjection(screen.w, screen.h, true);

    AffineTransform parentTransform;
    if (Actor* parent = _actor->getParent())
        parentTransform = computeGlobalTransform(parent);
    if (!(_pp.flags & PostProcessState::FullScreen)) {
        parentTransform.x -= float(screen.x);
        parentTransform.y -= float(screen.y);
    }
    const RectF clip(0.0f, 0.0f, float(screen.w), float(screen.h));
    RenderState state;
    state.transform = parentTransform;
    state.alpha = 255;
    state.clip = &clip;
    state.material = standard;

    Material::setCurrent(standard);
    standard->render(_actor, state);
    Material::setCurrent(nullptr);
    return true;
}

}  // namespace engine
