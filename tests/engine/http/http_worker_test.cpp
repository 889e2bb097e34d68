// Real transfers through the one HTTP worker against a loopback server:
// outcomes, bodies and headers, keep-alive, cancels, concurrency, target
// files, and which thread sees the events.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <curl/curl.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <thread>

#include "engine/fs/file.h"
#include "task_probe.h"
#include "worker_suite.h"

namespace {

using engine::AsyncTask;
using engine::HttpRequestTask;
using engine::intrusive_ptr;
using http_test::patternBytes;
using http_test::TaskProbe;

// A port on 127.0.0.1 where nothing listens.
int closedPort() {
    // Binding to port 0 makes the system pick a free port, and getsockname reads back which one.
    // The socket never listens and is closed at once, so a connection to that port is refused.
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    close(s);
    return ntohs(address.sin_port);
}

class HttpWorker : public http_test::WorkerSuite {};

// ---- outcomes ----

struct OutcomeCase {
    const char* name;
    std::string path;  // on the loopback server when it begins with "/", else a whole URL
    bool succeeds;
    // The status of the last answer that came, so 302 where a redirect is not followed further,
    // and 0 where no answer came at all.
    int httpStatus;
    // Judged apart from the HTTP status: a 404 that arrives whole is CURLE_OK here and still a
    // failed task.
    int transferResult;
};

// A success needs both conditions. "204 no content" has a clean transfer but the wrong status, and
// "redirect loop ends" has a transfer error on top of its 302.
TEST_F(HttpWorker, OnlyStatus200WithoutATransferErrorIsASuccess) {
    const std::string closed = "http://127.0.0.1:" + std::to_string(closedPort()) + "/";
    const std::vector<OutcomeCase> cases = {
        {"200", "/bytes/100", true, 200, CURLE_OK},
        {"204 no content", "/status/204", false, 204, CURLE_OK},
        {"201 created", "/status/201", false, 201, CURLE_OK},
        {"404", "/status/404", false, 404, CURLE_OK},
        {"500", "/status/500", false, 500, CURLE_OK},
        {"redirects followed", "/redirect/3", true, 200, CURLE_OK},
        {"redirect loop ends", "/redirect/40", false, 302, CURLE_TOO_MANY_REDIRECTS},
        {"redirect to ftp refused", "/redirect-to?ftp://127.0.0.1/file", false, 302, CURLE_UNSUPPORTED_PROTOCOL},
        {"ftp refused", "ftp://127.0.0.1/file", false, 0, CURLE_UNSUPPORTED_PROTOCOL},
        {"file refused", "file:///etc/hostname", false, 0, CURLE_UNSUPPORTED_PROTOCOL},
        {"connection refused", closed, false, 0, CURLE_COULDNT_CONNECT},
        {"malformed URL", "http://", false, 0, CURLE_URL_MALFORMAT},
    };
    for (const OutcomeCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto task = request(c.path.front() == '/' ? server->url(c.path) : c.path);
        TaskProbe probe(*task, pump);
        task->run();
        ASSERT_TRUE(finish(*task));
        EXPECT_EQ(task->getStatus(), c.succeeds ? AsyncTask::status_completed : AsyncTask::status_failed);
        EXPECT_EQ(probe.endType(), c.succeeds ? AsyncTask::COMPLETE : AsyncTask::ERROR);
        EXPECT_EQ(probe.endCount(), 1);
        // The probe notes what a listener saw at the moment of the end event, so these checks
        // demand that the status and both results are final before the event goes out.
        EXPECT_EQ(probe.statusAtEnd(), task->getStatus());
        EXPECT_EQ(probe.httpStatusAtEnd(), c.httpStatus);
        EXPECT_EQ(probe.transferResultAtEnd(), c.transferResult);
    }
}

TEST_F(HttpWorker, TheResponseHoldsTheBodyAndRedirectsAreCountedByTheServer) {
    auto task = request(server->url("/bytes/5000"));
    task->run();
    ASSERT_TRUE(finish(*task));
    EXPECT_EQ(responseText(*task), patternBytes(5000));

    task->setUrl(server->url("/redirect/3"));
    task->run();
    ASSERT_TRUE(finish(*task));
    // 16 bytes and not 5016: the second run of the same task starts with an empty response.
    EXPECT_EQ(responseText(*task), patternBytes(16));
    // The count goes by the start of the path, so it takes in the first request and the three
    // redirects that follow it.
    EXPECT_EQ(server->count("/redirect/"), 4);
}

TEST_F(HttpWorker, ATaskThatTakesOnlySuccessBodiesGetsNothingOfAnErrorPage) {
    struct Case {
        const char* path;
        bool successBodyOnly;
        std::string body;
        int httpStatus;
    };
    // The 201 row shows that the body filter is wider than the rule for success: its body is kept
    // although the task fails, while the bodies of 404 and 500 are dropped.
    const std::vector<Case> cases = {
        {"/status/404", true, "", 404},
        {"/status/500", true, "", 500},
        {"/status/404", false, "status 404", 404},
        {"/status/201", true, "status 201", 201},
        {"/bytes/100", true, patternBytes(100), 200},
        {"/redirect/2", true, patternBytes(16), 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.successBodyOnly ? " success bodies only" : ""));
        auto task = request(server->url(c.path));
        task->setSuccessBodyOnly(c.successBodyOnly);
        task->run();
        ASSERT_TRUE(finish(*task));
        EXPECT_EQ(responseText(*task), c.body);
        EXPECT_EQ(task->getHttpStatus(), c.httpStatus);
        EXPECT_EQ(task->getStatus(), c.httpStatus == 200 ? AsyncTask::status_completed : AsyncTask::status_failed);
        // An error page refused is a failure of its status, not of a write.
        EXPECT_EQ(task->getTransferResult(), 0);
        EXPECT_EQ(task->getFailureReason(), c.httpStatus == 200 ? "" : "HTTP status " + std::to_string(c.httpStatus));
    }
}

