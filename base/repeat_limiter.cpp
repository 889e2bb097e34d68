/*
 * Counts failures; admit and due both hand the count out through take.
 */
#include "base/repeat_limiter.h"

namespace base {

unsigned RepeatLimiter::admit(int64_t nowMs) {
    ++_counted;
    // With `_quietMs` 1000 and a line at 5000, 5999 gives 0, 6000 the count.
    return !_written || nowMs - _lastAt >= _quietMs ? take(nowMs) : 0;
}

unsigned RepeatLimiter::due(int64_t nowMs) {
    return _counted > 0 && _written && nowMs - _lastAt >= _quietMs ? take(nowMs) : 0;
}

unsigned RepeatLimiter::take(int64_t nowMs) {
    const unsigned counted = _counted;
    _counted = 0;
    _written = true;
    _lastAt = nowMs;
    return counted;
}

}  // namespace base
