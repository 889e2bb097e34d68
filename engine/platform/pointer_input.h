#pragma once
// Turns SDL mouse, wheel and finger events into touch events on a stage.
// Every finger gets a stable pointer slot (touch pointers 1 to 17) from its
// first event until its release has been handed to the stage; the mouse is
// pointer 18. One instance per process. Main thread only.
#include <SDL2/SDL.h>

#include <cstdint>

#include "engine/scene/pointer_state.h"

namespace engine {
class Stage;
}

namespace engine::platform {

class PointerInput {
public:
    static constexpr int kTouchPointers = PointerState::kTouchPointers;
    static constexpr int kMouseIndex = PointerState::kMouseIndex;

    static PointerInput& instance();

    PointerInput();

    // 18 or more: the mouse pointer; below 1: the first touch pointer; else touch pointer `index`.
    PointerState* pointerForIndex(int index);
    // The 1-based slot owned by the finger, taking the first free one for a
    // new finger; -1 when every slot is taken by other fingers.
    int slotForTouchId(int64_t fingerId);
    // The pointer of that slot, or null when the slot table is full.
    PointerState* pointerForTouchId(int64_t fingerId);
    // The finger that owns a touch pointer's slot, -1 when it is free.
    int64_t fingerOfSlot(int index) const;

    void dispatchButton(Stage* stage, int button, int eventType, PointerState& pointer, float x, float y,
                        float pressure);
    void dispatchMotion(Stage* stage, PointerState& pointer, float x, float y, float pressure);
    void dispatchWheel(Stage* stage, int direction, PointerState& pointer);

    // The event handler's entry points for one SDL event, under the input switches.
    void handleMouseMotion(Stage* stage, const SDL_MouseMotionEvent& motion);
    void handleMouseButton(Stage* stage, const SDL_MouseButtonEvent& button, bool down);
    void handleMouseWheel(Stage* stage, const SDL_MouseWheelEvent& wheel);
    void handleFinger(Stage* stage, const SDL_TouchFingerEvent& finger, Uint32 type);

    // Frees every slot and lifts every button (a new engine start).
    void reset();

    // SDL button 2 (middle) is button 1, 3 (right) is 2, every other is 0 (left).
    static int touchButtonOf(int sdlButton);

private:
    static constexpr int kSlots = kTouchPointers + 1;

    PointerState _touch[kTouchPointers];
    PointerState _mouse{kMouseIndex};
    // Finger id + 1 of the owner of touch pointer i + 1, 0 when free; the
    // last entry belongs to the mouse and is only ever cleared.
    int64_t _slots[kSlots] = {};
};

}  // namespace engine::platform