// ---- requests ----

TEST_F(HttpWorker, ABodyMakesAPlainTextPostAndNoBodyAGetAgain) {
    auto task = request(server->url("/echo"));
    // The length is given explicitly and takes in the literal's closing null byte: 8 + 1 + 7 + 2 +
    // 4 = 22 characters and one more make 23. The content length checked below must count that
    // byte too.
    const std::string body("line one\nbinary \x01\x02 end", 23);
    task->setPostData(std::vector<uint8_t>(body.begin(), body.end()));
    task->run();
    ASSERT_TRUE(finish(*task));
    const std::string post = responseText(*task);
    EXPECT_NE(post.find("\"method\": \"POST\""), std::string::npos) << post;
    EXPECT_NE(post.find("\"content-type\": \"text/plain\""), std::string::npos) << post;
    EXPECT_NE(post.find("\"connection\": \"keep-alive\""), std::string::npos) << post;
    EXPECT_NE(post.find("\"content-length\": \"23\""), std::string::npos) << post;
    // The server answers with JSON text, in which the two control bytes appear as escapes.
    EXPECT_NE(post.find("binary \\u0001\\u0002 end"), std::string::npos) << post;

    // Emptying the body of the same task must undo the whole POST. The missing content type below
    // shows that no header of the first run is left over.
    task->setPostData({});
    task->run();
    ASSERT_TRUE(finish(*task));
    const std::string get = responseText(*task);
    EXPECT_NE(get.find("\"method\": \"GET\""), std::string::npos) << get;
    EXPECT_EQ(get.find("content-type"), std::string::npos) << get;
    EXPECT_NE(get.find("\"connection\": \"keep-alive\""), std::string::npos) << get;
}

// Whatever the redirect's status, the request that reaches the new place is
// the one that was made: a POST stays a POST of the same bytes, a GET a GET.
TEST_F(HttpWorker, ARedirectSendsTheSameMethodAndBodyOn) {
    // Without the explicit length the string would end at the null byte, after 8 of its 18 bytes.
    const std::string body("queries \x00 and more", 18);
    // Clients commonly turn a POST into a GET on 301, 302 and 303, and libcurl does so unless told
    // otherwise; 307 and 308 require the method to be kept. All five must behave alike here.
    for (const int code : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(code);
        auto task = request(server->url("/redirect-code/" + std::to_string(code) + "?/echo"));
        task->setPostData(std::vector<uint8_t>(body.begin(), body.end()));
        task->run();
        ASSERT_TRUE(finish(*task));
        EXPECT_EQ(task->getStatus(), AsyncTask::status_completed);
        const std::string post = responseText(*task);
        EXPECT_NE(post.find("\"method\": \"POST\""), std::string::npos) << post;
        EXPECT_NE(post.find("\"body\": \"queries \\u0000 and more\""), std::string::npos) << post;

        task->setPostData({});
        task->run();
        ASSERT_TRUE(finish(*task));
        EXPECT_NE(responseText(*task).find("\"method\": \"GET\""), std::string::npos) << responseText(*task);
    }
    // Five codes with two runs each, and each run reaches the echo page once.
    EXPECT_EQ(server->count("/echo"), 10);
}

