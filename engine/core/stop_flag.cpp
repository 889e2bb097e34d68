/*
 * A flag that one thread sets to cut short the pauses of others.
 */
#include "engine/core/stop_flag.h"

namespace engine {

void StopFlag::set() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _set = true;
    }
    _changed.notify_all();
}

void StopFlag::clear() {
    std::lock_guard<std::mutex> lock(_mutex);
    _set = false;
}

// True when the pause ran out with the flag unset; a flag already set gives false without waiting.
bool StopFlag::pauseFor(std::chrono::milliseconds pause) const {
    std::unique_lock<std::mutex> lock(_mutex);
    return !_changed.wait_for(lock, pause, [this] { return _set.load(); });
}

}  // namespace engine
