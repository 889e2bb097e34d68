/*
 * Runs the input step, the start of drawing and the buffer swap of a frame. update() lets queued
 * messages of other threads run first, then drains SDL's queue through handleSdlEvent(), where an
 * event passes the hooks, the raw pointer state and the raw listeners before it becomes a key or
 * pointer event on a stage. The stage comes from a map that holds a reference per window, checked
 * against the window's own data. beginRendering() stores the start time from which
 * swapDisplayBuffers() computes the frame's duration, so the two belong together in that order.
 */
#include "engine/platform/frame_update.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/engine_time.h"
#include "engine/core/keyboard.h"
#include "engine/core/log.h"
#include "engine/platform/core.h"
#include "engine/platform/key_event.h"
#include "engine/platform/platform_state.h"
#include "engine/platform/pointer_input.h"
#include "engine/platform/raw_pointer_state.h"
#include "engine/render/post_process_tasks.h"
#include "engine/render/std_renderer.h"
#include "engine/render/video_driver.h"

namespace engine::platform {
namespace {

// Window data name under which a window carries its stage.
constexpr const char* kStageDataName = "_";

// The actor is compared by address and never dereferenced; one actor may own several entries.
struct HookEntry {
    const void* actor;
    RawEventHook hook;
};

std::vector<HookEntry>& hooks() {
    static std::vector<HookEntry> list;
    return list;
}

// The references the windows hold on their stages.
std::map<SDL_Window*, intrusive_ptr<Stage>>& windowStages() {
    static std::map<SDL_Window*, intrusive_ptr<Stage>> stages;
    return stages;
}

// Runs the hooks in order; true when one consumed the event. The list is
// copied first, so a hook may add or remove hooks (its own included).
bool runHooks(SDL_Event& event) {
    if (hooks().empty())
        return false;
    // A hook that an earlier one removes during this event is still called from the copy, so what
    // it captured must live until the event is done. A hook added meanwhile first sees the next
    // event.
    const std::vector<HookEntry> current = hooks();
    for (const HookEntry& entry : current)
        if (entry.hook && entry.hook(event))
            return true;
    return false;
}

// Returns a counted reference, so the stage survives a listener that associates the window with
// another stage in the middle of the dispatch.
intrusive_ptr<Stage> stageForEvent(const SDL_Event& event) {
    // Window, keyboard, mouse and other events all keep their window id
    // right after the type and the time stamp; for the rest it is whatever
    // lies there, which at worst names no window.
    if (SDL_Window* window = SDL_GetWindowFromID(event.window.windowID))
        if (Stage* stage = getStageOfWindow(window))
            return intrusive_ptr<Stage>(stage);
    return Stage::instance();
}

void dispatchKey(Stage* stage, int type, SDL_Event& event) {
    if (!stage)
        return;
    KeyEvent key(type, &event.key);
    // The constructor stored the keyboard member; this stores the enclosing SDL_Event, a union, so
    // the address is the same.
    key.userData = &event;
    stage->dispatchEvent(&key);
}

}  // namespace

void addEventHandler(const void* actor, RawEventHook hook) { hooks().push_back(HookEntry{actor, std::move(hook)}); }

void removeEventHandler(const void* actor) {
    std::erase_if(hooks(), [actor](const HookEntry& entry) { return entry.actor == actor; });
}

void associateStageWithWindow(Stage* stage, SDL_Window* window) {
    if (!window)
        return;
    if (stage) {
        stage->associateWithWindow(window);
        // Assigning over an earlier entry releases the window's previous stage.
        windowStages()[window] = intrusive_ptr<Stage>(stage);
    } else {
        windowStages().erase(window);
    }
    // Written in both cases, since a null stage must clear the plain pointer along with the map
    // entry: getStageOfWindow() accepts a stage only when the two agree.
    SDL_SetWindowData(window, kStageDataName, stage);
}

Stage* getStageOfWindow(SDL_Window* window) {
    if (!window)
        return nullptr;
    // Only stages associated here are trusted: the window data is a plain pointer.
    const auto it = windowStages().find(window);
    // A new window that was given the address of a destroyed one would still find the old map
    // entry, but its own data is empty, so the comparison fails and the result is null.
    if (it == windowStages().end() || SDL_GetWindowData(window, kStageDataName) != it->second.get())
        return nullptr;
    return it->second.get();
}

void clearWindowStages() {
    // SDL is handed each window here, so this has to run before the windows are destroyed.
    for (auto& [window, stage] : windowStages())
        SDL_SetWindowData(window, kStageDataName, nullptr);
    windowStages().clear();
}

bool update() {
    keyboard::update();
    refreshDrawableSize();

    IVideoDriver::Stats& stats = IVideoDriver::_stats;
    // The counters cover one frame: they restart with the input step and add up until the next
    // one.
    for (int32_t& counter : stats.elements)
        counter = 0;
    stats.start = 0;

    // Only what is queued now runs: a callback that queues again waits for the next frame.
    ThreadMessageQueue::PeekMessage message;
    message.num = -1;
    ThreadMessageQueue& queue = core::getMainThreadQueue();
    while (queue.peek(message, true)) {
    }

    bool quit = false;
    SDL_Event event;
    // A quit request does not end the loop. The events behind it are still handled, and as
    // handleSdlEvent() only ever sets quit to true, none of them can take the request back.
    while (SDL_PollEvent(&event))
        handleSdlEvent(event, quit);
    return quit;
}

void handleSdlEvent(SDL_Event& event, bool& quit) {
    if (runHooks(event))
        return;

    // Chosen before the raw listeners run: one that associates the window anew changes the target
    // from the next event on, not for this one.
    const intrusive_ptr<Stage> stage = stageForEvent(event);
    // Updated ahead of the raw event, so its listeners already read the new pointer state, and the
    // state stays current even when one of them stops the event.
    rawPointerStateForUpdate().update(event);

    {
        Event raw(EVENT_RAW_SDL, false);
        raw.phase = Event::kPhaseTarget;
        raw.userData = &event;
        // The local reference keeps the dispatcher alive should a listener cause the core to let
        // go of it.
        if (intrusive_ptr<EventDispatcher> dispatcher = getDispatcher()) {
            dispatcher->dispatchEvent(&raw);
            // Stopping the raw event in either way skips everything below, so a stopped SDL_QUIT
            // does not set quit.
            if (raw.stopsPropagation || raw.stopsImmediatePropagation)
                return;
        }
    }

    PointerInput& pointers = PointerInput::instance();
    switch (event.type) {
        case SDL_QUIT:
        case SDL_APP_TERMINATING:
            quit = true;
            break;
        // The active flag follows minimizing and restoring; a mere loss of focus leaves it as it
        // is.
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_MINIMIZED)
                detail::PlatformState::instance().active = false;
            else if (event.window.event == SDL_WINDOWEVENT_RESTORED)
                detail::PlatformState::instance().active = true;
            break;
        case SDL_KEYDOWN:
            dispatchKey(stage.get(), KeyEvent::KEY_DOWN, event);
            break;
        case SDL_KEYUP:
            dispatchKey(stage.get(), KeyEvent::KEY_UP, event);
            break;
        case SDL_MOUSEMOTION:
            if (isMouseApi())
                pointers.handleMouseMotion(stage.get(), event.motion);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (isMouseApi())
                pointers.handleMouseButton(stage.get(), event.button, event.type == SDL_MOUSEBUTTONDOWN);
            break;
        case SDL_MOUSEWHEEL:
            pointers.handleMouseWheel(stage.get(), event.wheel);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION:
            if (isTouchApi())
                pointers.handleFinger(stage.get(), event.tfinger, event.type);
            break;
        default:
            break;
    }
}

