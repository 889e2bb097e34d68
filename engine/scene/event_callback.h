#pragma once
// A listener's callback: an object pointer, a plain procedure that receives it
// with the event, and an optional shared handle that keeps the callable alive
// (for a heap-held function object, whose address is the object pointer).
// Copies are cheap and share the callable; only the handle counts atomically.
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace engine {

class Event;

class EventCallback {
public:
    using Procedure = void (*)(void* object, Event* event);

    EventCallback() = default;
    EventCallback(void* object, Procedure procedure, std::shared_ptr<void> keepAlive = {})
        : _object(object), _procedure(procedure), _keepAlive(std::move(keepAlive)) {}

    // Wraps any callable taking Event*; the callable lives as long as any copy.
    template <class Function>
    static EventCallback fromFunction(Function&& function) {
        using Held = std::decay_t<Function>;
        auto held = std::make_shared<Held>(std::forward<Function>(function));
        void* object = held.get();
        return EventCallback(object, [](void* o, Event* e) { (*static_cast<Held*>(o))(e); }, std::move(held));
    }

    // Calls object->*Method(event); the object is not kept alive.
    template <auto Method, class Class>
    static EventCallback member(Class* object) {
        return EventCallback(object, [](void* o, Event* e) { (static_cast<Class*>(o)->*Method)(e); });
    }

    void operator()(Event* event) const {
        if (_procedure)
            _procedure(_object, event);
    }

    explicit operator bool() const { return _procedure != nullptr; }
    void* object() const { return _object; }
    Procedure procedure() const { return _procedure; }
    const void* keepAliveElement() const { return _keepAlive.get(); }

    // The keep-alive's count block takes no part: two handles to one callable are equal.
    friend bool operator==(const EventCallback& a, const EventCallback& b) {
        return a._object == b._object && a._procedure == b._procedure && a._keepAlive.get() == b._keepAlive.get();
    }

private:
    void* _object = nullptr;
    Procedure _procedure = nullptr;
    std::shared_ptr<void> _keepAlive;
};

}  // namespace engine
