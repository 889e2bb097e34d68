// Truncation to an int at and beyond the ends of its range, where a cast is
// undefined (the sanitizer build halts on one).
#include "engine/core/clamped_int.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {

TEST(TruncateClamped, TruncatesTowardZeroInsideTheRangeAndHoldsToItsEndsOutside) {
    const double infinity = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        int expected;
    } cases[] = {
        {1.9, 1},
        {-1.9, -1},
        {2147483646.5, 2147483646},
        {2147483647.0, INT_MAX},
        {2147483647.9, INT_MAX},
        {2147483648.0, INT_MAX},
        {-2147483648.0, INT_MIN},
        {-2147483648.9, INT_MIN},
        {-2147483647.5, -2147483647},
        {-4e9, INT_MIN},
        {1e300, INT_MAX},
        {infinity, INT_MAX},
        {-infinity, INT_MIN},
        {std::nan(""), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(engine::truncateClamped(c.value), c.expected) << c.value;
}

}  // namespace
