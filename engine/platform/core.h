#pragma once
// The engine core: the process's one SDL window and its GL context, the core
// event dispatcher, and the process-wide drawing objects (video driver,
// batching renderer, standard material). Brought up by init, torn down by
// release, with every GPU object dropped by reset and rebuilt by restore.
// Main thread only, except isMainThread.
//
// The main-thread queue, the main-thread identity, the drawable size and
// the clear colour are read by lower layers too, so they live in
// engine/core/core_state.h; the global update id is in engine/scene/update_id.h.
#include <SDL2/SDL.h>

#include <string>

#include "engine/core/core_state.h"
#include "engine/core/object.h"
#include "engine/core/rect.h"
#include "engine/platform/init_options.h"
#include "engine/scene/event_dispatcher.h"
#include "engine/scene/event_ids.h"
#include "engine/scene/update_id.h"

namespace engine::platform {

// Events the core sends on its own dispatcher (phase target, not bubbling).
// Just before the window is created.
constexpr int EVENT_WINDOW_CREATING = makeEventId(0x0A, 'c', 'P', 'W');
// Every SDL event that no raw hook consumed; the event's userData is the SDL_Event.
constexpr int EVENT_RAW_SDL = makeEventId(0x0A, 'c', 'S', 'y');
// At the start of release, before anything is torn down.
constexpr int EVENT_ENGINE_RELEASE = makeEventId(0x0A, 'c', 'E', 'x');

// Records the calling thread as the main thread and creates the core
// dispatcher if there is none. Called by main before anything else of the engine.
void initMainThread();
// The whole start-up; false with `error` filled when the window or the GL
// context cannot be made. Null options keep the defaults.
bool init(const InitOptions* options, std::string& error);
// Tears everything down; init may run again afterwards.
void release();
// Drops every GPU object, so that the GL context may go.
void reset();
// Rebuilds what reset dropped.
void restore();
bool isRendererReady();
// True between a successful init and release.
bool isInitialized();

intrusive_ptr<EventDispatcher> getDispatcher();
SDL_Window* getWindow();
SDL_GLContext getGLContext();
// The descriptor kept by the last init.
const InitOptions& getInitOptions();

bool isFullscreen();
// 1 full screen, 0 windowed, -1 toggle.
void toggleFullscreen(int mode);
// The usable size of the window's display, else the drawable size.
VectorT2<int> getDisplaySize();
// Asks SDL for the drawable size of the core window and stores it for
// getDrawableSize (core_state.h); (0, 0) without a window.
VectorT2<int> refreshDrawableSize();

bool isTouchApi();
bool isMouseApi();
// False while the window is minimised.
bool isActive();

// Opens a document path or address with the desktop opener and waits for it;
// the text is one argument of the opener, never part of a shell line.
void osExecute(const char* text);
// Pushes an SDL quit event, which ends the frame loop through update.
void requestQuit();
std::string getPackage();
std::string getDeviceName();
// There is no notch or rounded corner to avoid: always false, rect untouched.
bool getSafeArea(Rect* rect);

void sleep(uint32_t milliseconds);
}  // namespace engine::platform
