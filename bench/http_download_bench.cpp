// Loopback downloads through the HTTP worker: throughput against the curl
// command line fetching the same body from the same server, and the time from
// run() to the first byte of a request while another transfer stalls (the goal
// is well under one 16.7 ms frame: a new request never waits behind a stall).
//
// The server is tests/support/http/loopback_server.py, started on 127.0.0.1.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/http/http_request_task.h"
#include "engine/tasks/task_completion_signal.h"
#include "tests/support/source_dir.h"

extern char** environ;

namespace {

constexpr int kBodyBytes = 64 << 20;

class Server {
public:
    Server() {
        const std::string script =
            (test_support::sourceDir() / "tests/support/http/loopback_server.py").string();
        int output[2];
        int input[2];
        if (pipe(output) != 0 || pipe(input) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        char python[] = "/usr/bin/python3";
        char* argv[] = {python, const_cast<char*>(script.c_str()), nullptr};
        if (posix_spawn(&_pid, python, &actions, nullptr, argv, environ) != 0)
            _pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(output[1]);
        close(input[0]);
        _control = input[1];  // kept open: the server ends when it closes
        FILE* reader = fdopen(output[0], "r");
        char line[32] = {};
        if (reader && fgets(line, sizeof line, reader))
            _port = std::atoi(line);
        if (reader)
            fclose(reader);
    }
    ~Server() {
        if (_pid > 0) {
            kill(_pid, SIGTERM);
            waitpid(_pid, nullptr, 0);
        }
        if (_control >= 0)
            close(_control);
    }
    bool started() const { return _port > 0; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(_port) + path; }

private:
    pid_t _pid = -1;
    int _port = 0;
    int _control = -1;
};

Server& server() {
    static Server instance;
    return instance;
}

void startWorker() {
    static bool started = [] {
        engine::HttpRequestTask::init();
        return true;
    }();
    (void)started;
}

// The owner side of a task that ends on the worker thread, as the loader and
// the updater use it: they wait on a completion signal instead of frames.
struct WorkerOwnedTask {
    engine::intrusive_ptr<engine::HttpRequestTask> task = engine::HttpRequestTask::create();
    std::shared_ptr<engine::tasks::TaskCompletionSignal> signal =
        std::make_shared<engine::tasks::TaskCompletionSignal>();

    explicit WorkerOwnedTask(const std::string& url) {
        task->setUrl(url);
        task->setEventsOnMainThread(false);
        task->setCompletionSignal(signal);
    }
    bool runAndWait() {
        const auto seen = signal->endings();
        task->run();
        return signal->waitBeyond(seen, std::chrono::seconds(60)) &&
               task->getStatus() == engine::AsyncTask::status_completed;
    }
};

void BM_WorkerDownload(benchmark::State& state) {
    if (!server().started()) {
        state.SkipWithError("loopback server did not start");
        return;
    }
    startWorker();
    WorkerOwnedTask download(server().url("/file/" + std::to_string(kBodyBytes)));
    for (auto _ : state) {
        // The body stays in the task: the next run reuses its storage, as a
        // task that is run again does.
        if (!download.runAndWait() || download.task->getResponse().size() != size_t{kBodyBytes}) {
            state.SkipWithError("download failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kBodyBytes});
}
BENCHMARK(BM_WorkerDownload)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same body fetched by the command line tool, process start included.
void BM_CurlCommandLine(benchmark::State& state) {
    if (!server().started()) {
        state.SkipWithError("loopback server did not start");
        return;
    }
    const std::string command = "curl -s -f -o /dev/null '" + server().url("/file/" + std::to_string(kBodyBytes)) + "'";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("curl failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kBodyBytes});
}
BENCHMARK(BM_CurlCommandLine)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FirstByteWhileAnotherStalls(benchmark::State& state) {
    if (!server().started()) {
        state.SkipWithError("loopback server did not start");
        return;
    }
    startWorker();
    WorkerOwnedTask stalled(server().url("/stall"));
    stalled.task->run();

    WorkerOwnedTask quick(server().url("/bytes/1"));
    std::atomic<bool> firstByte{false};
    std::chrono::steady_clock::time_point firstByteAt;
    quick.task->addEventListener(engine::HttpRequestTask::ProgressEvent::PROGRESS,
                                 engine::EventCallback::fromFunction([&](engine::Event* e) {
                                     auto* p = static_cast<engine::HttpRequestTask::ProgressEvent*>(e);
                                     if (p->loaded > 0 && !firstByte) {
                                         firstByteAt = std::chrono::steady_clock::now();
                                         firstByte = true;
                                     }
                                 }));
    double worst = 0;
    for (auto _ : state) {
        firstByte = false;
        const auto start = std::chrono::steady_clock::now();
        if (!quick.runAndWait() || !firstByte) {
            state.SkipWithError("request failed");
            break;
        }
        const double seconds = std::chrono::duration<double>(firstByteAt - start).count();
        worst = std::max(worst, seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["worst_ms"] = worst * 1000;
    stalled.task->stop();
    stalled.signal->waitBeyond(0, std::chrono::seconds(5));
}
BENCHMARK(BM_FirstByteWhileAnotherStalls)->Unit(benchmark::kMicrosecond)->UseManualTime();

}  // namespace