TEST_F(HttpWorker, ABodyReplacedWhileItsTransferRunsIsSentAsItWasAtTheStart) {
    auto task = request(server->url("/echo"));
    // Long enough to be still on its way when the owner replaces it.
    const std::string first(4 << 20, 'a');
    task->setPostData(std::vector<uint8_t>(first.begin(), first.end()));
    task->run();
    // The owner changes the task's body while the worker may still be sending, so the transfer
    // must not read from the vector that is replaced here. The echo has to show all 4 << 20 =
    // 4194304 bytes of the first body.
    task->setPostData({'b', 'c'});
    ASSERT_TRUE(finish(*task));
    ASSERT_EQ(task->getStatus(), engine::AsyncTask::status_completed);
    const std::string echo = responseText(*task);
    EXPECT_NE(echo.find("\"content-length\": \"4194304\""), std::string::npos) << echo.substr(0, 300);
    EXPECT_NE(echo.find("\"body\": \"" + first + "\""), std::string::npos) << echo.substr(0, 300);

    task->run();
    ASSERT_TRUE(finish(*task));
    EXPECT_NE(responseText(*task).find("\"body\": \"bc\""), std::string::npos) << "the next run sends the new body";
}

// The connection belongs to the worker and not to a task, so two tasks taking turns can share it.
// Each request is finished before the next starts; transfers at the same time would need more than
// one. A 404 does not cost the connection either.
TEST_F(HttpWorker, SequentialRequestsShareOneConnection) {
    auto first = request(server->url("/bytes/10"));
    auto second = request(server->url("/status/404"));
    for (int i = 0; i < 3; ++i) {
        for (HttpRequestTask* task : {first.get(), second.get()}) {
            task->run();
            ASSERT_TRUE(finish(*task));
        }
    }
    EXPECT_EQ(server->requests(), 6);
    EXPECT_EQ(server->connections(), 1);
}

TEST_F(HttpWorker, ManyConcurrentTransfersAllEndOnTheMainThread) {
    constexpr int kCount = 40;
    std::vector<intrusive_ptr<HttpRequestTask>> tasks;
    std::vector<std::unique_ptr<TaskProbe>> probes;
    for (int i = 0; i < kCount; ++i) {
        // Each task asks for a different size, from 0 to 39 * 397 = 15483 bytes, so a body that
        // ends up in the wrong task shows in its length. The first one also covers an empty body.
        tasks.push_back(request(server->url("/bytes/" + std::to_string(i * 397))));
        probes.push_back(std::make_unique<TaskProbe>(*tasks.back(), pump));
    }
    for (auto& task : tasks)
        task->run();
    ASSERT_TRUE(pump->runUntil([&] {
        return std::none_of(tasks.begin(), tasks.end(), [](auto& t) { return t->isBusy(); });
    }));
    for (int i = 0; i < kCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tasks[i]->getStatus(), AsyncTask::status_completed);
        EXPECT_EQ(tasks[i]->getResponse().size(), static_cast<size_t>(i * 397));
        // The set must hold this one thread and no other, so a single event delivered on the
        // worker would fail the check.
        EXPECT_EQ(probes[i]->threads(), std::set<std::thread::id>{std::this_thread::get_id()});
    }
}

// ---- progress ----

