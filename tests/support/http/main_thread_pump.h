#pragma once
// Plays the engine's main thread for the tests: binds a message queue of its
// own as the main thread's queue and drains it frame by frame, as the
// engine's per-frame update does.
#include <chrono>
#include <functional>

#include "engine/core/thread_message_queue.h"

namespace http_test {

class MainThreadPump {
public:
    // The calling thread becomes the main thread.
    MainThreadPump();
    // Unbinds; the HTTP worker must have stopped posting by then.
    ~MainThreadPump();
    MainThreadPump(const MainThreadPump&) = delete;
    MainThreadPump& operator=(const MainThreadPump&) = delete;

    // One frame: handles the messages queued when it begins.
    void frame();
    // Runs frames until the condition holds; false when the limit passed
    // first. The limit only keeps a broken test from hanging.
    bool runUntil(const std::function<bool()>& condition,
                  std::chrono::milliseconds limit = std::chrono::milliseconds(15000));
    // Runs frames for a while (to show that something does not happen).
    void runFor(std::chrono::milliseconds duration);

    engine::ThreadMessageQueue& queue() { return _queue; }
    // Frames run so far.
    long frames() const { return _frames; }

private:
    engine::ThreadMessageQueue _queue;
    long _frames = 0;
};

}  // namespace http_test
