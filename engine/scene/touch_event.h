#pragma once
// The one kind of pointer event the scene knows: a mouse or finger action at
// a point, routed by the stage to the topmost actor under it, from which it
// bubbles up through the parents (see Actor::handleEvent/dispatchEvent).
#include <cstdint>

#include "engine/core/geometry.h"
#include "engine/scene/event.h"
#include "engine/scene/event_ids.h"
#include "engine/scene/pointer_state.h"

namespace engine {

class TouchEvent : public Event {
public:
    enum {
        CLICK = event_ids::CLICK,
        OVER = event_ids::OVER,
        OUT = event_ids::OUT,
        MOVE = event_ids::MOVE,
        TOUCH_DOWN = event_ids::TOUCH_DOWN,
        TOUCH_UP = event_ids::TOUCH_UP,
        WHEEL_UP = event_ids::WHEEL_UP,
        WHEEL_DOWN = event_ids::WHEEL_DOWN,
    };

    // Type 0, target phase, bubbling, at (0, 0), pressure 1, button 0, pointer 1.
    TouchEvent() : Event(0, true) {}
    TouchEvent(int eventType, bool bubbles = true, const Vector2& locPosition = Vector2())
        : Event(eventType, bubbles), localPosition(locPosition), position(locPosition) {}
    TouchEvent(const TouchEvent&) = default;
    TouchEvent& operator=(const TouchEvent&) = default;

    // Pointer events are the ids CLICK to WHEEL_DOWN; only they are hit-tested
    // on their way down the tree.
    static bool isTouchEvent(int eventType) { return eventType >= CLICK && eventType <= WHEEL_DOWN; }
    static bool isPointerEvent(int eventType) { return isTouchEvent(eventType); }

    // The pointer position in the space of the actor that currently handles
    // or dispatches the event; rewritten on the way down and on the way up.
    const Vector2& getLocalPosition() const { return localPosition; }
    // The pointer position in the target's space (set when a target is found).
    const Vector2& getPosition() const { return position; }

    Vector2 localPosition;
    Vector2 position;
    float pressure = 1.0f;
    int mouseButton = 0;
    // The pointer, from 1; 0 never names one.
    uint8_t index = 1;
};

}  // namespace engine
