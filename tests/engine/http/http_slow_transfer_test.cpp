// A server that sends fewer than 200 bytes per second: after 10 seconds the
// transfer is aborted. Slow by nature (about 10 s); `ctest -E Slow` skips it.
#include <gtest/gtest.h>

#include <curl/curl.h>

#include "task_probe.h"
#include "worker_suite.h"

namespace {

using engine::AsyncTask;

class SlowTransfer : public http_test::WorkerSuite {};

TEST_F(SlowTransfer, ATrickleBelowTheLowSpeedLimitFailsWithATimeoutDespiteStatus200) {
    auto task = request(server->url("/trickle"));
    http_test::TaskProbe probe(*task, pump);
    task->run();
    ASSERT_TRUE(pump->runUntil([&] { return !task->isBusy(); }, std::chrono::seconds(30)));
    EXPECT_EQ(task->getStatus(), AsyncTask::status_failed);
    EXPECT_EQ(task->getTransferResult(), CURLE_OPERATION_TIMEDOUT);
    EXPECT_EQ(task->getHttpStatus(), 200);
    EXPECT_FALSE(task->getResponse().empty());
    EXPECT_EQ(probe.endCount(), 1);
}

}  // namespace
