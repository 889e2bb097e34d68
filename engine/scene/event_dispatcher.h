#pragma once
// The listener registry and synchronous event dispatch shared by every engine
// object that sends events (actors, the stage, tweens, tween queues, tasks).
//
// Engine objects must be held through intrusive_ptr before they dispatch: the
// event takes counted references to its target and current target, and these
// references are what keep a dispatcher alive when a listener drops the last
// outside reference to it in the middle of its own dispatch.
#include <vector>

#include "engine/core/object.h"
#include "engine/scene/event_callback.h"

namespace engine {

class Event;

class EventDispatcher : public Object {
public:
    EventDispatcher() = default;
    // A copy is a new dispatcher: listeners registered on the source stay with it.
    EventDispatcher(const EventDispatcher& source) : Object(source) {}
    EventDispatcher& operator=(const EventDispatcher&) = delete;
    ~EventDispatcher() override;

    // Returns the new listener's id, unique within this dispatcher (the first is 1).
    int addEventListener(int eventType, const EventCallback& callback);
    // Removes the first listener with that id; nothing when there is none.
    void removeEventListener(int listenerId);
    // Removes the first listener of that type whose callback is equal.
    void removeEventListener(int eventType, const EventCallback& callback);
    // Removes every listener whose callback has this object pointer: how an
    // object that listens on several dispatchers unregisters all at once.
    void removeEventListeners(const void* object);
    void removeEventListenersByType(int eventType);
    void removeAllEventListeners();

    bool hasEventListeners(const void* object) const;
    bool hasEventListener(int eventType, const EventCallback& callback) const;
    int getListenersCount() const { return static_cast<int>(_listeners.size()); }

    // Calls, in registration order, the listeners registered for the event's
    // type when the dispatch began: listeners added meanwhile wait for the next
    // dispatch, listeners removed meanwhile are still called by this one.
    virtual void dispatchEvent(Event* event);

protected:
    int getLastListenerId() const { return _lastListenerId; }
    // Lets a subclass continue the ids from a known point (and tests reach the wrap).
    void setLastListenerId(int id) { _lastListenerId = id; }

private:
    struct Listener {
        EventCallback callback;
        int id = 0;
        int eventType = 0;
    };

    int takeListenerId();

    int _lastListenerId = 0;
    std::vector<Listener> _listeners;
};

}  // namespace engine
