#pragma once
// Pieces of Robert Penner's published easing equations that more than one
// test compares the engine's eases against, computed in double precision.

namespace test_support {

constexpr double kPi = 3.14159265358979323846;

// Penner's bounce out.
inline double bounceOut(double t) {
    if (t < 1 / 2.75)
        return 7.5625 * t * t;
    if (t < 2 / 2.75) {
        t -= 1.5 / 2.75;
        return 7.5625 * t * t + 0.75;
    }
    if (t < 2.5 / 2.75) {
        t -= 2.25 / 2.75;
        return 7.5625 * t * t + 0.9375;
    }
    t -= 2.625 / 2.75;
    return 7.5625 * t * t + 0.984375;
}

}  // namespace test_support
