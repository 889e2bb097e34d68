// The built-in eases against the published Penner equations, computed here in
// double precision, and the places where the engine's curves knowingly differ.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "engine/scene/tween.h"
#include "tests/support/penner_reference.h"

namespace {

using engine::Tween;
using Curve = std::function<double(double)>;

using test_support::bounceOut;
using test_support::kPi;

// Penner's overshoot constant, which makes the back curves run about 10 % past their range.
constexpr double kBack = 1.70158;

// The ids of a family are consecutive: inId is the in curve, +1 out, +2 inOut and +3 outIn. An
// empty inOut means there is no reference to compare with, so it must be tested before it is
// called.
struct Family {
    const char* name;
    int inId;
    Curve in, out, inOut;
};

// Penner's equations with begin 0, change 1 and duration 1.
const std::vector<Family>& families() {
    // The order matters: the test of inOutBack takes the Back family by its index, 7.
    static const std::vector<Family> table = {
        {"Quad", Tween::ease_inQuad, [](double t) { return t * t; }, [](double t) { return -t * (t - 2); },
         [](double t) {
             // Doubling t maps each half of the run onto a length of 1. For t = 0.75: 1.5, less 1
             // is 0.5, and -0.5 * (0.5 * -1.5 - 1) = 0.875.
             t *= 2;
             if (t < 1)
                 return 0.5 * t * t;
             t -= 1;
             return -0.5 * (t * (t - 2) - 1);
         }},
        {"Cubic", Tween::ease_inCubic, [](double t) { return t * t * t; },
         [](double t) { return std::pow(t - 1, 3) + 1; },
         [](double t) {
             t *= 2;
             if (t < 1)
                 return 0.5 * t * t * t;
             // Measures from the end of the run, so t is negative here: 0.75 gives 1.5 - 2 = -0.5,
             // and 0.5 * (-0.125 + 2) = 0.9375.
             t -= 2;
             return 0.5 * (t * t * t + 2);
         }},
        {"Quart", Tween::ease_inQuart, [](double t) { return std::pow(t, 4); },
         [](double t) { return -(std::pow(t - 1, 4) - 1); },
         [](double t) {
             t *= 2;
             if (t < 1)
                 return 0.5 * std::pow(t, 4);
             t -= 2;
             // An even power loses the sign of t, hence the negative factor: -0.5 * (0.0625 - 2) =
             // 0.96875 at t = 0.75.
             return -0.5 * (std::pow(t, 4) - 2);
         }},
        {"Quint", Tween::ease_inQuint, [](double t) { return std::pow(t, 5); },
         [](double t) { return std::pow(t - 1, 5) + 1; },
         [](double t) {
             t *= 2;
             if (t < 1)
                 return 0.5 * std::pow(t, 5);
             t -= 2;
             return 0.5 * (std::pow(t, 5) + 2);
         }},
        {"Sin", Tween::ease_inSin, [](double t) { return 1 - std::cos(t * kPi / 2); },
         [](double t) { return std::sin(t * kPi / 2); }, [](double t) { return -0.5 * (std::cos(kPi * t) - 1); }},
        {"Expo", Tween::ease_inExpo, [](double t) { return t == 0 ? 0 : std::pow(2, 10 * (t - 1)); },
         [](double t) { return t == 1 ? 1 : 1 - std::pow(2, -10 * t); },
         [](double t) {
             // The formula below misses 0 and 1 slightly, so the reference returns the ends as
             // they are.
             if (t == 0 || t == 1)
                 return t;
             t *= 2;
             if (t < 1)
                 return 0.5 * std::pow(2, 10 * (t - 1));
             return 0.5 * (2 - std::pow(2, -10 * (t - 1)));
         }},
        {"Circ", Tween::ease_inCirc, [](double t) { return 1 - std::sqrt(1 - t * t); },
         [](double t) { return std::sqrt(1 - (t - 1) * (t - 1)); },
         [](double t) {
             t *= 2;
             if (t < 1)
                 return -0.5 * (std::sqrt(1 - t * t) - 1);
             // Without the shift the root would get a negative number: t = 1.5 gives 1 - 2.25, but
             // after the shift 1 - 0.25.
             t -= 2;
             return 0.5 * (std::sqrt(1 - t * t) + 1);
         }},
        {"Back", Tween::ease_inBack, [](double t) { return t * t * ((kBack + 1) * t - kBack); },
         [](double t) {
             t -= 1;
             return t * t * ((kBack + 1) * t + kBack) + 1;
         },
         nullptr},  // the engine's inOut differs: see below
        {"Bounce", Tween::ease_inBounce, [](double t) { return 1 - bounceOut(1 - t); }, bounceOut,
         [](double t) { return t < 0.5 ? (1 - bounceOut(1 - 2 * t)) * 0.5 : bounceOut(2 * t - 1) * 0.5 + 0.5; }},
    };
    return table;
}

std::vector<float> samples() {
    std::vector<float> ts;
    // Steps of 1/64 are exact in a float, so 0, 0.5 and 1 are hit precisely and can be compared
    // with ==. The two values added afterwards have no exact float form.
    for (int i = 0; i <= 64; ++i)
        ts.push_back(static_cast<float>(i) / 64.0f);
    ts.push_back(0.3f);
    ts.push_back(0.7f);
    return ts;
}

bool isExpoEnd(const Family& f, float t) { return f.inId == Tween::ease_inExpo && (t == 0.0f || t == 1.0f); }

TEST(Ease, LinearIsIdentity) {
    for (float t : samples())
        EXPECT_EQ(Tween::calcEase(Tween::ease_linear, t), t);
}

TEST(Ease, EveryFamilyFollowsPenner) {
    for (const Family& f : families()) {
        SCOPED_TRACE(f.name);
        for (float t : samples()) {
            SCOPED_TRACE(t);
            // At its ends the reference is forced to 0 and 1 while the engine's curve is not, so
            // these two points are left to a test of their own.
            if (isExpoEnd(f, t))
                continue;
            // The tolerance leaves room for float rounding against the double reference.
            EXPECT_NEAR(Tween::calcEase(f.inId, t), f.in(t), 2e-6);
            EXPECT_NEAR(Tween::calcEase(f.inId + 1, t), f.out(t), 2e-6);
            if (f.inOut) {
                EXPECT_NEAR(Tween::calcEase(f.inId + 2, t), f.inOut(t), 2e-6);
            }
        }
    }
}

TEST(Ease, OutInGivesTheInOutCurveOfItsFamily) {
    for (const Family& f : families()) {
        SCOPED_TRACE(f.name);
        // Exact equality, as both ids must give the same curve. Penner's own outIn would differ:
        // for Quad at 0.25 it is 0.375, not 0.125.
        for (float t : samples())
            EXPECT_EQ(Tween::calcEase(f.inId + 3, t), Tween::calcEase(f.inId + 2, t));
    }
    EXPECT_FLOAT_EQ(Tween::calcEase(Tween::ease_inOutQuad, 0.25f), 0.125f);
    EXPECT_FLOAT_EQ(Tween::calcEase(Tween::ease_outInQuad, 0.25f), 0.125f);
    EXPECT_FLOAT_EQ(Tween::calcEase(Tween::ease_inOutQuad, 0.75f), 0.875f);
    EXPECT_FLOAT_EQ(Tween::calcEase(Tween::ease_outInQuad, 0.75f), 0.875f);
}

TEST(Ease, ExpoIsNotForcedToItsEnds) {
    struct Case {
        int ease;
        float t;
        float expected;
    };
    // 2 to the power -10 is 0.0009765625, the amount by which the in and out curves miss an end.
    // The inOut curve is scaled by half and misses by half of that.
    const Case cases[] = {
        {Tween::ease_inExpo, 0.0f, 0.0009765625f},         {Tween::ease_inExpo, 1.0f, 1.0f},
        {Tween::ease_outExpo, 0.0f, 0.0f},                  {Tween::ease_outExpo, 1.0f, 1.0f - 0.0009765625f},
        {Tween::ease_inOutExpo, 0.0f, 0.00048828125f},      {Tween::ease_inOutExpo, 1.0f, 1.0f - 0.00048828125f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(Tween::calcEase(c.ease, c.t), c.expected) << c.ease << " at " << c.t;
}

TEST(Ease, InOutBackKeepsTheInCurvesOvershoot) {
    // Built from the in curve (overshoot 1.70158), not Penner's widened 2.5949.
    for (float t : samples()) {
        const double in = families()[7].in(2.0 * t);
        // The second half is the first one turned about the middle: at t = 0.75 it is 1 - in(0.5)
        // / 2.
        const double expected = t <= 0.5f ? in * 0.5 : 1 - families()[7].in(2.0 - 2.0 * t) * 0.5;
        EXPECT_NEAR(Tween::calcEase(Tween::ease_inOutBack, t), expected, 2e-6) << t;
    }
    // in(0.5) = 0.25 * (2.70158 * 0.5 - 1.70158) = -0.0876975, and half of that is the expected
    // value.
    EXPECT_NEAR(Tween::calcEase(Tween::ease_inOutBack, 0.25f), -0.04384875, 1e-6);
}

TEST(Ease, WorkedValues) {
    // The in curve is the mirrored out curve: 1 - bounceOut(0.5) = 1 - 0.765625.
    EXPECT_FLOAT_EQ(Tween::calcEase(Tween::ease_inBounce, 0.5f), 0.234375f);
    EXPECT_FLOAT_EQ(Tween::calcEase(Tween::ease_outBounce, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(Tween::calcEase(Tween::ease_outBack, 0.5f), 1.0876975f);
}

// A free function has no captures, so it counts its calls in a global.
float gCustomCalls = 0;
float recordingEase(int ease, float t) {
    ++gCustomCalls;
    // Adding the two arguments shows that both arrived: id 38 at 0.25 gives 38.25.
    return float(ease) + t;
}

TEST(Ease, IdsOutsideTheBuiltInOnesGoToTheCustomFunction) {
    const int ids[] = {0, 38, 101, 200, -1};
    // Without a custom function an unknown id behaves like the linear ease. This part needs the
    // hook to be unset when the test begins.
    for (int id : ids)
        EXPECT_EQ(Tween::calcEase(id, 0.25f), 0.25f) << "no custom function yet: " << id;

    Tween::setCustomEaseFunction(recordingEase);
    for (int id : ids)
        EXPECT_EQ(Tween::calcEase(id, 0.25f), float(id) + 0.25f) << id;
    EXPECT_EQ(gCustomCalls, 5);
    EXPECT_EQ(Tween::calcEase(Tween::ease_inQuad, 0.5f), 0.25f);  // built-ins do not ask it
    EXPECT_EQ(gCustomCalls, 5);
    // The hook is shared by the whole process. Left in place, it would answer unknown ids in tests
    // that run later.
    Tween::setCustomEaseFunction(nullptr);
}

}  // namespace
