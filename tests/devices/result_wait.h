#pragma once
// Polls a device result as a script would, until it is no longer busy. The
// limits only keep a broken device from hanging a test: generous, so that a
// loaded machine (or ThreadSanitizer's pace) does not fail a working one.
#include <chrono>
#include <thread>

namespace devices::testing {

template <class Result>
bool waitDone(const Result& result, int limitMs = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (result.busy()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Polls until the condition holds; false when it never did within the limit.
template <class Condition>
bool eventually(Condition condition, int limitMs = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline int64_t msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace devices::testing
