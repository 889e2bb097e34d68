#include "engine/tasks/async_task.h"

#include "engine/tasks/main_thread_link.h"

namespace engine {
namespace {

// Drops the reference a handed-off step was posted with, however the step ends.
class ReleaseOnExit {
public:
    explicit ReleaseOnExit(AsyncTask* task) : _task(task) {}
    ReleaseOnExit(const ReleaseOnExit&) = delete;
    ReleaseOnExit& operator=(const ReleaseOnExit&) = delete;
    ~ReleaseOnExit() { _task->releaseRef(); }

private:
    AsyncTask* _task;
};

// Wakes the owner's waiters after the end event, also when a hook or a
// listener throws: a waiter must never sleep through an ending.
class SignalOnExit {
public:
    explicit SignalOnExit(tasks::TaskCompletionSignal* signal) : _signal(signal) {}
    SignalOnExit(const SignalOnExit&) = delete;
    SignalOnExit& operator=(const SignalOnExit&) = delete;
    ~SignalOnExit() {
        if (_signal)
            _signal->signal();
    }

private:
    tasks::TaskCompletionSignal* _signal;
};

}  // namespace

AsyncTask::AsyncTask() = default;

AsyncTask::~AsyncTask() = default;

bool AsyncTask::mustHandOff() const {
    return getEventsOnMainThread() && tasks::mainThreadQueue() != nullptr && !tasks::isMainThread();
}

void AsyncTask::postToMainThread(int tag, void* first, void* second) {
    addRef();
    try {
        tasks::mainThreadQueue()->postCallbackWithId(tag, first, second, &AsyncTask::handleMessage, this);
    } catch (...) {
        releaseRef();
        throw;
    }
}

bool AsyncTask::run() {
    if (!canStart())
        return false;
    beforeRun();
    setStatus(status_inprogress);
    if (mustHandOff())
        postToMainThread(tasks::MSG_RUN);
    else
        doRun();
    return true;
}

void AsyncTask::stop() {
    if (mustHandOff())
        postToMainThread(tasks::MSG_STOP);
    else
        doStop();
}

void AsyncTask::complete() { end(false); }

void AsyncTask::fail() { end(true); }

void AsyncTask::end(bool failed) {
    if (mustHandOff()) {
        postToMainThread(failed ? tasks::MSG_FAIL : tasks::MSG_COMPLETE);
        return;
    }
    runEndSteps(failed);
}

void AsyncTask::runEndSteps(bool failed) {
    // Listeners and waiters always find the final status already set, and the
    // hooks have run before the event.
    setStatus(failed ? status_failed : status_completed);
    // A copy: a listener may replace the owner's signal while it is being used.
    std::shared_ptr<tasks::TaskCompletionSignal> signal = _completionSignal;
    SignalOnExit wake(signal.get());
    onEnded(failed);
    afterEnded(failed);
    if (failed)
        onFailed();
    else
        onCompleted();
    AsyncTaskEvent event(failed ? ERROR : COMPLETE, this);
    dispatchEvent(&event);
}

void AsyncTask::handleMessage(const ThreadMessageQueue::Message& message) {
    auto* task = static_cast<AsyncTask*>(message.cbData);
    ReleaseOnExit release(task);
    switch (message.msgid) {
        case tasks::MSG_RUN:
            task->doRun();
            break;
        case tasks::MSG_STOP:
            task->doStop();
            break;
        case tasks::MSG_COMPLETE:
            task->runEndSteps(false);
            break;
        case tasks::MSG_FAIL:
            task->runEndSteps(true);
            break;
        case tasks::MSG_PROGRESS:
            task->onCustomMessage(message);
            break;
        default:
            break;  // an unknown tag only gives its reference back
    }
}

}  // namespace engine
