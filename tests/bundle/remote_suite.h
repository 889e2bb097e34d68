#pragma once
// A suite that plays the main thread, runs the HTTP worker and a loopback
// server over the scratch tree's bundle folder, with the base location
// pointing at the server.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "bundle/res_async_loader.h"
#include "engine/http/http_request_task.h"
#include "loader_environment.h"
#include "tests/support/http/loopback_server.h"
#include "tests/support/http/main_thread_pump.h"

namespace loader_test {

using http_test::LoopbackServer;
using http_test::MainThreadPump;

class RemoteSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        tree = new ScratchTree();
        pump = new MainThreadPump();
        engine::HttpRequestTask::init();
        server = new LoopbackServer(tree->bundles);
    }
    static void TearDownTestSuite() {
        resetLoaderState();
        engine::HttpRequestTask::release();
        delete server;
        server = nullptr;
        delete pump;
        pump = nullptr;
        delete tree;
        tree = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(server->started()) << "the loopback server did not start";
        resetLoaderState();
        tree->clear();
        server->reset();
        makeCurrentStore(server->url("/files"));
    }
    void TearDown() override {
        resetLoaderState();
        base::VekParams::setCurrent(nullptr);
    }

    // Frames (pump and loader delivery) until the condition holds.
    static bool frameUntil(const std::function<bool()>& condition,
                           std::chrono::milliseconds limit = std::chrono::milliseconds(20000)) {
        return pump->runUntil(
            [&] {
                bundle::ResAsyncLoader::pump();
                return condition();
            },
            limit);
    }
    static int requestsOf(const TestItem& item) { return server->count("/files/" + item.cacheName()); }
    static int retriesOf(const TestItem& item) { return server->count("/files/" + item.cacheName() + "?"); }

    static inline ScratchTree* tree = nullptr;
    static inline MainThreadPump* pump = nullptr;
    static inline LoopbackServer* server = nullptr;
};

}  // namespace loader_test
