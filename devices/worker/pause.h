#pragma once
// A polling worker's pause: N milliseconds on the monotonic clock in 1 ms
// sleeps, checking the running flag before each and throwing the worker's own
// stop exception once it is cleared, so that a stop is seen within about a
// millisecond of any pause.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace devices {

template <class Stop>
void checkRunning(const std::atomic<bool>& running) {
    if (!running.load())
        throw Stop();
}

template <class Stop>
void pauseOrStop(const std::atomic<bool>& running, uint32_t ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
        checkRunning<Stop>(running);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (std::chrono::steady_clock::now() < end);
}

}  // namespace devices
