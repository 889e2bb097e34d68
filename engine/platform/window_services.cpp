// The small platform services around the core window: full-screen switching,
// display and drawable sizes, the input switches and the quit request.
#include "engine/platform/core.h"
#include "engine/platform/platform_state.h"

namespace engine::platform {

using detail::PlatformState;

SDL_Window* getWindow() { return PlatformState::instance().window; }
SDL_GLContext getGLContext() { return PlatformState::instance().context; }
const InitOptions& getInitOptions() { return PlatformState::instance().options; }
bool isInitialized() { return PlatformState::instance().initialized; }
bool isTouchApi() { return PlatformState::instance().touchApi; }
bool isMouseApi() { return PlatformState::instance().mouseApi; }
bool isActive() { return PlatformState::instance().active; }

bool isFullscreen() {
    SDL_Window* window = PlatformState::instance().window;
    // SDL_WINDOW_FULLSCREEN_DESKTOP contains the SDL_WINDOW_FULLSCREEN bit, so this one test is
    // true for both kinds of full screen.
    return window && (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
}

// Mode 1 only enters full screen and mode 0 only leaves it, doing nothing when the window is
// already there; another value, such as 2, flips the current state.
void toggleFullscreen(int mode) {
    SDL_Window* window = PlatformState::instance().window;
    if (!window)
        return;
    const bool full = isFullscreen();
    if ((mode == 1 && full) || (mode == 0 && !full))
        return;

    Rect& saved = PlatformState::instance().savedWindow;
    if (!full) {
        const int display = SDL_GetWindowDisplayIndex(window);
        SDL_GetWindowSize(window, &saved.w, &saved.h);
        SDL_GetWindowPosition(window, &saved.x, &saved.y);
        // Kept as the outer frame's position, which is what SDL_SetWindowPosition takes.
        int top = 0, left = 0;
        // A position of (100, 130) with a left border of 2 and a top border of 30 is saved as (98,
        // 100); if SDL can't tell the borders, it stays as reported.
        if (SDL_GetWindowBordersSize(window, &top, &left, nullptr, nullptr) == 0) {
            saved.x -= left;
            saved.y -= top;
        }
        SDL_Rect bounds{};
        if (display >= 0 && SDL_GetDisplayBounds(display, &bounds) == 0)
            SDL_SetWindowSize(window, bounds.w, bounds.h);
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        // Full screen ends first, so that the saved size and position apply to the ordinary
        // window.
        SDL_SetWindowFullscreen(window, 0);
        SDL_SetWindowSize(window, saved.w, saved.h);
        SDL_SetWindowPosition(window, saved.x, saved.y);
    }
    SDL_SetWindowInputFocus(window);
}

VectorT2<int> refreshDrawableSize() {
    int width = 0, height = 0;
    if (SDL_Window* window = PlatformState::instance().window)
        SDL_GL_GetDrawableSize(window, &width, &height);
    core::setDrawableSize(width, height);
    return VectorT2<int>(width, height);
}

VectorT2<int> getDisplaySize() {
    SDL_Window* window = PlatformState::instance().window;
    int width = 0, height = 0;
    if (window) {
        const int display = SDL_GetWindowDisplayIndex(window);
        SDL_Rect bounds{};
        if (display >= 0 && SDL_GetDisplayUsableBounds(display, &bounds) == 0) {
            width = bounds.w;
            height = bounds.h;
        }
    }
    // A missing window, display index or bounds leaves zeros here. The fallback also updates the
    // core's drawable size, and without a window it still gives (0, 0).
    if (width == 0 || height == 0)
        return refreshDrawableSize();
    return VectorT2<int>(width, height);
}

// SDL copies the event into its queue, so the local one may go out of scope, and the call returns
// without waiting for the quit to be handled.
void requestQuit() {
    SDL_Event event{};
    event.type = SDL_QUIT;
    event.quit.timestamp = SDL_GetTicks();
    SDL_PushEvent(&event);
}

std::string getPackage() { return "unknown"; }
std::string getDeviceName() { return std::string(); }
// The rectangle is left unwritten, so a caller has to check the result before reading it.
bool getSafeArea(Rect*) { return false; }

void sleep(uint32_t milliseconds) { SDL_Delay(milliseconds); }
}  // namespace engine::platform
