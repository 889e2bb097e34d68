#pragma once
// A key press or release, dispatched on the stage by the engine's event
// handler. The SDL event stays the handler's: the pointer is valid only
// during the dispatch.
#include <SDL2/SDL.h>

#include "engine/scene/event.h"
#include "engine/scene/event_ids.h"

namespace engine::platform {

class KeyEvent : public Event {
public:
    enum {
        KEY_DOWN = event_ids::KEY_DOWN,
        KEY_UP = event_ids::KEY_UP,
    };

    KeyEvent(int eventType, SDL_KeyboardEvent* keyboardEvent) : Event(eventType, false), data(keyboardEvent) {
        userData = keyboardEvent;
    }

    // Scancode and modifier state of the key.
    SDL_KeyboardEvent* data = nullptr;
};

}  // namespace engine::platform
