#pragma once
// Truncation of a double to an int that stays defined for every value: a
// cast of one beyond the int range (a layout position that an extreme
// spacing carries far out, a script's huge or infinite number) is undefined.
#include <climits>
#include <cmath>

namespace engine {

// Truncation toward zero, clamped to the int range; 0 for a NaN.
inline int truncateClamped(double value) {
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return INT_MAX;
    if (value <= -2147483648.0)
        return INT_MIN;
    return int(value);
}

}  // namespace engine
