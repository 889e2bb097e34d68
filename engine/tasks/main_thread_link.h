#pragma once
// Which thread is the main thread, and the queue through which tasks hand
// their steps to it. The engine core that owns the main thread's queue binds
// it here once at start-up (tests bind a queue of their own and drain it).
//
// Until a queue is bound, no thread counts as the main thread and nothing is
// handed over: every task step runs on the thread that asks for it.
#include "engine/core/thread_message_queue.h"

namespace engine::tasks {

// The calling thread becomes the main thread; its queue receives the hand-offs.
// The queue must outlive every task that may still post to it.
void bindMainThread(ThreadMessageQueue& queue);
// Forgets the binding; later steps run on the thread that asks for them.
void unbindMainThread();

// The bound queue, or null.
ThreadMessageQueue* mainThreadQueue();
// True on the thread that called bindMainThread.
bool isMainThread();

}  // namespace engine::tasks
