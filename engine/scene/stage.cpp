// The root actor: its clock-driven update, the frame's render setup,
// letterboxing, the reset handlers and the window association.
#include "engine/scene/stage.h"

#include <algorithm>
#include <cmath>

#include "engine/core/core_state.h"
#include "engine/core/engine_time.h"
#include "engine/core/log.h"
#include "engine/render/std_renderer.h"
#include "engine/render/video_driver.h"
#include "engine/scene/draw/material.h"
#include "engine/scene/event.h"

namespace engine {

spStage Stage::_instance;

namespace {
void (*gResetDrawing)() = nullptr;
void (*gRestoreDrawing)() = nullptr;
void* (*gMainWindow)() = nullptr;

// Float to int by truncation, with values beyond int (or NaN) pinned so the
// conversion stays defined.
int truncateToInt(float value) {
    if (!(value > -2.0e9f))
        return value != value ? 0 : -2000000000;
    if (value > 2.0e9f)
        return 2000000000;
    return static_cast<int>(value);
}
}  // namespace

Stage* getStage() { return Stage::instance().get(); }

Stage::Stage(bool handleReset) {
    setClock(spClock(new Clock()));
    setName("Stage");
    if (handleReset)
        attachResetHandlers();
    setStagePointer(this);
    setMaterial(Material::getStandard());
}

Stage::~Stage() = default;

void Stage::setDrawingResetFunctions(void (*reset)(), void (*restore)()) {
    gResetDrawing = reset;
    gRestoreDrawing = restore;
}

void Stage::setMainWindowGetter(void* (*getter)()) { gMainWindow = getter; }

void Stage::update() {
    const int32_t t0 = getTimeMS();
    UpdateState state;
    Actor::update(state);
    _updateDuration = getTimeMS() - t0;
}

void Stage::render(const Color* clearColor, const Rect& viewport) {
    Material::setCurrent(nullptr);
    IVideoDriver* driver = IVideoDriver::instance();
    if (!driver)
        return;

    // The scissor is put back as it was found, so that a host drawing more
    // after the stage (or a stage drawn into a part of the window) is not cut.
    Rect foundScissor;
    const bool scissorWasOn = driver->getScissorRect(foundScissor);

    driver->setViewport(viewport);
    if (clearColor)
        driver->clear(*clearColor);

    Material* standard = Material::getStandard();
    if (standard)
        standard->apply(nullptr);

    const float w = static_cast<float>(viewport.w);
    const float h = static_cast<float>(viewport.h);
    float projection[16] = {};
    projection[0] = 2.0f / w;
    projection[5] = 2.0f / h;
    projection[10] = 1.0f / (10000.0f - 0.2f);
    projection[14] = 0.2f / (0.2f - 10000.0f);
    projection[15] = 1.0f;
    float view[16];
    makeViewMatrix(view, viewport.w, viewport.h, false);
    float viewProjection[16];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += view[i * 4 + k] * projection[k * 4 + j];
            viewProjection[i * 4 + j] = sum;
        }
    }
    if (standard)
        standard->setViewProjection(viewProjection);

    VectorT2<int> drawable = core::getDrawableSize();
    // Before the window reports a size, the viewport stands in for it.
    if (drawable.x <= 0 || drawable.y <= 0)
        drawable = VectorT2<int>(viewport.x + viewport.w, viewport.y + viewport.h);
    RectF clip(0, 0, static_cast<float>(drawable.x), static_cast<float>(drawable.y));

    if (_clipOuterArea) {
        // The design area: the rectangle fitToDisplay recorded, or, when the
        // host fitted the stage to the window itself, the stage's own size
        // under its transform.
        RectF area(static_cast<float>(_viewportRect.x), static_cast<float>(_viewportRect.y),
                   static_cast<float>(_viewportRect.w), static_cast<float>(_viewportRect.h));
        if (_viewportRect.isEmpty() && getWidth() > 0 && getHeight() > 0) {
            const AffineTransform& t = getTransform();
            const Vector2 p0 = t.transform(Vector2(0, 0));
            const Vector2 p1 = t.transform(getSize());
            area = RectF(std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::fabs(p1.x - p0.x), std::fabs(p1.y - p0.y));
        }
        if (!area.isEmpty()) {
            clip = area;
            Rect scissor(truncateToInt(area.pos.x + 0.01f), truncateToInt(area.pos.y + 0.01f),
                         truncateToInt(area.size.x + 0.01f), truncateToInt(area.size.y + 0.01f));
            // The stage's projection puts y = 0 at the top of the viewport,
            // whatever the target, while GL counts scissor rows from the
            // bottom: the rectangle is turned over within the viewport.
            scissor.x += viewport.x;
            scissor.y = viewport.y + viewport.h - scissor.y - scissor.h;
            driver->setScissorRect(&scissor);
        }
    }

    RenderState state;
    state.material = getMaterial() ? getMaterial() : standard;
    state.clip = &clip;
    Actor::render(state);

    if (standard)
        standard->finish();
    driver->setScissorRect(scissorWasOn ? &foundScissor : nullptr);
}

void Stage::attachResetHandlers() {
    addEventListener(event_ids::STAGE_DEACTIVATE, EventCallback::member<&Stage::onDeactivate>(this));
    addEventListener(event_ids::STAGE_ACTIVATE, EventCallback::member<&Stage::onActivate>(this));
}

void Stage::onDeactivate(Event*) {
    if (gResetDrawing)
        gResetDrawing();
}

void Stage::onActivate(Event*) {
    if (gRestoreDrawing)
        gRestoreDrawing();
}

void Stage::fitToDisplay(const VectorT2<int>& displaySize, const VectorT2<int>& designSize) {
    if (designSize.x <= 0 || designSize.y <= 0 || displaySize.x < 0 || displaySize.y < 0) {
        log::warning("fitToDisplay: display %dx%d and design %dx%d do not fit", displaySize.x, displaySize.y,
                     designSize.x, designSize.y);
        return;
    }
    setSize(static_cast<float>(designSize.x), static_cast<float>(designSize.y));
    const float sx = static_cast<float>(displaySize.x) / static_cast<float>(designSize.x);
    const float sy = static_cast<float>(displaySize.y) / static_cast<float>(designSize.y);
    const float s = std::min(sx, sy);
    const int width = truncateToInt(static_cast<float>(designSize.x) * s);
    const int height = truncateToInt(static_cast<float>(designSize.y) * s);
    const int x = truncateToInt(static_cast<float>(displaySize.x - width) * 0.5f);
    const int y = truncateToInt(0.5f * static_cast<float>(displaySize.y - height));
    _viewportRect = Rect(x, y, width, height);
    setScale(static_cast<float>(width) / static_cast<float>(designSize.x));
    setPosition(static_cast<float>(x), static_cast<float>(y));
}

// The platform layer keeps the window's user-data slot and the reference
// that goes with it; the stage only remembers its window.
void Stage::associateWithWindow(void* window) { _window = window; }

void* Stage::getAssociatedWindow() const {
    if (_window)
        return _window;
    return gMainWindow ? gMainWindow() : nullptr;
}

RectF Stage::getLocalBounds() const {
    const Vector2& pos = getPosition();
    const Vector2& size = getSize();
    const RectF r(-pos.x, -pos.y, size.x + pos.x, size.y + pos.y);
    return offsetRectByAnchor(r, r.size);
}

std::string Stage::dump() const { return "{Stage}\n" + Actor::dump(); }

}  // namespace engine
