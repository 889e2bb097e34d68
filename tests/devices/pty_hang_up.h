#pragma once
// A watchdog for tests of a peer that never reads: when the test has not
// called done() within the limit, the peer hangs up, which fails the port's
// blocked calls, so that a broken port makes its test fail instead of hang.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "tests/devices/pty_pair.h"

namespace devices::testing {

class HangUpUnlessDone {
public:
    HangUpUnlessDone(PtyPair& pty, std::chrono::milliseconds limit)
        : _thread([this, &pty, limit] {
              std::unique_lock<std::mutex> lock(_mutex);
              if (!_wake.wait_for(lock, limit, [this] { return _done; }))
                  pty.closeMaster();
          }) {}
    ~HangUpUnlessDone() {
        done();
        _thread.join();
    }
    HangUpUnlessDone(const HangUpUnlessDone&) = delete;
    HangUpUnlessDone& operator=(const HangUpUnlessDone&) = delete;

    void done() {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _done = true;
        }
        _wake.notify_all();
    }

private:
    std::mutex _mutex;
    std::condition_variable _wake;
    bool _done = false;
    std::thread _thread;
};

}  // namespace devices::testing
