/*
 * Refuses a text equal to the last admitted one until _quietMs have passed since that one.
 */
#include "net/terminal/repeat_limiter.h"

namespace vek::int_network {

bool RepeatLimiter::admit(const std::string& text, int64_t nowMs) {
    if (!_last.empty() && text == _last && nowMs - _lastAt < _quietMs)
        return false;
    _last = text;
    _lastAt = nowMs;
    return true;
}

}  // namespace vek::int_network