bool beginRendering(SDL_Window* window) {
    if (!window)
        window = getWindow();
    // The context is made current before the readiness check, so it is in place for the
    // post-process tasks below.
    if (window && getGLContext())
        SDL_GL_MakeCurrent(window, getGLContext());
    if (!isRendererReady())
        return false;
    // Taken before the post-process tasks, so their time counts towards the frame's duration.
    IVideoDriver::_stats.start = getTimeMS();
    runPostProcessTasks();
    return true;
}

void swapDisplayBuffers(SDL_Window* window) {
    SDL_GLContext context = getGLContext();
    if (!context)
        return;
    if (!window)
        window = getWindow();
    // Code that drew since beginRendering() may have made another window current, so the context
    // is bound again before the swap.
    if (SDL_GL_MakeCurrent(window, context) != 0) {
        log::errorFormatted("SDL_GL_MakeCurrent(): %s", SDL_GetError());
        throw std::runtime_error("SDL_GL_MakeCurrent");
    }
    SDL_GL_SwapWindow(window);
    detail::PlatformState& state = detail::PlatformState::instance();
    // Must follow the swap, so that the fence lies behind this frame's commands. A wait for an
    // older fence happens here and is part of the duration; the sleep at the end is not: a start
    // at 1000 and a return from the pacer at 1012 give 12, even if 4 ms of sleep follow.
    state.pacer.afterSwap();
    IVideoDriver::_stats.duration = getTimeMS() - IVideoDriver::_stats.start;
    // Where the swap itself waits for no vertical sync, the frame's turn.
    const SwapRateLimit::Clock::duration wait = state.swapLimit.afterSwap(SwapRateLimit::Clock::now());
    if (wait > SwapRateLimit::Clock::duration::zero())
        std::this_thread::sleep_for(wait);
}

}  // namespace engine::platform
