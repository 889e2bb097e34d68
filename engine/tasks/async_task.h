#pragma once
// The engine's unit of background work: an event dispatcher with a status,
// started with run() and ended by complete() or fail(), each end announced by
// an event. By default every step asked for on another thread is handed to the
// main thread, so owners see events, hooks and the final status there only; an
// owner that polls from a thread of its own can switch that off.
#include <atomic>
#include <memory>

#include "engine/core/thread_message_queue.h"
#include "engine/scene/event.h"
#include "engine/scene/event_dispatcher.h"
#include "engine/tasks/task_completion_signal.h"
#include "engine/tasks/task_event_ids.h"

namespace engine {

class AsyncTask : public EventDispatcher {
public:
    enum Status {
        status_not_started = 0,
        status_inprogress = 1,
        status_completed = 2,
        status_failed = 3,
    };

    static constexpr int COMPLETE = tasks::COMPLETE;
    static constexpr int ERROR = tasks::ERROR;

    AsyncTask();
    ~AsyncTask() override;

    // Starts (or restarts) the task; callable from any thread. The status is
    // 1 on return, also when the start itself waits for the main thread.
    // False, with nothing changed, when the task refuses to start now
    // (canStart).
    bool run();
    // Asks the work to stop; callable from any thread.
    void stop();

    // Owners (and the script API) read and write the status as a plain value;
    // the task does not check what is written.
    int getStatus() const { return _status.load(); }
    void setStatus(int status) { _status.store(status); }
    bool isBusy() const { return getStatus() == status_inprogress; }

    // Both are set by the owner before run().
    bool getEventsOnMainThread() const { return _eventsOnMainThread.load(); }
    void setEventsOnMainThread(bool onMainThread) { _eventsOnMainThread.store(onMainThread); }
    const std::shared_ptr<tasks::TaskCompletionSignal>& getCompletionSignal() const { return _completionSignal; }
    void setCompletionSignal(std::shared_ptr<tasks::TaskCompletionSignal> signal) {
        _completionSignal = std::move(signal);
    }

    // End the task; called by the work itself, never by owners.
    void complete();
    void fail();

protected:
    // Asked first by run(); a task that cannot start now refuses by false,
    // and run() then changes nothing.
    virtual bool canStart() { return true; }
    virtual void beforeRun() {}
    virtual void doRun() = 0;
    virtual void doStop() {}
    virtual void onFailed() {}
    virtual void onCompleted() {}
    virtual void onEnded(bool failed) {}
    virtual void onCustomMessage(const ThreadMessageQueue::Message& message) {}
    virtual void afterEnded(bool failed) {}

    // True when a step asked for now must be handed to the main thread.
    bool mustHandOff() const;
    // Posts a step to the main thread holding one reference, which the main
    // thread releases after the step (also when the step throws).
    void postToMainThread(int tag, void* first = nullptr, void* second = nullptr);

private:
    // Runs on the main thread for each handed-off step.
    static void handleMessage(const ThreadMessageQueue::Message& message);
    void end(bool failed);
    void runEndSteps(bool failed);

    std::atomic<int> _status{status_not_started};
    std::atomic<bool> _eventsOnMainThread{true};
    std::shared_ptr<tasks::TaskCompletionSignal> _completionSignal;
};

// The completion and failure events; `task` is the task that ended.
class AsyncTaskEvent : public Event {
public:
    AsyncTaskEvent(int eventType, AsyncTask* endedTask) : Event(eventType, false), task(endedTask) {}

    AsyncTask* task;  // not counted: the dispatch holds the task
};

}  // namespace engine
