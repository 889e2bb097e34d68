#pragma once
// A running engine for the tests of this folder: platform::init on SDL's
// offscreen video driver, released again when the object goes. Helpers
// push synthetic SDL events at the engine's window.
#include <SDL2/SDL.h>

#include <string>

#include "engine/platform/core.h"

namespace engine::test {

class EngineSession {
public:
    explicit EngineSession(const platform::InitOptions& options = defaultOptions());
    ~EngineSession();
    EngineSession(const EngineSession&) = delete;
    EngineSession& operator=(const EngineSession&) = delete;

    bool ok() const { return _ok; }
    const std::string& error() const { return _error; }

    // A small window, so that the offscreen driver's software GL stays quick.
    static platform::InitOptions defaultOptions();

private:
    bool _ok = false;
    std::string _error;
};

// Events addressed to the engine's window.
void pushMouseMotion(int x, int y);
void pushMouseButton(bool down, Uint8 button, int x, int y);
void pushMouseWheel(int y);
void pushFinger(Uint32 type, SDL_FingerID finger, float x, float y, float pressure = 1.0f);
void pushKey(bool down, SDL_Scancode scancode);
void pushWindowEvent(Uint8 windowEvent);
// Drops every event SDL queued by itself (window shown, focus, ...).
void drainSdlEvents();

}  // namespace engine::test
