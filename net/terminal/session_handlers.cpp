#include "net/terminal/session_handlers.h"

#include "engine/core/core_state.h"
#include "engine/tasks/main_thread_link.h"

namespace vek::int_network {

// The queue the engine bound as the main thread's (a test binds its own);
// before any binding, the engine core's queue, which the frame drains.
void postToMainThread(std::function<void()> task) {
    engine::ThreadMessageQueue* bound = engine::tasks::mainThreadQueue();
    (bound ? *bound : engine::core::getMainThreadQueue()).postFunction(std::move(task));
}

}  // namespace vek::int_network