TEST_F(HttpWorker, ProgressArrivesOnTheMainThreadAtMostOncePerTaskPerFrame) {
    auto task = request(server->url("/bytes/3000000"));
    TaskProbe probe(*task, pump);
    task->run();
    ASSERT_TRUE(finish(*task));
    const std::vector<http_test::ProgressRecord> progress = probe.progress();
    ASSERT_FALSE(progress.empty());
    int sum = 0;
    int previous = 0;
    std::set<long> frames;
    for (const auto& p : progress) {
        // The insertion fails when the frame number is already in the set, which means a second
        // event in the same frame.
        EXPECT_TRUE(frames.insert(p.frame).second) << "two progress events in frame " << p.frame;
        // Each delta must cover everything since the last event that was delivered. If the count
        // goes from 1000 to 4000 between two frames, the one event says 3000, and no bytes are
        // lost from the sum.
        EXPECT_EQ(p.delta, p.loaded - previous);
        EXPECT_GE(p.loaded, previous);
        previous = p.loaded;
        sum += p.delta;
    }
    EXPECT_EQ(progress.back().total, 3000000);
    EXPECT_EQ(sum, progress.back().loaded);
    EXPECT_EQ(probe.threads(), std::set<std::thread::id>{std::this_thread::get_id()});

    // A second run counts from 0 again.
    TaskProbe again(*task, pump);
    task->setUrl(server->url("/bytes/1000"));
    task->run();
    ASSERT_TRUE(finish(*task));
    ASSERT_FALSE(again.progress().empty());
    // Delta and count agree only when the base is 0. Left over from the first run, the base would
    // be 3000000 and the delta negative.
    EXPECT_EQ(again.progress().front().delta, again.progress().front().loaded);
}

// ---- cancels ----

TEST_F(HttpWorker, ACancelRightAfterTheStartFailsTheTaskOnce) {
    auto task = request(server->url("/stall"));
    TaskProbe probe(*task, pump);
    task->run();
    task->stop();
    ASSERT_TRUE(finish(*task));
    // Goes on pumping after the end, so that a second end event, from the worker's side of the
    // cancel, would be counted.
    pump->runFor(std::chrono::milliseconds(50));
    EXPECT_EQ(probe.endCount(), 1);
    EXPECT_EQ(probe.endType(), AsyncTask::ERROR);
    // A cancel leaves the status at -1 and the transfer result at CURLE_OK: the task failed, but
    // neither the server nor libcurl gave a reason for it.
    EXPECT_EQ(task->getHttpStatus(), -1);
    EXPECT_EQ(task->getTransferResult(), CURLE_OK);
    EXPECT_EQ(task->getRefCounter(), 1);
}

TEST_F(HttpWorker, ACancelDuringAStalledTransferEndsItAndNothingFollows) {
    auto task = request(server->url("/stall"));
    TaskProbe probe(*task, pump);
    task->run();
    // Waits for all 10 bytes that the server sends before it stalls. Taking the response earlier
    // could find fewer of them.
    ASSERT_TRUE(pump->runUntil([&] { return !probe.progress().empty() && probe.progress().back().loaded >= 10; }));
    std::vector<uint8_t> partial;
    task->swapResponse(partial);  // a reader may stream the response while it arrives
    EXPECT_EQ(std::string(partial.begin(), partial.end()), std::string(10, 's'));
    task->stop();
    ASSERT_TRUE(finish(*task));
    pump->runFor(std::chrono::milliseconds(50));
    EXPECT_EQ(probe.endCount(), 1);
    EXPECT_EQ(task->getStatus(), AsyncTask::status_failed);
    // Bytes had already arrived from the server, yet the cancel still reports no HTTP status.
    EXPECT_EQ(task->getHttpStatus(), -1);
    EXPECT_EQ(task->getTransferResult(), CURLE_OK);
}

TEST_F(HttpWorker, ACancelAfterTheEndOrBeforeAnyRunChangesNothing) {
    auto done = request(server->url("/bytes/10"));
    TaskProbe probe(*done, pump);
    done->run();
    ASSERT_TRUE(finish(*done));
    // Stopping a finished task must not turn its success into a failure or send a second end, and
    // doing it twice is no different.
    done->stop();
    done->stop();
    auto never = request(server->url("/bytes/10"));
    never->stop();
    pump->runFor(std::chrono::milliseconds(50));
    EXPECT_EQ(done->getStatus(), AsyncTask::status_completed);
    EXPECT_EQ(probe.endCount(), 1);
    EXPECT_EQ(never->getStatus(), AsyncTask::status_not_started);
    // The one request is that of the finished task: stopping a task that never ran does not send
    // it.
    EXPECT_EQ(server->count("/bytes/10"), 1);
}

