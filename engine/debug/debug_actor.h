#pragma once
// The developer's statistics overlay: a translucent panel pinned to the
// window's top-left corner at one screen pixel per unit, showing the frame
// rate (over 51 frames), the last update and render times, the live GPU
// textures and tweens, the draw calls of the frame so far, and the lines
// posted with addTrace since the last frame. Its "tree" button opens and
// closes the actor-tree inspector, its "finger" button switches touch
// inspection (each touched actor flashes and is logged with its parents).
// It fades while the pointer is over it and takes no touch itself (only its
// two buttons do), so the game below gets every other touch. It draws
// through a renderer and material of its own, kept from frame to frame, and
// its drawing time is left out of the next "render=" figure.
//
// The host shows it when the parameter `debugInfo` is true, hides it when a
// script world is released and releases it (with the system resources) at
// the end. Main thread only.
#include <memory>
#include <string>

#include "engine/debug/overlay_renderer.h"
#include "engine/scene/actor.h"

namespace engine {

class ColorRectSprite;
class TextField;
class TouchEvent;

class DebugActor : public Actor {
public:
    // The one overlay of the process, null when there is none.
    static intrusive_ptr<DebugActor> overlay;
    // The last frame rate worked out, 0 for the first 50 frames.
    static int fpsFigure;

    // Loads the system resources once.
    static void initialize();
    // Makes the overlay when there is none and puts it on the global stage.
    static void show();
    // Takes the overlay off the stage; it keeps its trace and counters.
    static void hide();
    // Drops the overlay and releases the system resources.
    static void release();
    // A line for the overlay's next frame (dropped without an overlay).
    static void addTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

    DebugActor();
    ~DebugActor() override;

    void setTouchInspection(bool on);
    bool getTouchInspection() const { return _touchInspection; }
    // The text shown in the last frame.
    const std::string& getShownText() const { return _shown; }

    void render(const RenderState& parentState) override;
    void onAdded2Stage(Stage* stage) override;
    void onRemovedFromStage() override;

protected:
    void doUpdate(const UpdateState&) override {}

private:
    void addToolButton(const char* resource, const char* name, float& x);
    void onToolButton(Event* event);
    void onStageMove(Event* event);
    void markTouchedActor(Event* event);
    void updateFps(int32_t now);
    void buildText(int draws);  // into _shown
    void place();

    intrusive_ptr<ColorRectSprite> _background;
    intrusive_ptr<TextField> _text;
    std::string _trace;
    std::string _shown;
    int _frameCount = 0;
    int32_t _fpsTime = 0;
    bool _touchInspection = false;
    Stage* _listenStage = nullptr;
    OverlayRenderer _overlay;
};

using spDebugActor = intrusive_ptr<DebugActor>;

}  // namespace engine
