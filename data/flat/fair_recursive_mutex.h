#pragma once
// A recursive mutex that serves waiting threads in the order they came. A
// script thread that runs LOCK after LOCK would otherwise take a plain
// mutex back the moment it let go of it, and the main thread, waiting to
// write one field, could miss its frames for as long as that goes on; here
// it waits for at most the holds that were asked for before its own.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <thread>

namespace flat_memory {

class FairRecursiveMutex {
public:
    void lock() {
        std::unique_lock<std::mutex> hold(_mutex);
        const std::thread::id self = std::this_thread::get_id();
        if (_depth > 0 && _owner == self) {
            ++_depth;
            return;
        }
        const uint64_t ticket = _nextTicket++;
        _turn.wait(hold, [&] { return _serving == ticket; });
        _owner = self;
        _depth = 1;
    }

    // lock(), waiting at most `bound` for the holds asked for before this
    // one; false, and its turn given up, when they took longer.
    bool lockWithin(std::chrono::milliseconds bound) {
        std::unique_lock<std::mutex> hold(_mutex);
        const std::thread::id self = std::this_thread::get_id();
        if (_depth > 0 && _owner == self) {
            ++_depth;
            return true;
        }
        const uint64_t ticket = _nextTicket++;
        if (!_turn.wait_for(hold, bound, [&] { return _serving == ticket; })) {
            // Skipped when its turn comes, so that the holds after it are served.
            _givenUp.insert(ticket);
            return false;
        }
        _owner = self;
        _depth = 1;
        return true;
    }

    // Only by the thread that holds it.
    void unlock() {
        std::lock_guard<std::mutex> hold(_mutex);
        if (--_depth > 0)
            return;
        _owner = std::thread::id();
        ++_serving;
        while (_givenUp.erase(_serving) != 0)
            ++_serving;
        // Every waiter checks whether its ticket is the one served now.
        if (_serving != _nextTicket)
            _turn.notify_all();
    }

    // How many threads wait for their turn.
    uint64_t waiting() {
        std::lock_guard<std::mutex> hold(_mutex);
        return _nextTicket - _serving - _givenUp.size() - (_depth > 0 ? 1 : 0);
    }

private:
    std::mutex _mutex;
    std::condition_variable _turn;
    uint64_t _nextTicket = 0;
    uint64_t _serving = 0;
    std::set<uint64_t> _givenUp;  // tickets whose waiters went away
    std::thread::id _owner;
    int _depth = 0;
};

}  // namespace flat_memory
