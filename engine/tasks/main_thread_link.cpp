#include "engine/tasks/main_thread_link.h"

#include <atomic>
#include <thread>

namespace engine::tasks {
namespace {

// Read by the HTTP worker and by owners' threads while the main thread binds:
// both are atomics so that a reader sees either the old or the new binding.
std::atomic<ThreadMessageQueue*> boundQueue{nullptr};
std::atomic<std::thread::id> boundThread{};

}  // namespace

void bindMainThread(ThreadMessageQueue& queue) {
    boundThread.store(std::this_thread::get_id());
    boundQueue.store(&queue);
}

void unbindMainThread() {
    boundQueue.store(nullptr);
    boundThread.store(std::thread::id{});
}

ThreadMessageQueue* mainThreadQueue() { return boundQueue.load(); }

bool isMainThread() {
    return boundQueue.load() != nullptr && boundThread.load() == std::this_thread::get_id();
}

}  // namespace engine::tasks
