#pragma once
// A worker's stop flag that also ends its pauses: the worker pauses on the
// flag instead of sleeping, and setting it wakes every such pause at once,
// so that no stop waits out a sleep or a poll interval. Any thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace engine {

class StopFlag {
public:
    // Sets the flag and wakes every pause on it.
    void set();
    // Clears it for the worker's next run.
    void clear();
    bool isSet() const { return _set.load(); }
    // Sleeps up to `pause` (on the steady clock), less once the flag is set;
    // false when the flag is set.
    bool pauseFor(std::chrono::milliseconds pause) const;

private:
    mutable std::mutex _mutex;
    mutable std::condition_variable _changed;
    // Written under the mutex, so that a pause cannot miss the set between
    // its check and its wait.
    std::atomic<bool> _set{false};
};

}  // namespace engine
