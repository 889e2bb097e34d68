#include "engine/scene/event_dispatcher.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <memory_resource>

#include "engine/scene/event.h"

namespace engine {

EventDispatcher::~EventDispatcher() = default;

int EventDispatcher::takeListenerId() {
    // Ids grow for the dispatcher's life. A stage that adds and removes a
    // listener every frame passes 2^31 within a year of running, so the
    // counter wraps to 1 instead of overflowing, skipping ids still in use.
    for (;;) {
        _lastListenerId = _lastListenerId == INT_MAX ? 1 : _lastListenerId + 1;
        const int id = _lastListenerId;
        const bool used = std::any_of(_listeners.begin(), _listeners.end(),
                                      [id](const Listener& l) { return l.id == id; });
        if (!used)
            return id;
    }
}

int EventDispatcher::addEventListener(int eventType, const EventCallback& callback) {
    const int id = takeListenerId();
    _listeners.push_back(Listener{callback, id, eventType});
    return id;
}

void EventDispatcher::removeEventListener(int listenerId) {
    auto it = std::find_if(_listeners.begin(), _listeners.end(),
                           [listenerId](const Listener& l) { return l.id == listenerId; });
    if (it != _listeners.end())
        _listeners.erase(it);
}

void EventDispatcher::removeEventListener(int eventType, const EventCallback& callback) {
    auto it = std::find_if(_listeners.begin(), _listeners.end(), [&](const Listener& l) {
        return l.eventType == eventType && l.callback == callback;
    });
    if (it != _listeners.end())
        _listeners.erase(it);
}

void EventDispatcher::removeEventListeners(const void* object) {
    std::erase_if(_listeners, [object](const Listener& l) { return l.callback.object() == object; });
}

void EventDispatcher::removeEventListenersByType(int eventType) {
    std::erase_if(_listeners, [eventType](const Listener& l) { return l.eventType == eventType; });
}

void EventDispatcher::removeAllEventListeners() {
    // Swapping with an empty vector frees the storage as well.
    std::vector<Listener>().swap(_listeners);
}

bool EventDispatcher::hasEventListeners(const void* object) const {
    return std::any_of(_listeners.begin(), _listeners.end(),
                       [object](const Listener& l) { return l.callback.object() == object; });
}

bool EventDispatcher::hasEventListener(int eventType, const EventCallback& callback) const {
    return std::any_of(_listeners.begin(), _listeners.end(), [&](const Listener& l) {
        return l.eventType == eventType && l.callback == callback;
    });
}

void EventDispatcher::dispatchEvent(Event* event) {
    if (!event->target)
        event->target = this;
    if (_listeners.empty())
        return;

    struct Entry {
        EventCallback callback;
        int id;
    };
    const size_t matching = static_cast<size_t>(std::count_if(
        _listeners.begin(), _listeners.end(), [event](const Listener& l) { return l.eventType == event->type; }));
    if (matching == 0)
        return;

    // The snapshot lives on the stack; only an unusually long run of
    // listeners for one event spills over to the heap.
    constexpr size_t kInlineEntries = 16;
    alignas(Entry) std::array<std::byte, sizeof(Entry) * kInlineEntries + 64> storage;
    std::pmr::monotonic_buffer_resource arena(storage.data(), storage.size());
    std::pmr::vector<Entry> snapshot(&arena);
    snapshot.reserve(matching);
    for (const Listener& l : _listeners) {
        if (l.eventType == event->type)
            snapshot.push_back(Entry{l.callback, l.id});
    }

    // The snapshot's copies hold the callables alive, also when a listener
    // throws: they are released as the exception leaves.
    for (const Entry& entry : snapshot) {
        event->currentTarget = this;
        event->listenerId = entry.id;
        entry.callback(event);
        if (event->stopsImmediatePropagation)
            break;
    }
}

}  // namespace engine
