/*
 * Counts endings under a mutex; waiters compare that count with one read earlier through
 * endings().
 */
#include "engine/tasks/task_completion_signal.h"

namespace engine::tasks {

std::uint64_t TaskCompletionSignal::endings() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _endings;
}

bool TaskCompletionSignal::waitBeyond(std::uint64_t seen, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(_mutex);
    // The deadline is fixed once, so spurious wake-ups do not extend the wait.
    return _condition.wait_until(lock, std::chrono::steady_clock::now() + timeout,
                                 [&] { return _endings > seen; });
}

void TaskCompletionSignal::signal() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        ++_endings;
    }
    // Notified after unlocking, so woken waiters need not block on this thread's lock.
    _condition.notify_all();
}

}  // namespace engine::tasks