TEST_F(HttpWorker, ANewRequestDoesNotWaitBehindAStalledTransfer) {
    auto stalled = request(server->url("/stall"));
    TaskProbe stalledProbe(*stalled, pump);
    stalled->run();
    ASSERT_TRUE(pump->runUntil([&] { return !stalledProbe.progress().empty(); }));
    auto quick = request(server->url("/bytes/10"));
    quick->run();
    ASSERT_TRUE(finish(*quick));
    EXPECT_EQ(quick->getStatus(), AsyncTask::status_completed);
    // The stalled transfer is still open at this point, so the quick one was really served beside
    // it and not after it.
    EXPECT_TRUE(stalled->isBusy());
    stalled->stop();
    ASSERT_TRUE(finish(*stalled));
}

// ---- starts from other threads, restarts ----

TEST_F(HttpWorker, ARunFromAnotherThreadStartsTheTransferOnlyWhenTheMainThreadHandlesIt) {
    auto task = request(server->url("/bytes/10"));
    std::thread owner([&] { task->run(); });
    owner.join();
    // The status changes on the calling thread, inside run, even though the transfer waits for the
    // main thread. An owner on another thread therefore sees the task busy at once.
    EXPECT_EQ(task->getStatus(), AsyncTask::status_inprogress);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the worker would have sent it by now
    // No frame has been pumped yet, so the start is still queued. The finish below pumps, and only
    // then does the request go out.
    EXPECT_EQ(server->count("/bytes/10"), 0);
    ASSERT_TRUE(finish(*task));
    EXPECT_EQ(task->getStatus(), AsyncTask::status_completed);
    EXPECT_EQ(server->count("/bytes/10"), 1);
}

TEST_F(HttpWorker, AStopFromAnotherThreadCancelsWhenTheMainThreadHandlesIt) {
    auto task = request(server->url("/stall"));
    task->run();
    std::thread owner([&] { task->stop(); });
    // The thread is joined before any pumping, so the cancel is already waiting when the frames
    // begin, and finish delivers it.
    owner.join();
    ASSERT_TRUE(finish(*task));
    EXPECT_EQ(task->getStatus(), AsyncTask::status_failed);
    EXPECT_EQ(task->getHttpStatus(), -1);
}

TEST_F(HttpWorker, ASecondStartWhileTheTransferRunsIsRefused) {
    auto task = request(server->url("/stall"));
    TaskProbe probe(*task, pump);
    task->run();
    ASSERT_TRUE(pump->runUntil([&] { return !probe.progress().empty(); }));
    // The refused start must leave the running transfer alone: the task stays busy, the server
    // sees no second request, and only one end follows later.
    EXPECT_FALSE(task->run()) << "the refusal is told to the caller";
    pump->runFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(task->isBusy());
    EXPECT_EQ(server->count("/stall"), 1);
    task->stop();
    ASSERT_TRUE(finish(*task));
    EXPECT_EQ(probe.endCount(), 1);
}

TEST_F(HttpWorker, AFailureListenerMayRetryTheSameTask) {
    auto task = request(server->url("/status/500"));
    int failures = 0;
    task->addEventListener(AsyncTask::ERROR, engine::EventCallback::fromFunction([&](engine::Event* e) {
                               auto* failed = static_cast<HttpRequestTask*>(static_cast<engine::AsyncTaskEvent*>(e)->task);
                               // Only the first failure starts a retry. Without the count, a retry
                               // that failed as well would start the next one without end.
                               if (++failures == 1) {
                                   failed->setUrl(server->url("/bytes/5"));
                                   failed->run();
                               }
                           }));
    task->run();
    // Waits for the success itself, because the first end of this task is the failure that leads
    // to the retry.
    ASSERT_TRUE(pump->runUntil([&] { return task->getStatus() == AsyncTask::status_completed; }));
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(responseText(*task), patternBytes(5));
}

