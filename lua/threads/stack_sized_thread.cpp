/*
 * Wraps one POSIX thread whose handle is given back exactly once: _joinable records whether that
 * is still owed, and whichever of join and detach comes first clears it.
 */
#include "lua/threads/stack_sized_thread.h"

namespace lua::threads {

StackSizedThread::~StackSizedThread() { detach(); }

int StackSizedThread::start(void* (*entry)(void*), void* argument, size_t stackBytes) {
    pthread_attr_t attributes;
    int error = pthread_attr_init(&attributes);
    if (error != 0)
        return error;
    error = pthread_attr_setstacksize(&attributes, stackBytes);
    if (error == 0)
        error = pthread_create(&_thread, &attributes, entry, argument);
    pthread_attr_destroy(&attributes);
    // Set only when pthread_create succeeded, so after a refusal join, detach and the destructor
    // never touch an invalid handle.
    _joinable = error == 0;
    return error;
}

bool StackSizedThread::isCalling() const { return _joinable && pthread_equal(_thread, pthread_self()); }

void StackSizedThread::join() {
    if (!_joinable)
        return;
    pthread_join(_thread, nullptr);
    _joinable = false;
}

void StackSizedThread::detach() {
    if (!_joinable)
        return;
    pthread_detach(_thread);
    _joinable = false;
}

}  // namespace lua::threads
