#pragma once
// A suite that plays the main thread, runs the HTTP worker and a plain loopback
// server for all its tests, and helps to make and finish requests.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/http/http_request_task.h"
#include "tests/support/http/loopback_server.h"
#include "tests/support/http/served_suite.h"

namespace http_test {

class WorkerSuite : public ServedSuite<LoopbackServer> {
protected:

    static engine::intrusive_ptr<engine::HttpRequestTask> request(const std::string& url) {
        engine::intrusive_ptr<engine::HttpRequestTask> task = engine::HttpRequestTask::create();
        task->setUrl(url);
        return task;
    }
    // Frames until the task is no longer busy.
    static bool finish(engine::HttpRequestTask& task) {
        return pump->runUntil([&] { return !task.isBusy(); });
    }
    static std::string responseText(const engine::HttpRequestTask& task) {
        return std::string(task.getResponse().begin(), task.getResponse().end());
    }
};

// The bytes the server sends for /bytes/<n>.
inline std::string patternBytes(size_t n) {
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<char>(i % 251);
    return bytes;
}

}  // namespace http_test