TEST_F(HttpWorker, AnOwnerMayLetGoOfARunningTask) {
    // Declared outside the inner scope because the listener refers to it after the task's pointer
    // there is gone. The running transfer has to keep the task alive until its end is delivered.
    bool completed = false;
    {
        auto task = request(server->url("/delay/20"));
        task->addEventListener(AsyncTask::COMPLETE,
                               engine::EventCallback::fromFunction([&](engine::Event*) { completed = true; }));
        task->run();
    }
    ASSERT_TRUE(pump->runUntil([&] { return completed; }));
}

// ---- events on the worker thread ----

TEST_F(HttpWorker, WithoutMainThreadEventsTheEndArrivesOnTheWorkerWithoutAFrame) {
    auto task = request(server->url("/bytes/2000"));
    task->setEventsOnMainThread(false);
    auto signal = std::make_shared<engine::tasks::TaskCompletionSignal>();
    task->setCompletionSignal(signal);
    TaskProbe probe(*task);
    const long framesBefore = pump->frames();
    // Read before the run, so that an end that comes before the wait begins still counts as a new
    // one.
    const auto seen = signal->endings();
    task->run();
    // This blocks the main thread without a single frame. If the end needed the pump, the wait
    // would run out after 10 seconds.
    ASSERT_TRUE(signal->waitBeyond(seen, std::chrono::seconds(10)));
    EXPECT_EQ(pump->frames(), framesBefore);
    EXPECT_EQ(task->getStatus(), AsyncTask::status_completed);
    EXPECT_EQ(probe.statusAtEnd(), AsyncTask::status_completed);
    EXPECT_EQ(task->getResponse().size(), 2000u);
    const auto threads = probe.threads();
    // The events come from one thread only, and the next check shows that it is not the one
    // running the test.
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}

TEST_F(HttpWorker, AThrowingListenerOnTheWorkerDoesNotStopTheWorker) {
    auto throwing = request(server->url("/bytes/10"));
    throwing->setEventsOnMainThread(false);
    auto signal = std::make_shared<engine::tasks::TaskCompletionSignal>();
    throwing->setCompletionSignal(signal);
    throwing->addEventListener(AsyncTask::COMPLETE, engine::EventCallback::fromFunction([](engine::Event*) {
                                   throw std::runtime_error("listener failed");
                               }));
    const auto seen = signal->endings();
    throwing->run();
    // The signal must come even though the listener threw, or an owner waiting on it would hang.
    ASSERT_TRUE(signal->waitBeyond(seen, std::chrono::seconds(10)));

    // An exception that escapes a thread ends the whole program, so it has to be caught on the
    // worker. A second transfer shows that the worker goes on serving.
    auto next = request(server->url("/bytes/10"));
    next->run();
    ASSERT_TRUE(finish(*next));
    EXPECT_EQ(next->getStatus(), AsyncTask::status_completed);
}

TEST_F(HttpWorker, AThrowingProgressListenerOnTheWorkerFailsOnlyItsOwnTransfer) {
    auto throwing = request(server->url("/bytes/100000"));
    throwing->setEventsOnMainThread(false);
    auto signal = std::make_shared<engine::tasks::TaskCompletionSignal>();
    throwing->setCompletionSignal(signal);
    throwing->addEventListener(HttpRequestTask::ProgressEvent::PROGRESS,
                               engine::EventCallback::fromFunction([](engine::Event* e) {
                                   // Throws only once bytes have arrived, so that the failure
                                   // falls into the middle of the transfer and not before it.
                                   if (static_cast<HttpRequestTask::ProgressEvent*>(e)->loaded > 0)
                                       throw std::runtime_error("listener failed");
                               }));
    auto other = request(server->url("/bytes/100000"));
    const auto seen = signal->endings();
    throwing->run();
    // Runs at the same time on the same worker, but with its events on the main thread, so its end
    // is seen only when finish pumps.
    other->run();
    ASSERT_TRUE(signal->waitBeyond(seen, std::chrono::seconds(10)));
    ASSERT_TRUE(finish(*other));
    EXPECT_EQ(throwing->getStatus(), AsyncTask::status_failed);
    // The exception ends up as libcurl's own code for a transfer that a callback stopped, and it
    // concerns this transfer alone.
    EXPECT_EQ(throwing->getTransferResult(), CURLE_ABORTED_BY_CALLBACK);
    EXPECT_EQ(other->getStatus(), AsyncTask::status_completed);
}

