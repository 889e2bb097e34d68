#pragma once
// The events a tween dispatches on itself: done, loop finished and progress
// updated. Each carries the tween and the update state of the step.
#include "engine/scene/event.h"
#include "engine/scene/event_ids.h"
#include "engine/scene/update_state.h"

namespace engine {

class Tween;

// Accessors shared by the three kinds; kept out of the Event hierarchy so
// that each kind derives directly from Event.
class TweenEventFields {
public:
    TweenEventFields(Tween* tween, const UpdateState* state) : _tween(tween), _state(state) {}
    Tween* getTween() const { return _tween; }
    const UpdateState& getUpdateState() const { return *_state; }
    int getTime() const { return _state->time; }
    int getDTime() const { return _state->dt; }

private:
    Tween* _tween;
    const UpdateState* _state;
};

// Done; its first target is the tween's client.
class TweenEvent : public Event, public TweenEventFields {
public:
    static constexpr int EVENT = event_ids::TWEEN_DONE;
    TweenEvent(Tween* tween, const UpdateState* state) : Event(EVENT), TweenEventFields(tween, state) {}
};

// A loop finished; its first target is the holder that ran the step.
class TweenEventLoop : public Event, public TweenEventFields {
public:
    static constexpr int EVENT = event_ids::TWEEN_LOOP;
    TweenEventLoop(Tween* tween, const UpdateState* state) : Event(EVENT), TweenEventFields(tween, state) {}
};

// Sent after every progress step, the final one included.
class TweenEventUpdate : public Event, public TweenEventFields {
public:
    static constexpr int EVENT = event_ids::TWEEN_UPDATE;
    TweenEventUpdate(Tween* tween, const UpdateState* state) : Event(EVENT), TweenEventFields(tween, state) {}
};

}  // namespace engine
