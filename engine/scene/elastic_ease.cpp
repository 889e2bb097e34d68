/*
 * Builds all six curves from one decaying sine, elasticOut: ease-in mirrors it, and in-out joins
 * two half-size copies that meet at 0.5.
 */
#include "engine/scene/elastic_ease.h"

#include <cmath>

namespace engine {
namespace {

struct ElasticShape {
    float base;
    float shift;
    float period;
};

constexpr float kTwoPi = 6.2831855f;

float elasticOut(const ElasticShape& s, float u) {
    return std::pow(s.base, -10.0f * u) * std::sin(kTwoPi * (u - s.shift) / s.period) + 1.0f;
}

}  // namespace

float elasticEase(int ease, float t) {
    if (ease < 101 || ease > 106)
        return t;
    // Each shift is a quarter of its period (0.3 / 4 = 0.075), so at u = 0 the sine is -1 and
    // elasticOut starts at 0.
    const ElasticShape shape = ease <= 103 ? ElasticShape{2.0f, 0.075f, 0.3f} : ElasticShape{1.8f, 0.1075f, 0.43f};
    // Ids repeat in threes: 104 gives 3 % 3 = 0, ease-in again.
    switch ((ease - 101) % 3) {
    case 0:  // in
        return 1.0f - elasticOut(shape, 1.0f - t);
    case 1:  // out
        return elasticOut(shape, t);
    default:  // in-out; a NaN t takes the second branch
        if (0.5f >= t)
            return 0.5f * (1.0f - elasticOut(shape, 1.0f - 2.0f * t));
        return 1.0f - 0.5f * (1.0f - elasticOut(shape, 1.0f - (2.0f - 2.0f * t)));
    }
}

}  // namespace engine
