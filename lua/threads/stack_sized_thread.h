#pragma once
// An operating-system thread whose stack is of a size set here. A
// std::thread takes the system's default (8 MiB of address space on Linux),
// and cannot say a refusal otherwise than by throwing; this one gives the
// system's error number instead.
#include <pthread.h>

#include <cstddef>

namespace lua::threads {

class StackSizedThread {
public:
    StackSizedThread() = default;
    StackSizedThread(const StackSizedThread&) = delete;
    StackSizedThread& operator=(const StackSizedThread&) = delete;
    // A thread still joinable here is let go (detached), never waited for.
    ~StackSizedThread();

    // Starts entry(argument) on a new thread with a stack of `stackBytes`;
    // 0, or the error number of the refusal (EAGAIN when the system has no
    // room for another thread), in which case nothing runs.
    int start(void* (*entry)(void*), void* argument, size_t stackBytes);

    // Whether a started thread is neither joined nor detached yet.
    bool joinable() const { return _joinable; }
    // Whether the calling thread is this one.
    bool isCalling() const;
    void join();
    void detach();

private:
    pthread_t _thread{};
    bool _joinable = false;
};

}  // namespace lua::threads
