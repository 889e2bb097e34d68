/*
 * One shared calibration is filled by the setters and read through a reference, while the mapping
 * functions work on whichever calibration they are given. Points become window fractions, are
 * optionally exchanged, then stretched from the calibrated bounds to the window size.
 */
#include "engine/core/touch_calibration.h"

namespace engine {
namespace {

TouchCalibration calibration;

}  // namespace

void setTouchCalibration(bool swapped, float x_min, float x_max, float y_min, float y_max) {
    calibration.swapped = swapped;
    calibration.x_min = x_min;
    calibration.x_max = x_max;
    calibration.y_min = y_min;
    calibration.y_max = y_max;
    calibration.x_range = x_max - x_min;
    calibration.y_range = y_max - y_min;
}

void enableTouchCalibration(bool on) {
    const bool identity =
        calibration.x_min == 0.0f && calibration.x_max == 1.0f && calibration.y_min == 0.0f && calibration.y_max == 1.0f;
    // The bounds are examined only at this call, so set them before enabling.
    calibration.enabled = on && !identity;
}

void getTouchCalibration(float* x_min, float* x_max, float* y_min, float* y_max) {
    if (x_min)
        *x_min = calibration.x_min;
    if (x_max)
        *x_max = calibration.x_max;
    if (y_min)
        *y_min = calibration.y_min;
    if (y_max)
        *y_max = calibration.y_max;
}

const TouchCalibration& getTouchCalibrationState() { return calibration; }

Vector2 calibrateFraction(const TouchCalibration& c, float u, float v, int width, int height) {
    if (!c.enabled)
        return Vector2(u * float(width), v * float(height));
    // Exchanged before the bounds apply, so the x bounds act on the incoming v.
    if (c.swapped) {
        const float t = u;
        u = v;
        v = t;
    }
    // A zero range would divide by zero; every point goes to the corner instead.
    if (c.x_range == 0.0f || c.y_range == 0.0f)
        return Vector2(0.0f, 0.0f);
    // With x bounds 0.25 to 0.75 and width 1000, u = 0.5 gives 500 and u = 0.25 gives 0. Nothing
    // is clamped: u = 0 gives -500.
    return Vector2((u - c.x_min) / c.x_range * float(width), (v - c.y_min) / c.y_range * float(height));
}

Vector2 calibratePoint(const TouchCalibration& c, float x, float y, int width, int height) {
    // Without a usable window size there are no fractions to map.
    if (!c.enabled || width <= 0 || height <= 0)
        return Vector2(x, y);
    // Pixels become fractions here, and the result is in pixels again.
    return calibrateFraction(c, x / float(width), y / float(height), width, height);
}

}  // namespace engine
