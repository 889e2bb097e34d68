#pragma once
// The engine's part of every frame: the input step (keyboard snapshot,
// messages of other threads, SDL events turned into engine, key and touch
// events), begin-rendering and the buffer swap; plus the raw SDL event hooks
// through which an actor can take events before the engine sees them.
// Main thread only.
#include <SDL2/SDL.h>

#include <functional>

#include "engine/scene/stage.h"

namespace engine::platform {

// The frame's input step; true when the application was asked to quit.
bool update();
// Handles one SDL event; sets quit for a quit or terminate request.
void handleSdlEvent(SDL_Event& event, bool& quit);

// A hook returning true consumes the event: nothing else sees it.
using RawEventHook = std::function<bool(SDL_Event&)>;
// Appends a hook; the actor is only a key for removal.
void addEventHandler(const void* actor, RawEventHook hook);
// Removes every hook of the actor, keeping the order of the others.
void removeEventHandler(const void* actor);

// Makes the GL context current on the window (the core window when null);
// false while the renderer is not ready, when nothing may be drawn.
bool beginRendering(SDL_Window* window = nullptr);
// Shows the drawn frame; throws std::runtime_error("SDL_GL_MakeCurrent")
// when the context cannot be made current. Nothing happens without a context.
void swapDisplayBuffers(SDL_Window* window = nullptr);

// Routes the window's events to the stage (the process-wide stage takes
// the events of windows without one). The window keeps a reference to the
// stage until it is associated anew or the engine is released.
void associateStageWithWindow(Stage* stage, SDL_Window* window);
// The stage associated with the window, or null.
Stage* getStageOfWindow(SDL_Window* window);
// Drops every window-stage association (engine release).
void clearWindowStages();

}  // namespace engine::platform
