#pragma once
// How a property tween computes the value at a percent between its start and
// end values. Percent may leave 0..1 (back and elastic eases overshoot), so
// 8-bit values are clamped to 0..255 instead of wrapping round.
#include <cmath>
#include <cstdint>

#include "engine/core/color.h"

namespace engine {

inline float interpolate(float start, float end, float percent) { return start + percent * (end - start); }

inline double interpolate(double start, double end, float percent) { return start + percent * (end - start); }

// Clamped to 0..255, then truncated; a value that is not a number stays at the start.
inline uint8_t interpolateChannel(uint8_t start, uint8_t end, float percent) {
    const float v = float(start) + percent * (float(end) - float(start));
    if (std::isnan(v))
        return start;
    if (v <= 0.0f)
        return 0;
    if (v >= 255.0f)
        return 255;
    return static_cast<uint8_t>(v);
}

inline uint8_t interpolate(uint8_t start, uint8_t end, float percent) {
    return interpolateChannel(start, end, percent);
}

// Each of the four channels on its own.
inline Color interpolate(const Color& start, const Color& end, float percent) {
    return Color(interpolateChannel(start.r(), end.r(), percent), interpolateChannel(start.g(), end.g(), percent),
                 interpolateChannel(start.b(), end.b(), percent), interpolateChannel(start.a(), end.a(), percent));
}

// Folds a value into [lower, upper]: one that runs past one end re-enters
// from the other. Upper itself is kept as it is. An empty or inverted range
// (or a value that is not a number) leaves the value unchanged rather than
// dividing by zero.
inline float wrapIntoRange(float v, float lower, float upper) {
    const float span = upper - lower;
    if (!(span > 0.0f) || !std::isfinite(span) || !std::isfinite(v))
        return v;
    if (v < lower)
        return upper - std::fmod(lower - v, span);
    if (v > upper)
        return std::fmod(v - upper, span) + lower;
    return v;
}

}  // namespace engine
