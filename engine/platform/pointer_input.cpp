/*
 * Turns SDL mouse, wheel and finger events into touch events on a stage, with mouse and finger
 * coordinates calibrated first. One process-wide object holds the state of the mouse pointer and
 * of a fixed set of finger pointers. A finger claims a slot with its first event and gives it back
 * when it lifts; the slot decides which pointer it drives. Pressed state and position are stored
 * before the stage is told, so listeners read the new values, and they are stored even when there
 * is no stage.
 */
#include "engine/platform/pointer_input.h"

#include "engine/platform/window_calibration.h"
#include "engine/scene/stage.h"
#include "engine/scene/touch_event.h"

namespace engine::platform {

PointerInput& PointerInput::instance() {
    static PointerInput input;
    return input;
}

PointerInput::PointerInput() {
    // Finger pointers count from 1, so the array position is always the index less one.
    for (int i = 0; i < kTouchPointers; ++i)
        _touch[i] = PointerState(i + 1);
}

void PointerInput::reset() {
    for (int i = 0; i < kTouchPointers; ++i)
        _touch[i] = PointerState(i + 1);
    _mouse = PointerState(kMouseIndex);
    // A finger still down at this moment claims a slot anew with its next event, possibly under
    // another index.
    for (int64_t& slot : _slots)
        slot = 0;
}

// Indexes beyond the ends are clamped, not refused: 0 or -5 gives the first finger, kMouseIndex
// and above the mouse.
PointerState* PointerInput::pointerForIndex(int index) {
    if (index >= kMouseIndex)
        return &_mouse;
    if (index < 1)
        return &_touch[0];
    return &_touch[index - 1];
}

int PointerInput::slotForTouchId(int64_t fingerId) {
    // Stored plus one, so that 0 marks a free slot and finger id 0 still has one.
    const int64_t key = int64_t(uint64_t(fingerId) + 1);
    // The search goes through all slots before a free one is taken, as a known finger may sit
    // behind a gap. With fingers 7 and 9 in slots 1 and 2, lifting 7 frees slot 1; when 9 moves,
    // the loop notes that gap but goes on to find 9 and returns 2.
    int firstFree = -1;
    for (int i = 0; i < kTouchPointers; ++i) {
        if (_slots[i] == key)
            return i + 1;
        if (_slots[i] == 0 && firstFree < 0)
            firstFree = i;
    }
    // No slot is left for another finger; pointerForTouchId() turns this into null and
    // handleFinger() drops the event.
    if (firstFree < 0)
        return -1;
    _slots[firstFree] = key;
    return firstFree + 1;
}

PointerState* PointerInput::pointerForTouchId(int64_t fingerId) {
    const int slot = slotForTouchId(fingerId);
    return slot < 0 ? nullptr : &_touch[slot - 1];
}

int64_t PointerInput::fingerOfSlot(int index) const {
    if (index < 1 || index > kTouchPointers || _slots[index - 1] == 0)
        return -1;
    // Undoes the plus one of slotForTouchId(): a stored 8 is finger 7. Unsigned arithmetic lets
    // the lowest value wrap where a signed subtraction would overflow.
    return int64_t(uint64_t(_slots[index - 1]) - 1);
}

void PointerInput::dispatchButton(Stage* stage, int button, int eventType, PointerState& pointer, float x, float y,
                                  float pressure) {
    TouchEvent event(eventType, true, Vector2(x, y));
    event.phase = Event::kPhaseTarget;
    event.pressure = pressure;
    event.mouseButton = button;
    event.index = uint8_t(pointer.getIndex());

    if (eventType == TouchEvent::TOUCH_DOWN)
        pointer.setPressed(button, true);
    else if (eventType == TouchEvent::TOUCH_UP)
        pointer.setPressed(button, false);
    pointer.setPosition(Vector2(x, y));

    // The slot of a lifted finger is freed even when a listener throws, or
    // the finger would hold its pointer for the rest of the process.
    struct FreeSlotAfterRelease {
        int64_t* slot;
        ~FreeSlotAfterRelease() {
            if (slot)
                *slot = 0;
        }
    } freeSlot{nullptr};
    const int index = pointer.getIndex();
    // The slot is cleared when the function is left, after the dispatch, so a listener of the
    // release can still ask fingerOfSlot() which finger it was. Otherwise the pointer stays null
    // and nothing is freed.
    if (eventType == TouchEvent::TOUCH_UP && index >= 1 && index <= kSlots)
        freeSlot.slot = &_slots[index - 1];

    if (stage)
        stage->handleEvent(&event);
}

void PointerInput::dispatchMotion(Stage* stage, PointerState& pointer, float x, float y, float pressure) {
    pointer.setPosition(Vector2(x, y));
    TouchEvent event(TouchEvent::MOVE, true, Vector2(x, y));
    event.phase = Event::kPhaseTarget;
    event.pressure = pressure;
    event.mouseButton = 0;
    event.index = uint8_t(pointer.getIndex());
    if (stage)
        stage->handleEvent(&event);
}

void PointerInput::dispatchWheel(Stage* stage, int direction, PointerState& pointer) {
    // Only the direction counts, not the distance: a value of 3 gives a single WHEEL_UP. The event
    // is placed at the pointer's last stored position.
    TouchEvent event(direction >= 1 ? TouchEvent::WHEEL_UP : TouchEvent::WHEEL_DOWN, true, pointer.getPosition());
    event.phase = Event::kPhaseTarget;
    event.pressure = 1.0f;
    event.mouseButton = 0;
    event.index = uint8_t(pointer.getIndex());
    if (stage)
        stage->handleEvent(&event);
}

// The left button and any button not listed here give 0, the value that finger events use too.
int PointerInput::touchButtonOf(int sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_MIDDLE:
            return 1;
        case SDL_BUTTON_RIGHT:
            return 2;
        default:
            return 0;
    }
}

void PointerInput::handleMouseMotion(Stage* stage, const SDL_MouseMotionEvent& motion) {
    const Vector2 point = calibrateWindowPoint(float(motion.x), float(motion.y));
    dispatchMotion(stage, _mouse, point.x, point.y, 1.0f);
}

void PointerInput::handleMouseButton(Stage* stage, const SDL_MouseButtonEvent& button, bool down) {
    const Vector2 point = calibrateWindowPoint(float(button.x), float(button.y));
    dispatchButton(stage, touchButtonOf(button.button), down ? TouchEvent::TOUCH_DOWN : TouchEvent::TOUCH_UP, _mouse,
                   point.x, point.y, 1.0f);
}

void PointerInput::handleMouseWheel(Stage* stage, const SDL_MouseWheelEvent& wheel) {
    dispatchWheel(stage, wheel.y, _mouse);
}

void PointerInput::handleFinger(Stage* stage, const SDL_TouchFingerEvent& finger, Uint32 type) {
    PointerState* pointer = pointerForTouchId(int64_t(finger.fingerId));
    if (!pointer)
        return;
    // SDL reports fingers as fractions of the window rather than in its coordinates, hence a
    // different calibration from the mouse's.
    const Vector2 point = calibrateFingerPoint(finger);
    if (type == SDL_FINGERMOTION)
        dispatchMotion(stage, *pointer, point.x, point.y, finger.pressure);
    else
        dispatchButton(stage, 0, type == SDL_FINGERDOWN ? TouchEvent::TOUCH_DOWN : TouchEvent::TOUCH_UP, *pointer,
                       point.x, point.y, finger.pressure);
}

}  // namespace engine::platform
