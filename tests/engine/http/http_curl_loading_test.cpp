// libcurl opened by the HTTP worker on its own thread: a library that cannot
// be loaded or lacks a function fails every request, logged once, without a
// crash; the next start loads the real library again; and requests made while
// the worker still loads neither wait for the load nor get lost.
#include <gtest/gtest.h>

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "engine/http/curl_library.h"
#include "engine/http/http_request_task.h"
#include "task_probe.h"
#include "tests/support/http/loopback_server.h"
#include "tests/support/http/main_thread_pump.h"
#include "tests/support/stdout_capture.h"

namespace {

namespace fs = std::filesystem;
using engine::AsyncTask;
using engine::HttpRequestTask;
using engine::intrusive_ptr;
using http_test::LoopbackServer;
using http_test::MainThreadPump;
using http_test::TaskProbe;

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

class HttpCurlLoading : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("vek-curl-loading-" + std::to_string(getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override {
        HttpRequestTask::release();
        engine::curl_library::setFileName(engine::curl_library::kDefaultFileName);
        fs::remove_all(folder);
    }

    intrusive_ptr<HttpRequestTask> request(bool eventsOnMainThread) {
        intrusive_ptr<HttpRequestTask> task = HttpRequestTask::create();
        task->setUrl(server.url("/bytes/10"));
        task->setEventsOnMainThread(eventsOnMainThread);
        return task;
    }

    fs::path folder;
    MainThreadPump pump;
    LoopbackServer server;
};

struct UnusableLibrary {
    const char* name;
    std::string file;                 // what the loader is told to open
    std::vector<std::string> logged;  // parts of the one error line
};

TEST_F(HttpCurlLoading, AnUnusableLibraryFailsEveryRequestWithOneErrorLine) {
    const std::string notALibrary = (folder / "libnot-curl.so").string();
    std::ofstream(notALibrary) << std::string(200, 'x');
    const std::vector<UnusableLibrary> cases = {
        {"missing", "libvek-missing-curl.so.4",
         {"cannot load \"libvek-missing-curl.so.4\"", "cannot open shared object file"}},
        {"not a library", notALibrary, {"cannot load \"" + notALibrary + "\"", "invalid ELF header"}},
        {"without libcurl's functions", "libc.so.6",
         {"\"libc.so.6\" lacks curl_global_init", "undefined symbol: curl_global_init"}},
    };
    for (const UnusableLibrary& library : cases) {
        SCOPED_TRACE(library.name);
        test_support::StdoutCapture log;
        engine::curl_library::setFileName(library.file);
        HttpRequestTask::init();
        auto onMain = request(true);
        auto onWorker = request(false);
        TaskProbe mainProbe(*onMain, &pump);
        TaskProbe workerProbe(*onWorker);
        onMain->run();
        onWorker->run();
        ASSERT_TRUE(pump.runUntil([&] { return mainProbe.ended() && workerProbe.ended(); }));
        for (const TaskProbe* probe : {&mainProbe, &workerProbe}) {
            EXPECT_EQ(probe->endCount(), 1);
            EXPECT_EQ(probe->endType(), AsyncTask::ERROR);
            EXPECT_EQ(probe->transferResultAtEnd(), CURLE_FAILED_INIT);
            EXPECT_EQ(probe->httpStatusAtEnd(), 0);
        }
        // A later request fails the same way, without another line.
        onMain->run();
        ASSERT_TRUE(pump.runUntil([&] { return mainProbe.endCount() == 2; }));
        EXPECT_EQ(onMain->getStatus(), AsyncTask::status_failed);
        HttpRequestTask::release();
        pump.frame();
        EXPECT_EQ(onMain->getRefCounter(), 1);
        EXPECT_EQ(onWorker->getRefCounter(), 1);

        const std::string text = log.text();
        EXPECT_EQ(occurrences(text, "error: "), 1u) << text;
        EXPECT_NE(text.find("every HTTP request fails"), std::string::npos) << text;
        for (const std::string& part : library.logged)
            EXPECT_NE(text.find(part), std::string::npos) << part << " in: " << text;
    }
    EXPECT_EQ(server.requests(), 0);
}

TEST_F(HttpCurlLoading, AfterAFailedLoadTheNextStartLoadsTheLibraryAgain) {
    engine::curl_library::setFileName("libvek-missing-curl.so.4");
    HttpRequestTask::init();
    auto task = request(true);
    task->run();
    ASSERT_TRUE(pump.runUntil([&] { return !task->isBusy(); }));
    ASSERT_EQ(task->getStatus(), AsyncTask::status_failed);
    HttpRequestTask::release();

    engine::curl_library::setFileName(engine::curl_library::kDefaultFileName);
    HttpRequestTask::init();
    task->run();
    ASSERT_TRUE(pump.runUntil([&] { return !task->isBusy(); }));
    EXPECT_EQ(task->getStatus(), AsyncTask::status_completed);
    EXPECT_EQ(task->getResponse().size(), 10u);
    EXPECT_EQ(server.requests(), 1);
}

TEST_F(HttpCurlLoading, RequestsMadeWhileTheWorkerLoadsNeitherWaitForTheLoadNorGetLost) {
    // A pipe in the place of the library: the worker's load waits in open()
    // until the writer below comes, so it is still loading while the requests
    // are made, run and stopped here.
    const std::string pipe = (folder / "libcurl-pipe.so").string();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    engine::curl_library::setFileName(pipe);
    std::promise<void> requestsMade;
    std::atomic<bool> gaveUpWaiting{false};
    std::thread writer([&] {
        const int fd = open(pipe.c_str(), O_WRONLY);
        // Only a guard against a hang: the load goes on once the requests are made.
        if (requestsMade.get_future().wait_for(std::chrono::seconds(30)) != std::future_status::ready)
            gaveUpWaiting = true;
        const char notAnElfHeader[] = "no library";
        [[maybe_unused]] const ssize_t written = write(fd, notAnElfHeader, sizeof notAnElfHeader);
        close(fd);
    });

    HttpRequestTask::init();
    auto running = request(true);
    auto stopped = request(true);
    TaskProbe runningProbe(*running, &pump);
    TaskProbe stoppedProbe(*stopped, &pump);
    running->run();
    stopped->run();
    stopped->stop();
    pump.frame();
    EXPECT_EQ(running->getStatus(), AsyncTask::status_inprogress);
    EXPECT_EQ(stopped->getStatus(), AsyncTask::status_inprogress);
    requestsMade.set_value();
    writer.join();
    EXPECT_FALSE(gaveUpWaiting) << "a request waited for the library";

    ASSERT_TRUE(pump.runUntil([&] { return runningProbe.ended() && stoppedProbe.ended(); }));
    EXPECT_EQ(runningProbe.transferResultAtEnd(), CURLE_FAILED_INIT);
    EXPECT_EQ(stoppedProbe.endCount(), 1);
    EXPECT_EQ(stoppedProbe.endType(), AsyncTask::ERROR);
}

}  // namespace
