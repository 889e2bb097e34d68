#pragma once
// The hand-over between the main thread and one device worker: requests
// queued under one mutex, taken by the worker in queueing order, and a
// stop flag that a waiting worker cannot miss. What is still queued when the
// worker stops is handed back, so that its owner can complete it with an
// error instead of leaving it busy for ever.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

namespace devices {

template <class Request>
class WorkQueue {
public:
    // Any thread; wakes a waiting worker.
    void push(Request request) {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _queue.push_back(std::move(request));
        }
        _wake.notify_all();
    }

    // The worker: everything queued now, without waiting.
    std::deque<Request> takeAll() {
        std::lock_guard<std::mutex> lock(_mutex);
        return std::exchange(_queue, {});
    }

    // The worker: waits until something is queued or the queue is stopped.
    std::deque<Request> waitAndTakeAll() {
        std::unique_lock<std::mutex> lock(_mutex);
        _wake.wait(lock, [this] { return !_queue.empty() || !_running.load(); });
        return std::exchange(_queue, {});
    }

    bool running() const { return _running.load(); }
    const std::atomic<bool>& runningFlag() const { return _running; }

    // The owner: clears the flag under the mutex (a worker about to wait
    // sees it) and wakes the worker.
    void stop() {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _running = false;
        }
        _wake.notify_all();
    }

private:
    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<Request> _queue;
    std::atomic<bool> _running{true};
};

}  // namespace devices
