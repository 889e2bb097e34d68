#pragma once
// The layout keeps positions as floats, which an extreme style (a kerning
// or line offset near the limits of an int, repeated over many symbols or
// lines) carries past what an int holds. Truncated to whole pixels they are
// clamped to the int range, so such a text is laid out at the far edge
// instead of the conversion being undefined.
#include <climits>
#include <cmath>

namespace engine::text {

// Truncation toward zero, clamped to the int range; 0 for a NaN.
inline int wholePixels(double value) {
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return INT_MAX;
    if (value <= -2147483648.0)
        return INT_MIN;
    return int(value);
}

}  // namespace engine::text
