#pragma once
// The root of the scene tree. The host makes one global stage at start-up,
// updates it and renders it once per frame; it owns the clock the whole tree
// steps on, draws with an orthographic projection of the viewport (optionally
// scissored to the letterboxed design area) and receives the pointer and key
// events of the platform layer. Scripts may make further stages.
#include <cstdint>

#include "engine/core/color.h"
#include "engine/core/rect.h"
#include "engine/scene/actor.h"

namespace engine {

class Stage;
using spStage = intrusive_ptr<Stage>;

class Stage : public Actor {
public:
    // The process-wide stage the host renders; null outside the engine's life.
    static const spStage& instance() { return _instance; }
    // The host sets it at start-up; the engine's release clears it.
    static void setInstance(spStage stage) { _instance = std::move(stage); }

    // With handleReset the stage listens for the stage deactivate/activate
    // events and releases/restores the drawing resources on them.
    explicit Stage(bool handleReset = false);
    ~Stage() override;

    // One frame's update of the whole tree on the stage's clock.
    void update();
    using Actor::update;
    // Renders the tree into the viewport, clearing it first when a colour is
    // given. The scissor state is left as it was found.
    void render(const Color* clearColor, const Rect& viewport);
    using Actor::render;

    void attachResetHandlers();
    // What the reset handlers call: the engine core's release and restore of
    // the drawing resources (the core sits above the scene, so it hands them
    // down at start-up; unset, the handlers do nothing).
    static void setDrawingResetFunctions(void (*reset)(), void (*restore)());
    // Empty hook; the engine's release calls it before dropping the stage.
    virtual void cleanup() {}

    // Letterboxes the design area into the display: keeps the aspect ratio,
    // centres it, and records the viewport that clipOuterArea cuts to.
    void fitToDisplay(const VectorT2<int>& displaySize, const VectorT2<int>& designSize);
    const Rect& getViewportRect() const { return _viewportRect; }

    void setClipOuterArea(bool clip) { _clipOuterArea = clip; }
    bool getClipOuterArea() const { return _clipOuterArea; }
    int32_t getUpdateDuration() const { return _updateDuration; }

    // Keeps the platform window the stage belongs to (not owned); the
    // platform layer stores the stage in the window's user data and takes a
    // reference on it.
    void associateWithWindow(void* window);
    // The associated window, else the engine's main window (null before the
    // engine has one).
    void* getAssociatedWindow() const;
    // How the platform layer reaches the main window; set by the engine core.
    static void setMainWindowGetter(void* (*getter)());

    RectF getLocalBounds() const override;
    bool isOn(const Vector2& localPoint) override { return true; }
    std::string dump() const override;

private:
    static spStage _instance;

    void onDeactivate(Event* event);
    void onActivate(Event* event);

    int32_t _updateDuration = 0;
    bool _clipOuterArea = false;
    Rect _viewportRect;
    void* _window = nullptr;
};

// The stage that conversions default to: the global stage.
Stage* getStage();

}  // namespace engine