TEST_F(HttpWorker, AThrowingListenerOnTheMainThreadReachesTheFrameAndTheTaskIsReleased) {
    auto task = request(server->url("/bytes/10"));
    task->addEventListener(AsyncTask::COMPLETE, engine::EventCallback::fromFunction([](engine::Event*) {
                               throw std::runtime_error("listener failed");
                           }));
    task->run();
    // On the main thread the exception is not swallowed: it passes through the frame that
    // dispatched the event and out of finish.
    EXPECT_THROW(finish(*task), std::runtime_error);
    EXPECT_EQ(task->getStatus(), AsyncTask::status_completed);
    // The reference held for the delivery is given back although the listener threw; otherwise the
    // task would never be freed.
    EXPECT_EQ(task->getRefCounter(), 1);
}

// ---- target files ----

class HttpTargetFile : public http_test::WorkerSuite {
protected:
    // The base setup runs first; then a fresh folder is mounted for each test, so the relative
    // target names lead there and no file is left over from another test. The mount takes the
    // member's address, so TearDown has to unmount it before the fixture is destroyed.
    void SetUp() override {
        WorkerSuite::SetUp();
        char pattern[] = "/tmp/vek-http-target-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        folder = pattern;
        writable.setPath(folder.c_str());
        engine::file::mount(&writable);
    }
    void TearDown() override {
        engine::file::unmount(&writable);
        std::filesystem::remove_all(folder);
    }
    std::string hostFile(const std::string& name) const { return folder + "/" + name; }
    // A file that is missing reads as an empty string, so compare the result with contents that
    // are not empty.
    static std::string contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string folder;
    engine::file::STDFileSystem writable{false};
};

TEST_F(HttpTargetFile, TheResponseGoesToTheFileInsteadOfMemory) {
    auto task = request(server->url("/bytes/70000"));
    task->setTargetFile("download.bin");
    task->run();
    ASSERT_TRUE(finish(*task));
    EXPECT_EQ(task->getStatus(), AsyncTask::status_completed);
    // With a target file the body goes to one place only, so a large download does not also fill
    // memory.
    EXPECT_TRUE(task->getResponse().empty());
    EXPECT_EQ(contents(hostFile("download.bin")), patternBytes(70000));
}

TEST_F(HttpTargetFile, AFailedTransferLeavesNoPartialFile) {
    // The old file stands where the new one will be written. The last check on it must find
    // neither the old contents nor the error page.
    std::ofstream(hostFile("page.bin")) << "from an earlier run";
    auto task = request(server->url("/status/404"));  // 404 with a body, written then removed
    task->setTargetFile("page.bin");
    task->run();
    ASSERT_TRUE(finish(*task));
    EXPECT_EQ(task->getStatus(), AsyncTask::status_failed);
    EXPECT_FALSE(std::filesystem::exists(hostFile("page.bin")));

    auto stalled = request(server->url("/stall"));
    TaskProbe probe(*stalled, pump);
    stalled->setTargetFile("stalled.bin");
    stalled->run();
    ASSERT_TRUE(pump->runUntil([&] { return !probe.progress().empty() && probe.progress().back().loaded >= 10; }));
    // Proves that the file was there while the transfer ran, so its absence after the stop comes
    // from the removal and not from a file that was never made.
    EXPECT_TRUE(std::filesystem::exists(hostFile("stalled.bin")));
    stalled->stop();
    ASSERT_TRUE(finish(*stalled));
    EXPECT_FALSE(std::filesystem::exists(hostFile("stalled.bin")));
}

TEST_F(HttpTargetFile, AFileThatCannotBeOpenedFailsTheTransfer) {
    auto task = request(server->url("/bytes/100"));
    task->setTargetFile("no/such/folder/x.bin");
    task->run();
    ASSERT_TRUE(finish(*task));
    EXPECT_EQ(task->getStatus(), AsyncTask::status_failed);
    // The server did its part and answered 200, but the bytes had nowhere to go, so libcurl
    // reports a write error and the task fails in spite of the status.
    EXPECT_EQ(task->getTransferResult(), CURLE_WRITE_ERROR);
    EXPECT_EQ(task->getHttpStatus(), 200);
}

}  // namespace
