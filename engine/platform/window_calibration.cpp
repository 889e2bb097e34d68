#include "engine/platform/window_calibration.h"

#include "engine/core/touch_calibration.h"
#include "engine/platform/core.h"

namespace engine::platform {
namespace {

// The core window's size at the moment of the event; (0, 0) without a window.
void windowSize(int& width, int& height) {
    width = 0;
    height = 0;
    if (SDL_Window* window = getWindow())
        SDL_GetWindowSize(window, &width, &height);
}

}  // namespace

Vector2 calibrateWindowPoint(float x, float y) {
    int width, height;
    windowSize(width, height);
    return calibratePoint(getTouchCalibrationState(), x, y, width, height);
}

Vector2 calibrateFingerPoint(const SDL_TouchFingerEvent& finger) {
    int width, height;
    windowSize(width, height);
    return calibrateFraction(getTouchCalibrationState(), finger.x, finger.y, width, height);
}

}  // namespace engine::platform
