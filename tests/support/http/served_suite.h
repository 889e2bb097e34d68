#pragma once
// A suite that plays the main thread and runs the HTTP worker and one test
// server (of the suite's type) for all its cases; each case starts with the
// server reset.
#include <gtest/gtest.h>

#include "engine/http/http_request_task.h"
#include "tests/support/http/main_thread_pump.h"

namespace http_test {

template <class Server>
class ServedSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        pump = new MainThreadPump();
        engine::HttpRequestTask::init();
        server = new Server();
    }
    static void TearDownTestSuite() {
        engine::HttpRequestTask::release();
        delete pump;
        pump = nullptr;
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(server->started()) << "the test server did not start";
        server->reset();
    }

    static inline MainThreadPump* pump = nullptr;
    static inline Server* server = nullptr;
};

}  // namespace http_test
