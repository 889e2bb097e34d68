/*
 * Converts script numbers and engine times to 32-bit integers; truncateClamped makes the final
 * cut, after float rounding or a ceiling check.
 */
#include "lua/events/tween_arguments.h"

#include "engine/core/clamped_int.h"

namespace lua::events::tween_args {

int32_t roundMs(lua_Number value) {
    const float sum = static_cast<float>(value) + 0.5f;
    return engine::truncateClamped(static_cast<double>(sum));
}

int32_t elapsedMs(double elapsed) {
    if (elapsed > 1073741824.0)
        return 1073741823;
    return engine::truncateClamped(elapsed);
}

}  // namespace lua::events::tween_args
