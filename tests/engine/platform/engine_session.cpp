/*
 * Starts the engine for a test and feeds it hand-made input. The constructor has to choose the
 * video driver and pin the GL driver before it initialises the platform, and it keeps the result
 * and the error text for the test to check. The push functions stamp an event with the id of the
 * engine's window and leave it in SDL's queue, so nothing happens until the queue is next read.
 */
#include "engine_session.h"

#include <cstdlib>

#include "engine/platform/frame_update.h"
#include "tests/support/gl/gl_test_context.h"

namespace engine::test {
namespace {

// SDL gives no window the id 0, so it stands for "no window" here.
Uint32 windowId() { return platform::getWindow() ? SDL_GetWindowID(platform::getWindow()) : 0; }

}  // namespace

platform::InitOptions EngineSession::defaultOptions() {
    platform::InitOptions options;
    options.windowWidth = 64;
    options.windowHeight = 48;
    options.title = "engine test";
    options.alphaSize = 8;
    return options;
}

EngineSession::EngineSession(const platform::InitOptions& options) {
    // The final 0 keeps a driver already set in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // The engine's release ends with SDL_Quit, which unloads the GL driver.
    pinGlDriver();
    _ok = platform::init(&options, _error);
    if (_ok)
        drainSdlEvents();
}

EngineSession::~EngineSession() { platform::release(); }

// Pumping first brings pending system events into the queue, so that the flush drops those too.
void drainSdlEvents() {
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

void pushMouseMotion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = windowId();
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
}

void pushMouseButton(bool down, Uint8 button, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = windowId();
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}

void pushMouseWheel(int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = windowId();
    e.wheel.y = y;
    SDL_PushEvent(&e);
}

void pushFinger(Uint32 type, SDL_FingerID finger, float x, float y, float pressure) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    e.tfinger.pressure = pressure;
    e.tfinger.windowID = windowId();
    SDL_PushEvent(&e);
}

void pushKey(bool down, SDL_Scancode scancode) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = windowId();
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    // The key code and modifiers stay 0: only code that reads the scancode can tell these keys
    // apart.
    e.key.keysym.scancode = scancode;
    SDL_PushEvent(&e);
}

void pushWindowEvent(Uint8 windowEvent) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = windowId();
    e.window.event = windowEvent;
    SDL_PushEvent(&e);
}

}  // namespace engine::test
