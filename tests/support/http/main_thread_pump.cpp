/*
 * Binds its queue as the main thread's on construction and empties it on whichever thread calls
 * frame. runUntil and runFor repeat frames with a 1 ms sleep between them, which leaves other
 * threads time to post.
 */
#include "tests/support/http/main_thread_pump.h"

#include <thread>

#include "engine/tasks/main_thread_link.h"

namespace http_test {

MainThreadPump::MainThreadPump() { engine::tasks::bindMainThread(_queue); }

MainThreadPump::~MainThreadPump() {
    engine::tasks::unbindMainThread();
    // Whatever is left still runs here, so that the references it carries are released.
    engine::ThreadMessageQueue::Message message;
    while (_queue.get(message, 0)) {
    }
}

void MainThreadPump::frame() {
    ++_frames;
    engine::ThreadMessageQueue::PeekMessage message;
    while (_queue.peek(message, true)) {
    }
}

bool MainThreadPump::runUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        frame();
        // Checked after the frame and before the deadline, so at least one frame runs, even with a
        // limit of 0, and success in a late last frame still counts.
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void MainThreadPump::runFor(std::chrono::milliseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end) {
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace http_test
