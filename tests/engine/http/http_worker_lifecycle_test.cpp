// Starting and stopping the HTTP worker: requests without a worker, repeated
// starts and stops, and transfers still running when the worker quits.
#include <gtest/gtest.h>

#include <curl/curl.h>

#include "tests/support/http/loopback_server.h"
#include "tests/support/http/main_thread_pump.h"
#include "engine/http/http_request_task.h"
#include "task_probe.h"

namespace {

using engine::AsyncTask;
using engine::HttpRequestTask;
using http_test::LoopbackServer;
using http_test::MainThreadPump;
using http_test::TaskProbe;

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
    ASSERT_TRUE(pump.runUntil([&] { return !mainProbe.progress().empty() && !workerProbe.progress().empty(); }));

    HttpRequestTask::release();
    EXPECT_EQ(onWorker->getRefCounter(), 1);
    pump.runFor(std::chrono::milliseconds(20));
    EXPECT_EQ(onMain->getRefCounter(), 1);
    EXPECT_EQ(onMain->getStatus(), AsyncTask::status_inprogress);
    EXPECT_EQ(onWorker->getStatus(), AsyncTask::status_inprogress);
    EXPECT_EQ(mainProbe.endCount(), 0);
    EXPECT_EQ(workerProbe.endCount(), 0);
}

TEST_F(HttpWorkerLifecycle, ATaskWhoseOwnerLetGoIsFreedWhenTheWorkerQuits) {
    HttpRequestTask::init();
    {
        auto task = HttpRequestTask::create();
        task->setUrl(server.url("/stall"));
        task->run();
    }
    ASSERT_TRUE(pump.runUntil([&] { return server.count("/stall") == 1; }));
    HttpRequestTask::release();
    pump.runFor(std::chrono::milliseconds(20));  // the leak check at exit tells whether it went
}

}  // namespace
