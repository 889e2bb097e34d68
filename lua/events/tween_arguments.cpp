#include "lua/events/tween_arguments.h"

#include <climits>
#include <cmath>

namespace lua::events::tween_args {
namespace {

int32_t truncateToInt(double value) {
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

}  // namespace

int32_t roundMs(lua_Number value) {
    const float sum = static_cast<float>(value) + 0.5f;
    return truncateToInt(static_cast<double>(sum));
}

int32_t elapsedMs(double elapsed) {
    if (elapsed > 1073741824.0)
        return 1073741823;
    return truncateToInt(elapsed);
}

}  // namespace lua::events::tween_args
