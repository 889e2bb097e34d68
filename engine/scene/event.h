#pragma once
// The record handed to listeners. Events are made on the stack by the code that
// dispatches them and live only for the dispatch; subclasses add their fields.
#include <cstdint>

#include "engine/core/object.h"
#include "engine/scene/event_dispatcher.h"

namespace engine {

class Event : public PoolObject {
public:
    enum Phase {
        kPhaseCapturing = 1,  // travelling down the tree towards the target
        kPhaseTarget = 2,     // at the target; every event starts here
        kPhaseBubbling = 3,   // handed from the target up to its ancestors
    };

    explicit Event(int eventType, bool bubbles = false) : type(eventType), bubbles(bubbles) {}
    Event(const Event&) = default;
    Event& operator=(const Event&) = default;
    virtual ~Event() = default;

    // Stops the event from travelling on to further dispatchers (bubbling);
    // the remaining listeners of the current dispatcher still run.
    void stopPropagation() { stopsPropagation = true; }
    // Also stops the remaining listeners of the current dispatcher.
    void stopImmediatePropagation() {
        stopsImmediatePropagation = true;
        stopsPropagation = true;
    }
    // Removes the listener being called from the dispatcher calling it.
    void removeListener();

    int type = 0;
    int phase = kPhaseTarget;
    bool bubbles = false;
    bool stopsImmediatePropagation = false;
    bool stopsPropagation = false;
    void* userData = nullptr;
    intrusive_ptr<Object> userDataObject;
    int listenerId = 0;
    // Where the dispatch began; kept when the event is handed on.
    intrusive_ptr<EventDispatcher> target;
    // Whose listeners are being (or were last) called.
    intrusive_ptr<EventDispatcher> currentTarget;
};

}  // namespace engine
