#pragma once
// The soft mouse pointer: an actor on top of the stage (priority 31000) that
// shows the built-in arrow where the mouse is, at its pixel size whatever
// the stage's scale, drawn by its own renderer over the frame. It is not
// drawn while the mouse is outside the engine's window or while resources
// load (the host tells it through the loading probe). Main thread only.
#include "engine/debug/overlay_renderer.h"
#include "engine/res/res_anim.h"
#include "engine/scene/actor.h"
#include "engine/scene/actors/sprite.h"

namespace engine {

class MousePointerActor : public Actor {
public:
    static constexpr short kPriority = 31000;

    // True while the pointer is to stay hidden for loading; null: never.
    using LoadingProbe = bool (*)();

    explicit MousePointerActor(LoadingProbe loading = nullptr);
    ~MousePointerActor() override;

    void render(const RenderState& parentState) override;
    // The clean-up of a stage keeps the arrow: the host adds the same
    // pointer to the next world's stage. Tweens, listeners and the script
    // object go; the pointer leaves its parent.
    void destroy() override;

    const ResAnim* getPointerAnim() const { return _pointerAnim.get(); }
    Sprite* getPointerSprite() const { return _pointerSprite.get(); }

private:
    spResAnim _pointerAnim;
    spSprite _pointerSprite;
    LoadingProbe _loading;
    // Kept from frame to frame.
    OverlayRenderer _overlay;
};

using spMousePointerActor = intrusive_ptr<MousePointerActor>;

}  // namespace engine
