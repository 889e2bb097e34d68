// The eases scripts reach through oxy.Tween.calcEase against the published
// Penner equations (double precision), and the elastic eases' figures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "engine/scene/elastic_ease.h"
#include "engine/scene/tween.h"
#include "tests/lua/events/world_helpers.h"
#include "tests/support/penner_reference.h"

namespace {

using test_support::bounceOut;
using test_support::kPi;

// Penner's elastic out with amplitude 1, period p and the base of the decay.
double elasticOut(double t, double base, double p) {
    // A shift of a quarter period makes the sine -1 at t = 0, where the decay is 1, so the curve
    // starts at exactly -1 + 1 = 0.
    const double s = p / 4;
    // The end is not forced to 1, as the decay is still above 0 at t = 1.
    return std::pow(base, -10 * t) * std::sin((t - s) * (2 * kPi) / p) + 1;
}

// One ease under test: name is its key in oxy.Ease, id is what calcEase takes, and penner is the
// reference in double precision.
struct Curve {
    const char* name;
    int id;
    std::function<double(double)> penner;
};

// Builds an in-out ease from its in-ease: the first half is the curve at double speed and half
// height, the second its point mirror. With quadIn, 0.25 gives 0.25 / 2 = 0.125 and 0.75 gives 1 -
// 0.125 = 0.875.
double inOut(const std::function<double(double)>& in, double t) {
    return t < 0.5 ? in(2 * t) / 2 : 1 - in(2 - 2 * t) / 2;
}

const std::function<double(double)> quadIn = [](double t) { return t * t; };
const std::function<double(double)> cubicIn = [](double t) { return t * t * t; };
const std::function<double(double)> quartIn = [](double t) { return t * t * t * t; };
const std::function<double(double)> quintIn = [](double t) { return t * t * t * t * t; };
const std::function<double(double)> sineIn = [](double t) { return 1 - std::cos(t * kPi / 2); };
// Ends at 1 but starts at 2^-10, about 0.00098, and not at 0.
const std::function<double(double)> expoIn = [](double t) { return std::pow(2, 10 * (t - 1)); };
const std::function<double(double)> circIn = [](double t) { return 1 - std::sqrt(1 - t * t); };
// Dips below 0 before it rises: t = 0.5 gives 0.25 * (1.35079 - 1.70158), about -0.088. At t = 1
// the factors leave exactly the 1 it must end at.
const std::function<double(double)> backIn = [](double t) { return t * t * (2.70158 * t - 1.70158); };
const std::function<double(double)> bounceIn = [](double t) { return 1 - bounceOut(1 - t); };

// Must stay below the functions above: the table copies several of them while the file's globals
// are initialized, which happens in the order of their definition.
const Curve kCurves[] = {
    {"linear", 1, [](double t) { return t; }},
    {"inQuad", 2, quadIn}, {"outQuad", 3, [](double t) { return -t * (t - 2); }},
    {"inOutQuad", 4, [](double t) { return inOut(quadIn, t); }},
    {"inCubic", 6, cubicIn}, {"outCubic", 7, [](double t) { return std::pow(t - 1, 3) + 1; }},
    {"inOutCubic", 8, [](double t) { return inOut(cubicIn, t); }},
    {"inQuart", 10, quartIn}, {"outQuart", 11, [](double t) { return 1 - std::pow(t - 1, 4); }},
    {"inOutQuart", 12, [](double t) { return inOut(quartIn, t); }},
    {"inQuint", 14, quintIn}, {"outQuint", 15, [](double t) { return std::pow(t - 1, 5) + 1; }},
    {"inOutQuint", 16, [](double t) { return inOut(quintIn, t); }},
    {"inSin", 18, sineIn}, {"outSin", 19, [](double t) { return std::sin(t * kPi / 2); }},
    {"inOutSin", 20, [](double t) { return -(std::cos(kPi * t) - 1) / 2; }},
    // The terminal's exponential in-ease is not forced to 0 at t = 0.
    {"inExpo", 22, expoIn}, {"outExpo", 23, [](double t) { return 1 - std::pow(2, -10 * t); }},
    {"inCirc", 26, circIn}, {"outCirc", 27, [](double t) { return std::sqrt(1 - (t - 1) * (t - 1)); }},
    {"inOutCirc", 28, [](double t) { return inOut(circIn, t); }},
    {"inBack", 30, backIn}, {"outBack", 31, [](double t) { return 1 - backIn(1 - t); }},
    {"inBounce", 34, bounceIn}, {"outBounce", 35, bounceOut},
    {"inOutBounce", 36, [](double t) { return inOut(bounceIn, t); }},
    {"outElastic", 102, [](double t) { return elasticOut(t, 2, 0.3); }},
    {"inElastic", 101, [](double t) { return 1 - elasticOut(1 - t, 2, 0.3); }},
    {"inOutElastic", 103,
     [](double t) { return t <= 0.5 ? 0.5 * (1 - elasticOut(1 - 2 * t, 2, 0.3)) : 1 - 0.5 * (1 - elasticOut(2 * t - 1, 2, 0.3)); }},
    {"outElastic_2", 105, [](double t) { return elasticOut(t, 1.8, 0.43); }},
    {"inElastic_2", 104, [](double t) { return 1 - elasticOut(1 - t, 1.8, 0.43); }},
    {"inOutElastic_2", 106,
     [](double t) { return t <= 0.5 ? 0.5 * (1 - elasticOut(1 - 2 * t, 1.8, 0.43)) : 1 - 0.5 * (1 - elasticOut(2 * t - 1, 1.8, 0.43)); }},
};

TEST(EaseCurves, EveryEaseFollowsItsPublishedEquation) {
    auto world = events_test::makeWorld();  // installs the elastic eases
    for (const Curve& curve : kCurves) {
        // Runs from 0.025 to 1 in steps of 1/40. The start, t = 0, is left out here; the figures
        // in the next test cover it for the two elastic out-eases.
        for (int step = 1; step <= 40; ++step) {
            const double t = step / 40.0;
            const double expected = curve.penner(t);
            const float got = engine::Tween::calcEase(curve.id, static_cast<float>(t));
            // The reference is computed in double and the ease returns a float, so they are
            // compared within a tolerance and not for equality.
            EXPECT_NEAR(got, expected, 2e-5) << curve.name << " at " << t;
        }
        // The same through Lua, by name, to the last bit of the float.
        char native[32];
        // Nine significant digits tell any two floats apart, so equal text means equal values.
        // 0.25 is exact in binary, so the float here and Lua's number are the same input.
        std::snprintf(native, sizeof native, "%.9g", static_cast<double>(engine::Tween::calcEase(curve.id, 0.25f)));
        EXPECT_EQ(events_test::eval(*world, "return string.format('%.9g', oxy.Tween.calcEase(oxy.Ease." +
                                                std::string(curve.name) + ", 0.25))"),
                  native)
            << curve.name;
    }
}

TEST(EaseCurves, ElasticFiguresInSinglePrecision) {
    struct Figure {
        int id;
        float t;
        float value;
    };
    // out(0) is exactly 0 (s/P is a quarter period), the in-eases reach 1.
    const Figure figures[] = {
        {102, 0.0f, 0.0f}, {101, 1.0f, 1.0f}, {105, 0.0f, 0.0f}, {104, 1.0f, 1.0f},
        {103, 0.5f, 0.5f}, {106, 0.5f, 0.5f}, {100, 0.3f, 0.3f}, {107, 0.3f, 0.3f}, {0, 0.7f, 0.7f},
    };
    // The ids 100, 107 and 0 lie outside the elastic range 101 to 106 and are expected to give the
    // progress back unchanged.
    for (const Figure& f : figures)
        EXPECT_NEAR(engine::elasticEase(f.id, f.t), f.value, 1e-7f) << f.id << " at " << f.t;
    // By the formula, (1 - 0.075) / 0.3 is 3.0833 turns, whose sine is 0.5; times 2^-10 that is
    // 0.000488 above 1.
    EXPECT_NEAR(engine::elasticEase(102, 1.0f), 1.000488f, 1e-6f);
    // The same with base 1.8 and period 0.43: the decay is about 0.0028 and the sine about 0.457,
    // which leaves 0.001281.
    EXPECT_NEAR(engine::elasticEase(105, 1.0f), 1.001281f, 1e-6f);
    // The single-precision result is bit-exact with the float formula.
    const float u = 0.37f;
    // The constants and the order of operations matter, since regrouping float arithmetic can
    // change the last bit and the comparison allows no tolerance. 0.075 is the quarter of the
    // period 0.3.
    const float out = std::pow(2.0f, -10.0f * u) * std::sin(6.2831855f * (u - 0.075f) / 0.3f) + 1.0f;
    EXPECT_EQ(engine::elasticEase(102, u), out);
    // A NaN progress takes the second half of the in-out ease and stays NaN.
    EXPECT_TRUE(std::isnan(engine::elasticEase(103, std::nanf(""))));
}

}  // namespace
