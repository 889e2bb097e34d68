#pragma once
// The window's pointer points through the cabinet's touch calibration
// (engine/core/touch_calibration.h), measured against the core window's
// size at the moment of the event. Main thread only.
#include <SDL2/SDL.h>

#include "engine/core/geometry.h"

namespace engine::platform {

// A point in window pixels through the calibration; unchanged while it is off.
Vector2 calibrateWindowPoint(float x, float y);
// An SDL finger point (fractions of the window) into window pixels.
Vector2 calibrateFingerPoint(const SDL_TouchFingerEvent& finger);

}  // namespace engine::platform
