// Task steps: where they run (at once, or handed to the main thread), the
// order of hooks and events, references held by hand-offs, and waiters.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/http/main_thread_pump.h"
#include "engine/tasks/async_task.h"

namespace {

using engine::AsyncTask;
using engine::intrusive_ptr;
using http_test::MainThreadPump;

// Counts the ManualTask objects alive: the constructor adds one and the destructor takes one away,
// so a test can tell that a task is gone without touching its memory. It is atomic because the
// last reference may be dropped on any thread.
std::atomic<int> liveTasks{0};

// A task whose work is done by the test: it records its hooks and the thread of each step.
class ManualTask : public AsyncTask {
public:
    ManualTask() { ++liveTasks; }
    ~ManualTask() override { --liveTasks; }

    // Hooks and, through listenToEnds, the word "event" go into this one list, so a test can
    // compare their order across both kinds. It has no lock: a test reads it only when no other
    // thread is running a step.
    std::vector<std::string> calls;
    std::thread::id runThread, stopThread;
    bool refuseStart = false;

    // The tag is none of the message tags checked below, so the message reaches the main thread
    // with no step to run.
    void postUnknownTag() { postToMainThread(0x12345678); }

protected:
    bool canStart() override { return !refuseStart; }
    void beforeRun() override { calls.push_back("beforeRun"); }
    // Starts no work and never ends the task by itself, so the status stays in progress until the
    // test calls complete or fail.
    void doRun() override {
        calls.push_back("doRun");
        runThread = std::this_thread::get_id();
    }
    void doStop() override {
        calls.push_back("doStop");
        stopThread = std::this_thread::get_id();
    }
    void onFailed() override { calls.push_back("onFailed"); }
    void onCompleted() override { calls.push_back("onCompleted"); }
    void onEnded(bool failed) override { calls.push_back(failed ? "onEnded(failed)" : "onEnded"); }
    void afterEnded(bool failed) override { calls.push_back(failed ? "afterEnded(failed)" : "afterEnded"); }
};

// What the listener saw while the event was being sent. The starting values stand for no event:
// type 0 is no event id and status -1 is no value the tests expect.
struct EndSeen {
    int type = 0;
    int status = -1;
    AsyncTask* task = nullptr;
    engine::EventDispatcher* currentTarget = nullptr;
    std::thread::id thread;
    int count = 0;
};

// One callback serves both endings. It holds the task and the record by reference, so both must
// outlive the last event. The status is read inside the callback, which shows that it has already
// changed when listeners are called.
void listenToEnds(ManualTask& task, EndSeen& seen) {
    auto record = engine::EventCallback::fromFunction([&seen, &task](engine::Event* e) {
        seen.type = e->type;
        seen.status = task.getStatus();
        seen.task = static_cast<engine::AsyncTaskEvent*>(e)->task;
        seen.currentTarget = e->currentTarget.get();
        seen.thread = std::this_thread::get_id();
        task.calls.push_back("event");
        ++seen.count;
    });
    task.addEventListener(AsyncTask::COMPLETE, record);
    task.addEventListener(AsyncTask::ERROR, record);
}

// Joins before it returns, so the step is over and whatever it handed to the main thread is
// already queued when the test goes on. The join also makes the step's plain writes visible to the
// test.
void onOtherThread(const std::function<void()>& step) {
    std::thread worker(step);
    worker.join();
}

class AsyncTaskSteps : public ::testing::Test {
protected:
    // Declared before the task, so it is made first and destroyed last.
    MainThreadPump pump;
    intrusive_ptr<ManualTask> task{new ManualTask()};
    EndSeen seen;
    void SetUp() override { listenToEnds(*task, seen); }
};

TEST_F(AsyncTaskSteps, EventIdsAndMessageTagsSpellTheirLetters) {
    EXPECT_EQ(AsyncTask::COMPLETE, 0x504D430A);
    EXPECT_EQ(AsyncTask::ERROR, 0x4554410A);
    EXPECT_EQ(engine::tasks::PROGRESS, 0x5054410A);
    EXPECT_EQ(engine::tasks::MSG_RUN, 0x6E75720A);
    EXPECT_EQ(engine::tasks::MSG_STOP, 0x7074730A);
    EXPECT_EQ(engine::tasks::MSG_COMPLETE, 0x6D63730A);
    EXPECT_EQ(engine::tasks::MSG_FAIL, 0x7265730A);
    EXPECT_EQ(engine::tasks::MSG_PROGRESS, 0x7363730A);
}

TEST_F(AsyncTaskSteps, OnTheMainThreadRunAndCompleteHappenAtOnceHooksBeforeTheEvent) {
    EXPECT_EQ(task->getStatus(), AsyncTask::status_not_started);
    task->run();
    EXPECT_EQ(task->getStatus(), AsyncTask::status_inprogress);
    task->complete();
    // The general ending hooks come before the one for the outcome, and the event comes last, so a
    // listener finds the task's own handling done.
    EXPECT_EQ(task->calls, (std::vector<std::string>{"beforeRun", "doRun", "onEnded", "afterEnded", "onCompleted",
                                                     "event"}));
    EXPECT_EQ(seen.type, AsyncTask::COMPLETE);
    EXPECT_EQ(seen.status, AsyncTask::status_completed);
    EXPECT_EQ(seen.task, task.get());
    EXPECT_EQ(seen.currentTarget, task.get());
    EXPECT_TRUE(pump.queue().empty());
}

TEST_F(AsyncTaskSteps, FailureRunsTheFailureHooksAndEvent) {
    task->run();
    task->fail();
    EXPECT_EQ(task->calls, (std::vector<std::string>{"beforeRun", "doRun", "onEnded(failed)", "afterEnded(failed)",
                                                     "onFailed", "event"}));
    EXPECT_EQ(seen.type, AsyncTask::ERROR);
    EXPECT_EQ(seen.status, AsyncTask::status_failed);
}

TEST_F(AsyncTaskSteps, RunFromAnotherThreadWaitsForTheMainThread) {
    onOtherThread([&] { task->run(); });
    EXPECT_EQ(task->getStatus(), AsyncTask::status_inprogress);
    // Only doRun waits for the main thread: the status change and beforeRun have already happened
    // on the calling thread.
    EXPECT_EQ(task->calls, (std::vector<std::string>{"beforeRun"}));
    EXPECT_EQ(pump.queue().size(), 1u);
    pump.frame();
    EXPECT_EQ(task->calls, (std::vector<std::string>{"beforeRun", "doRun"}));
    EXPECT_EQ(task->runThread, std::this_thread::get_id());
}

struct HandOffCase {
    const char* name;
    std::function<void(AsyncTask&)> step;
    int expectedStatus;
    // Zero matches the starting type of EndSeen, so stop, which sends no event, passes through the
    // same comparison as the other steps.
    int expectedEvent;  // 0: none
};

TEST_F(AsyncTaskSteps, EveryStepFromAnotherThreadReachesTheMainThreadInOrder) {
    const std::vector<HandOffCase> cases = {
        {"stop", [](AsyncTask& t) { t.stop(); }, AsyncTask::status_inprogress, 0},
        {"complete", [](AsyncTask& t) { t.complete(); }, AsyncTask::status_completed, AsyncTask::COMPLETE},
        {"fail", [](AsyncTask& t) { t.fail(); }, AsyncTask::status_failed, AsyncTask::ERROR},
    };
    for (const HandOffCase& c : cases) {
        SCOPED_TRACE(c.name);
        intrusive_ptr<ManualTask> t(new ManualTask());
        EndSeen ends;
        listenToEnds(*t, ends);
        // Run from the main thread, doRun happens at once and leaves the queue empty; the one
        // message later is that of the step under test.
        t->run();
        onOtherThread([&] { c.step(*t); });
        EXPECT_EQ(ends.count, 0);
        EXPECT_EQ(t->getStatus(), AsyncTask::status_inprogress);
        // One reference is the local pointer t, the other belongs to the queued message; once the
        // frame has handled it, the count is back to 1.
        EXPECT_EQ(t->getRefCounter(), 2);  // the hand-off holds the task
        pump.frame();
        EXPECT_EQ(t->getStatus(), c.expectedStatus);
        EXPECT_EQ(ends.type, c.expectedEvent);
        // A stop has no event to record a thread, so its case checks the thread that doStop noted.
        if (c.expectedEvent)
            EXPECT_EQ(ends.thread, std::this_thread::get_id());
        else
            EXPECT_EQ(t->stopThread, std::this_thread::get_id());
        EXPECT_EQ(t->getRefCounter(), 1);
    }
}

TEST_F(AsyncTaskSteps, WithoutMainThreadEventsEveryStepRunsOnTheCallingThread) {
    task->setEventsOnMainThread(false);
    std::thread::id otherThread;
    onOtherThread([&] {
        otherThread = std::this_thread::get_id();
        task->run();
        task->stop();
        task->complete();
    });
    EXPECT_TRUE(pump.queue().empty());
    EXPECT_EQ(task->runThread, otherThread);
    EXPECT_EQ(task->stopThread, otherThread);
    EXPECT_EQ(seen.thread, otherThread);
    EXPECT_EQ(task->getStatus(), AsyncTask::status_completed);
}

TEST_F(AsyncTaskSteps, AHandOffKeepsTheTaskAliveAfterItsOwnerLetGo) {
    // A plain pointer, because a counted one captured by the lambda would itself keep the task
    // alive and hide what the hand-off does. It must not be used after the frame.
    ManualTask* raw = task.get();
    raw->run();
    const int before = liveTasks;
    onOtherThread([raw] { raw->complete(); });
    task.reset();
    EXPECT_EQ(liveTasks, before);
    pump.frame();
    EXPECT_EQ(seen.count, 1);
    // With one task alive, the count stays 1 after the reset and falls to 0 once the frame gives
    // back the last reference.
    EXPECT_EQ(liveTasks, before - 1);
}

TEST_F(AsyncTaskSteps, AMessageWithAnUnknownTagOnlyGivesItsReferenceBack) {
    task->postUnknownTag();
    EXPECT_EQ(task->getRefCounter(), 2);
    pump.frame();
    EXPECT_EQ(task->getRefCounter(), 1);
    EXPECT_TRUE(task->calls.empty());
}

TEST_F(AsyncTaskSteps, ATaskRunsAgainAfterItEnded) {
    task->run();
    task->fail();
    task->run();
    EXPECT_EQ(task->getStatus(), AsyncTask::status_inprogress);
    task->complete();
    EXPECT_EQ(task->getStatus(), AsyncTask::status_completed);
    EXPECT_EQ(seen.count, 2);
}

TEST_F(AsyncTaskSteps, ARefusedStartChangesNothing) {
    task->refuseStart = true;
    task->run();
    EXPECT_EQ(task->getStatus(), AsyncTask::status_not_started);
    // Not even beforeRun was called: canStart is asked before anything else changes.
    EXPECT_TRUE(task->calls.empty());
}

TEST_F(AsyncTaskSteps, AThrowingListenerStillReleasesTheHandOffAndWakesWaiters) {
    auto signal = std::make_shared<engine::tasks::TaskCompletionSignal>();
    task->setCompletionSignal(signal);
    task->addEventListener(AsyncTask::COMPLETE, engine::EventCallback::fromFunction([](engine::Event*) {
                               throw std::runtime_error("listener failed");
                           }));
    task->run();
    onOtherThread([&] { task->complete(); });
    // The exception passes out through the frame, yet the reference, the signal and the status
    // checked next are all settled.
    EXPECT_THROW(pump.frame(), std::runtime_error);
    EXPECT_EQ(task->getRefCounter(), 1);
    EXPECT_EQ(signal->endings(), 1u);
    EXPECT_EQ(task->getStatus(), AsyncTask::status_completed);
}

TEST(TaskCompletionSignal, WaitersWakeOnlyAfterTheListenersReturned) {
    MainThreadPump pump;
    intrusive_ptr<ManualTask> task(new ManualTask());
    auto signal = std::make_shared<engine::tasks::TaskCompletionSignal>();
    task->setCompletionSignal(signal);
    // Taken before either thread starts, so the waiter cannot miss the ending even if complete
    // finishes before the wait begins.
    const std::uint64_t seen = signal->endings();
    // A value the signal cannot have here, so the comparison below fails if the listener was never
    // called.
    std::uint64_t duringListener = 99;
    task->addEventListener(AsyncTask::COMPLETE, engine::EventCallback::fromFunction(
                                                    [&](engine::Event*) { duringListener = signal->endings(); }));
    std::atomic<bool> woke{false};
    // The main thread blocks in the joins and runs no frames, so a completion handed to it would
    // never be handled and the waiter would time out.
    task->setEventsOnMainThread(false);
    task->run();
    std::thread waiter([&] { woke = signal->waitBeyond(seen, std::chrono::seconds(10)); });
    std::thread ender([&] { task->complete(); });
    ender.join();
    waiter.join();
    EXPECT_TRUE(woke);
    EXPECT_EQ(duringListener, seen);
    EXPECT_EQ(signal->endings(), seen + 1);
}

TEST(TaskCompletionSignal, AWaitForAnEndingThatHappenedAlreadyReturnsAtOnce) {
    engine::tasks::TaskCompletionSignal signal;
    signal.signal();
    EXPECT_TRUE(signal.waitBeyond(0, std::chrono::milliseconds(0)));
    // One ending was signalled: 1 is beyond 0, but not beyond 1, so this wait runs out its time
    // and returns false.
    EXPECT_FALSE(signal.waitBeyond(1, std::chrono::milliseconds(1)));
}

}  // namespace
