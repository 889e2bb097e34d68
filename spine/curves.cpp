#include <algorithm>
#include <cmath>

#include "spine/animation.h"

namespace spine {

CurveTimeline::CurveTimeline(TimelineType type, size_t frameCount)
    : Timeline(type), _types(frameCount, Linear), _points(frameCount * 4, 0.0f) {}

void CurveTimeline::setLinear(size_t frame) { _types[frame] = Linear; }
void CurveTimeline::setStepped(size_t frame) { _types[frame] = Stepped; }

void CurveTimeline::setCurve(size_t frame, float cx1, float cy1, float cx2, float cy2) {
    _types[frame] = Bezier;
    float* p = &_points[frame * 4];
    p[0] = std::clamp(cx1, 0.0f, 1.0f);
    p[1] = cy1;
    p[2] = std::clamp(cx2, 0.0f, 1.0f);
    p[3] = cy2;
}

namespace {

// One coordinate of the cubic Bézier from 0 to 1 with inner points p1, p2.
float bezier(float t, float p1, float p2) {
    const float u = 1 - t;
    return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
}

}  // namespace

float CurveTimeline::getCurvePercent(size_t frame, float percent) const {
    percent = std::clamp(percent, 0.0f, 1.0f);
    switch (_types[frame]) {
    case Stepped:
        return 0;
    case Bezier: {
        // x(t) rises monotonically (the inner x values are in 0..1): find t
        // with x(t) = percent by bisection, then answer y(t).
        const float* p = &_points[frame * 4];
        float low = 0, high = 1, t = percent;
        for (int i = 0; i < 40; ++i) {
            const float x = bezier(t, p[0], p[2]);
            if (std::fabs(x - percent) < 1e-6f)
                break;
            if (x < percent)
                low = t;
            else
                high = t;
            t = (low + high) / 2;
        }
        return bezier(t, p[1], p[3]);
    }
    default:
        return percent;
    }
}

}  // namespace spine
