#pragma once
// The cabinet's touch calibration: raw pointer coordinates, as fractions of
// the window, may have their axes exchanged and a sub-range of each axis
// stretched onto the whole window. The accounting memory keeps the values
// and hands them back at its check; its script API sets them here; the
// window's pointer input maps its points through them
// (engine/platform/window_calibration.h). Main thread only.
#include "engine/core/geometry.h"

namespace engine {

struct TouchCalibration {
    bool swapped = false;
    float x_min = 0.0f;
    float x_max = 1.0f;
    float y_min = 0.0f;
    float y_max = 1.0f;
    float x_range = 1.0f;
    float y_range = 1.0f;
    bool enabled = false;
};

void setTouchCalibration(bool swapped, float x_min, float x_max, float y_min, float y_max);
// The identity bounds (x 0 to 1, y 0 to 1) always leave the calibration off:
// they would change nothing but the axis exchange.
void enableTouchCalibration(bool on);
// Writes each bound whose pointer is not null.
void getTouchCalibration(float* x_min, float* x_max, float* y_min, float* y_max);
const TouchCalibration& getTouchCalibrationState();

// The mappings themselves, for a given calibration and window size.
Vector2 calibratePoint(const TouchCalibration& calibration, float x, float y, int width, int height);
Vector2 calibrateFraction(const TouchCalibration& calibration, float u, float v, int width, int height);

}  // namespace engine
