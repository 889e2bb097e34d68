#pragma once
// The engine core's own state, shared by the files of this folder only:
// window, context, dispatcher, the kept descriptor and the input switches.
// Main thread only.
#include <SDL2/SDL.h>

#include "engine/core/object.h"
#include "engine/core/rect.h"
#include "engine/platform/frame_pacer.h"
#include "engine/platform/init_options.h"
#include "engine/platform/swap_rate_limit.h"
#include "engine/scene/event_dispatcher.h"

namespace engine::platform::detail {

struct PlatformState {
    // The one state of the process.
    static PlatformState& instance();

    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    intrusive_ptr<EventDispatcher> dispatcher;
    InitOptions options;
    FramePacer pacer;
    SwapRateLimit swapLimit;
    bool mouseApi = true;
    bool touchApi = false;
    bool active = true;
    // Outer frame of the window at the last switch to full screen.
    Rect savedWindow;
    bool initialized = false;
};

// Creates the core dispatcher when there is none.
void ensureDispatcher();

// Sends a plain core event (phase target, not bubbling) on the core dispatcher.
void sendCoreEvent(int type, void* userData);

}  // namespace engine::platform::detail
