#pragma once
// The base of post-processing effects: driven like a tween on an actor, it
// becomes the actor's material while it runs and, once per frame before the
// stage is drawn, renders the actor's subtree into an off-screen target
// that the effect then works on (afterRender). Main thread only.
#include "engine/core/geometry.h"
#include "engine/core/object.h"
#include "engine/core/rect.h"
#include "engine/render/native_texture.h"
#include "engine/render/post_process_tasks.h"
#include "engine/render/texture_format.h"
#include "engine/scene/draw/material.h"
#include "engine/scene/update_state.h"

namespace engine {

class Actor;

// The render-to-texture state of an effect.
struct PostProcessState {
    enum Flags {
        // Render into the target only while it does not exist yet, and do
        // not clip to the display.
        RenderOnce = 1,
        // Render the whole display rectangle.
        FullScreen = 2,
    };

    // Pixels added around the actor's bounds.
    int extendX = 2;
    int extendY = 2;
    spNativeTexture target;
    TextureFormat format = TextureFormat::R4G4B4A4;
    // The inverse of the actor's global transform at the last render.
    AffineTransform inverseTransform;
    // What was rendered, in display pixels.
    Rect screen;
    int flags = 0;
};

struct PostProcessOptions {
    int flags = 0;

    PostProcessOptions& renderOnce(bool on = true) { return set(PostProcessState::RenderOnce, on); }
    PostProcessOptions& fullScreen(bool on = true) { return set(PostProcessState::FullScreen, on); }

private:
    PostProcessOptions& set(int flag, bool on) {
        flags = on ? (flags | flag) : (flags & ~flag);
        return *this;
    }
};

// The actor is not held: the tween that drives the effect lives in the
// actor's own tween list, so the actor outlives it. Only while the effect is
// queued for a frame does it hold a reference to the actor.
class TweenPostProcess : public Object, public Material, public PPTask {
public:
    explicit TweenPostProcess(const PostProcessOptions& options = PostProcessOptions());
    // Leaves the task list, gives the actor its material back, releases the target.
    ~TweenPostProcess() override;

    // The tween begins on the actor: the effect becomes its material.
    virtual void start(Actor& actor);
    // Each step: queues the render for this frame.
    virtual void update(Actor& actor, float progress, const UpdateState& state);
    // The tween completes: the actor gets its former material back.
    virtual void end(Actor& actor);

    void runPass() override;
    // Holds the actor while the task is queued.
    void retainForPass() override;
    void releaseAfterPass() override;
    // Called after each render into the target; effects use the target here.
    virtual void afterRender() {}

    Actor* getActor() const { return _actor; }
    PostProcessState& getState() { return _pp; }
    const PostProcessState& getState() const { return _pp; }
    float getProgress() const { return _progress; }
    Material* getPreviousMaterial() const { return _previousMaterial; }

protected:
    // Renders the actor's subtree into the target; false when the screen
    // rectangle is empty and nothing was rendered.
    bool renderToTexture();

    Actor* _actor = nullptr;
    PostProcessState _pp;
    float _progress = 0.0f;
    Material* _previousMaterial = nullptr;

private:
    // Whether the actor's material is still this effect's doing.
    void giveBackMaterial();
    int _retained = 0;
};

}  // namespace engine
