#pragma once
// A device worker's pause: up to N milliseconds on the worker's stop flag,
// throwing the worker's own stop exception once the flag is set, so that a
// stop ends any pause at once instead of being seen at the next poll.
#include <chrono>
#include <cstdint>

#include "engine/core/stop_flag.h"

namespace devices {

template <class Stop>
void checkRunning(const engine::StopFlag& stopping) {
    if (stopping.isSet())
        throw Stop();
}

template <class Stop>
void pauseOrStop(const engine::StopFlag& stopping, uint32_t ms) {
    if (!stopping.pauseFor(std::chrono::milliseconds(ms)))
        throw Stop();
}

}  // namespace devices
