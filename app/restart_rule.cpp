/*
 * Measures each failure against the one before: at ticks 0, 9000 and 18000 the third returns true.
 */
#include "app/restart_rule.h"

namespace host {

bool RestartRule::onFailure(uint32_t now) {
    if (!_started) {
        _started = true;
        _previous = now;
    }
    const uint32_t since = now - _previous;
    _count = since <= kWindowMs ? _count + 1 : 1;
    _previous = now;
    return _count >= kGiveUpCount;
}

}  // namespace host
