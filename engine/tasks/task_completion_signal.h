#pragma once
// Lets an owner on a thread of its own wait for a task to end. The task counts
// its endings under the signal's mutex after the end event's listeners have
// returned, so a waiter can neither miss an ending that happens between its
// check and its wait, nor wake before the listeners are done.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace engine::tasks {

class TaskCompletionSignal {
public:
    // How many endings were signalled so far; take it before running the task.
    std::uint64_t endings() const;
    // Waits until more than `seen` endings were signalled. Measured on the
    // steady clock, so a script that sets the system clock cannot stall it.
    // False when the time-out passed first.
    bool waitBeyond(std::uint64_t seen, std::chrono::milliseconds timeout);
    // Called by the task after its completion or failure event.
    void signal();

private:
    mutable std::mutex _mutex;
    std::condition_variable _condition;
    std::uint64_t _endings = 0;
};

}  // namespace engine::tasks
