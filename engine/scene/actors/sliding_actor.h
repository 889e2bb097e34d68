#pragma once
// A scrolling container: one content actor seen through a clipping window
// the size of the container. The content follows the pointer within bounds
// that keep the window covered, and slides on with inertia after the
// release, slowing by 3 % every 16 ms step; SlidingEvents report the
// inertia and let listeners change its speed. Once the pointer has moved
// past the touch threshold, the touched children lose their press (a
// button under the finger does not click). All times are engine time;
// differences are taken in 32-bit wrapping arithmetic, so a terminal that
// runs for months keeps sliding across the counter's wrap.
#include <cstdint>

#include "engine/scene/actor.h"
#include "engine/scene/actors/clip_rect_actor.h"
#include "engine/scene/actors/drag_handler.h"
#include "engine/scene/event.h"

namespace engine {

class SlidingActor : public Actor {
public:
    class SlidingEvent : public Event {
    public:
        enum {
            BEGIN = event_ids::SLIDING_BEGIN,
            SLIDING = event_ids::SLIDING_STEP,
            END = event_ids::SLIDING_END,
        };
        SlidingEvent(int type, const Vector2& speed_) : Event(type, false), speed(speed_) {}
        // Pixels per second; BEGIN and SLIDING listeners may change it.
        Vector2 speed;
    };

    SlidingActor();
    ~SlidingActor() override;

    // The scrolled actor (not null): it replaces the old content and starts
    // at rest. An actor the window cannot adopt (one that holds the sliding
    // actor, or one too deep for the tree) is refused with a log line and
    // the old content stays.
    void setContent(const spActor& content);
    // Removes every child of the window and forgets the content.
    void removeContent();
    const spActor& getContent() const { return _content; }
    const spClipRectActor& getClip() const { return _clip; }
    DragHandler& getDragHandler() { return _drag; }

    // The content may range from -excess to 0 on each axis where it is
    // larger than the window, and is pinned at 0 where it is not.
    void updateDragBounds();
    // Bounds anew, content clamped into them, inertia off.
    void snap();
    // Zero speed: a running slide ends at the next frame.
    void stop();
    // A locked container neither follows the pointer nor starts inertia.
    void setLocked(bool locked);
    bool isLocked() const { return !_drag.getDragEnabled(); }
    bool isSliding() const { return _sliding; }
    const Vector2& getSpeed() const { return _speed; }

    void setTouchThreshold(float pixels) { _touchThreshold = pixels; }
    float getTouchThreshold() const { return _touchThreshold; }
    // For containers made later; 15 at start.
    static void setDefaultTouchThreshold(float pixels);
    static float getDefaultTouchThreshold();

    // Only the actor's attributes: the window and the content are built by
    // the container itself, not read back.
    void serialize(SerializeData* data) override;
    void deserialize(const DeserializeData* data) override;

protected:
    void sizeChanged(const Vector2& size) override;
    void doUpdate(const UpdateState& state) override;

private:
    struct Record {
        Vector2 position;
        int32_t time = 0;
        bool used = false;
    };
    static constexpr int kHistory = 11;

    void onTouchDown(Event* event);
    void onTouchUp(Event* event);
    void onMove(Event* event);
    void resetMotion();
    // Dispatches a sliding event and takes its speed back (BEGIN, SLIDING).
    void dispatchSliding(int type);

    bool _sliding = false;
    float _touchThreshold;
    Vector2 _downPos;
    Vector2 _speed;
    DragHandler _drag;
    spActor _content;
    spClipRectActor _clip;
    spActor _touchTarget;
    Record _history[kHistory];
    int _historyIndex = 0;
    int32_t _lastTime = 0;
    uint8_t _pointerIndex = 0;
};

using spSlidingActor = intrusive_ptr<SlidingActor>;

}  // namespace engine
