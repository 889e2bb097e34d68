// The built-in ease curves. Every family is given by its "in" curve; the
// "out", "inOut" and "outIn" forms are derived from it. All arithmetic is
// single precision, as the tweens that use the curves run in float.
#include <cmath>

#include "engine/scene/tween.h"

namespace engine {
namespace {

constexpr float kHalfPi = 1.5707964f;

Tween::CustomEaseFunction gCustomEase = nullptr;

enum class Family { Quad, Cubic, Quart, Quint, Sin, Expo, Circ, Back, Bounce };

float bounceOut(float u) {
    constexpr float k = 2.75f;
    constexpr float s = 7.5625f;
    if (u < 1.0f / k)
        return s * u * u;
    if (u < 2.0f / k) {
        const float v = u - 1.5f / k;
        return s * v * v + 0.75f;
    }
    if (u < 2.5f / k) {
        const float v = u - 2.25f / k;
        return s * v * v + 0.9375f;
    }
    const float v = u - 2.625f / k;
    return s * v * v + 0.984375f;
}

float easeIn(Family family, float t) {
    switch (family) {
        case Family::Quad:
            return t * t;
        case Family::Cubic:
            return t * t * t;
        case Family::Quart:
            return std::pow(t, 4.0f);
        case Family::Quint:
            return std::pow(t, 5.0f);
        case Family::Sin:
            return 1.0f - std::cos(t * kHalfPi);
        // Unlike the usual curve it is not forced to 0 at t = 0: it starts at 2^-10.
        case Family::Expo:
            return std::pow(2.0f, (t - 1.0f) * 10.0f);
        case Family::Circ:
            return 1.0f - std::sqrt(1.0f - t * t);
        case Family::Back:
            return t * t * (2.70158f * t - 1.70158f);
        case Family::Bounce:
            return 1.0f - bounceOut(1.0f - t);
    }
    return t;
}

float easeInOut(Family family, float t) {
    if (t <= 0.5f)
        return easeIn(family, t * 2.0f) * 0.5f;
    return 1.0f - easeIn(family, 2.0f - t * 2.0f) * 0.5f;
}

}  // namespace

float Tween::calcEase(int ease, float t) {
    if (ease == ease_linear)
        return t;
    if (ease > ease_linear && ease < ease_count) {
        const auto family = static_cast<Family>((ease - ease_inQuad) / 4);
        switch ((ease - ease_inQuad) % 4) {
        case 0: return easeIn(family, t);
        case 1: return 1.0f - easeIn(family, 1.0f - t);
        // The outIn ids give the same curve as the inOut ids of their family;
        // scripts rely on that, so it is kept.
        default: return easeInOut(family, t);
        }
    }
    if (gCustomEase)
        return gCustomEase(ease, t);
    return t;
}

void Tween::setCustomEaseFunction(CustomEaseFunction function) { gCustomEase = function; }

}  // namespace engine
