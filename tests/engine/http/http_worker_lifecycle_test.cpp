// Starting and stopping the HTTP worker: requests without a worker, repeated
// starts and stops, transfers still running when the worker quits, and a
// stop told first and joined later.
#include <gtest/gtest.h>

#include <curl/curl.h>

#include "tests/support/http/loopback_server.h"
#include "tests/support/http/main_thread_pump.h"
#include "engine/http/http_request_task.h"
#include "engine/http/http_worker.h"
#include "task_probe.h"

namespace {

using engine::AsyncTask;
using engine::HttpRequestTask;
using http_test::LoopbackServer;
using http_test::MainThreadPump;
using http_test::TaskProbe;

// Drives the start and stop of the HTTP worker itself, so the tests call init and release on their
// own. The pump plays the main thread's frames, which deliver the events that are bound for that
// thread. TearDown releases the worker while the fixture's pump and server still exist, so a test
// that fails half way leaves no worker behind for the next. A reference count of 1 means that only
// the test's own pointer still holds the task.
class HttpWorkerLifecycle : public ::testing::Test {
protected:
    void TearDown() override { HttpRequestTask::release(); }

    MainThreadPump pump;
    LoopbackServer server;
};

TEST_F(HttpWorkerLifecycle, ARequestWithoutAWorkerFailsAtOnce) {
    auto task = HttpRequestTask::create();
    TaskProbe probe(*task);
    task->setUrl(server.url("/bytes/10"));
    task->run();
    // Nothing is pumped between the run and this check, so the failure must be complete when run
    // returns.
    EXPECT_EQ(task->getStatus(), AsyncTask::status_failed);
    EXPECT_EQ(probe.endType(), AsyncTask::ERROR);
    EXPECT_EQ(task->getTransferResult(), CURLE_FAILED_INIT);
    EXPECT_EQ(task->getRefCounter(), 1);
    EXPECT_EQ(server.requests(), 0);
}

TEST_F(HttpWorkerLifecycle, TheWorkerStartsAndStopsAgainAndRepeatedCallsAreHarmless) {
    auto task = HttpRequestTask::create();
    task->setUrl(server.url("/bytes/10"));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        HttpRequestTask::init();
        HttpRequestTask::init();
        task->run();
        ASSERT_TRUE(pump.runUntil([&] { return !task->isBusy(); }));
        EXPECT_EQ(task->getStatus(), AsyncTask::status_completed);
        HttpRequestTask::release();
        HttpRequestTask::release();
    }
    // One request for each round: the doubled init does not send it twice, and the same task can
    // be used again with the second worker.
    EXPECT_EQ(server.requests(), 2);
}

TEST_F(HttpWorkerLifecycle, AQuitAbandonsRunningTransfersWithoutEventsAndReleasesThem) {
    HttpRequestTask::init();
    auto onMain = HttpRequestTask::create();
    auto onWorker = HttpRequestTask::create();
    onWorker->setEventsOnMainThread(false);
    TaskProbe mainProbe(*onMain, &pump);
    TaskProbe workerProbe(*onWorker);
    for (HttpRequestTask* task : {onMain.get(), onWorker.get()}) {
        task->setUrl(server.url("/stall"));
        task->run();
    }
    // Waits until both transfers have reported progress, so that the quit really meets running
    // transfers and not queued ones.
    ASSERT_TRUE(pump.runUntil([&] { return !mainProbe.progress().empty() && !workerProbe.progress().empty(); }));

    HttpRequestTask::release();
    // This task's events do not pass through the main thread, so its reference is gone as soon as
    // the release returns. The other one is checked after some frames, since something queued for
    // the main thread may still hold it.
    EXPECT_EQ(onWorker->getRefCounter(), 1);
    pump.runFor(std::chrono::milliseconds(20));
    EXPECT_EQ(onMain->getRefCounter(), 1);
    // An abandoned task stays in progress for good, so nobody should wait for its end after a
    // release.
    EXPECT_EQ(onMain->getStatus(), AsyncTask::status_inprogress);
    EXPECT_EQ(onWorker->getStatus(), AsyncTask::status_inprogress);
    EXPECT_EQ(mainProbe.endCount(), 0);
    EXPECT_EQ(workerProbe.endCount(), 0);
}

// The host's stop step: the worker refuses everything at once and ends by
// itself; the release (or the next start) joins it.
TEST_F(HttpWorkerLifecycle, AStopRequestRefusesAtOnceAndTheWorkerIsJoinedLater) {
    HttpRequestTask::init();
    auto stalled = HttpRequestTask::create();
    TaskProbe stalledProbe(*stalled, &pump);
    stalled->setUrl(server.url("/stall"));
    stalled->run();
    ASSERT_TRUE(pump.runUntil([&] { return !stalledProbe.progress().empty(); }));

    engine::http_worker::requestStop();
    // Already false here, although the worker has not been joined yet: the refusal does not depend
    // on the thread having ended.
    EXPECT_FALSE(engine::http_worker::isRunning());
    auto late = HttpRequestTask::create();
    late->setUrl(server.url("/bytes/10"));
    late->run();
    EXPECT_EQ(late->getStatus(), AsyncTask::status_failed);
    EXPECT_EQ(late->getTransferResult(), CURLE_FAILED_INIT);
    // Its cancel is refused too: the abandoned transfer has no end.
    stalled->stop();
    pump.runFor(std::chrono::milliseconds(20));
    EXPECT_EQ(stalledProbe.endCount(), 0);
    EXPECT_EQ(stalled->getStatus(), AsyncTask::status_inprogress);

    // A start joins the stopped worker and runs a worker of its own.
    HttpRequestTask::init();
    EXPECT_TRUE(engine::http_worker::isRunning());
    pump.runFor(std::chrono::milliseconds(20));
    // The reference that the stopped worker held on the stalled task has been given back by now,
    // though the task never got an end.
    EXPECT_EQ(stalled->getRefCounter(), 1);
    late->run();
    ASSERT_TRUE(pump.runUntil([&] { return !late->isBusy(); }));
    EXPECT_EQ(late->getStatus(), AsyncTask::status_completed);

    engine::http_worker::requestStop();
    HttpRequestTask::release();
    EXPECT_FALSE(engine::http_worker::isRunning());
    EXPECT_EQ(late->getRefCounter(), 1);
}

TEST_F(HttpWorkerLifecycle, ATaskWhoseOwnerLetGoIsFreedWhenTheWorkerQuits) {
    HttpRequestTask::init();
    {
        auto task = HttpRequestTask::create();
        task->setUrl(server.url("/stall"));
        task->run();
    }
    // The test has no pointer to the task any more, so the server's count is the only sign that
    // the transfer is under way.
    ASSERT_TRUE(pump.runUntil([&] { return server.count("/stall") == 1; }));
    HttpRequestTask::release();
    pump.runFor(std::chrono::milliseconds(20));  // the leak check at exit tells whether it went
}

}  // namespace
