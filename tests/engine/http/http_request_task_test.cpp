// The request task's own data: URL and body changes, response exchange, the
// reset at each start, the target file left by an earlier run, and progress.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/fs/file.h"
#include "engine/http/http_request_task.h"
#include "engine/http/http_request_task_curl.h"
#include "tests/support/http/main_thread_pump.h"

namespace {

using engine::HttpRequestTask;
using engine::intrusive_ptr;
using http_test::MainThreadPump;

// Exercises a request task's own bookkeeping with no network: doRun does nothing here, so a test
// plays the transfer by hand, calling run, then receive or reportProgress, then complete. The
// counters tell how often a setter announced a change through its hook. listenToProgress gathers
// the progress events in a list that is compared as a whole, and a MainThreadPump stands in for
// the frames that deliver events reported from another thread.
class RecordingRequest : public HttpRequestTask {
public:
    int urlChanges = 0;
    int postDataChanges = 0;
    int targetFileChanges = 0;

    void receive(const std::string& bytes) { appendResponse(bytes.data(), bytes.size()); }

protected:
    void doRun() override {}
    void urlChanged() override { ++urlChanges; }
    void postDataChanged() override { ++postDataChanges; }
    void targetFileChanged() override { ++targetFileChanges; }
};

// The defaulted comparison lets a whole vector be compared at once, which checks the number, the
// order and the values of the events together.
struct Progress {
    int delta, loaded, total;
    bool operator==(const Progress&) const = default;
};

// The list is shared between the caller and the listener, so it stays valid for whichever of the
// two lives longer.
std::shared_ptr<std::vector<Progress>> listenToProgress(HttpRequestTask& task) {
    auto seen = std::make_shared<std::vector<Progress>>();
    task.addEventListener(HttpRequestTask::ProgressEvent::PROGRESS,
                          engine::EventCallback::fromFunction([seen](engine::Event* e) {
                              auto* p = static_cast<HttpRequestTask::ProgressEvent*>(e);
                              seen->push_back({p->delta, p->loaded, p->total});
                          }));
    return seen;
}

TEST(HttpRequestTaskData, CreateMakesANotStartedLibcurlTaskWithoutOutcome) {
    intrusive_ptr<HttpRequestTask> task = HttpRequestTask::create();
    ASSERT_TRUE(task);
    EXPECT_NE(dynamic_cast<engine::HttpRequestTaskCURL*>(task.get()), nullptr);
    EXPECT_EQ(task->getStatus(), engine::AsyncTask::status_not_started);
    EXPECT_TRUE(task->getEventsOnMainThread());
    // -1 is no libcurl code, while 0 is CURLE_OK, so a task that never ran cannot be taken for one
    // that succeeded.
    EXPECT_EQ(task->getTransferResult(), -1);
    EXPECT_EQ(task->getHttpStatus(), -1);
    EXPECT_EQ(task->getRefCounter(), 1);
}

TEST(HttpRequestTaskData, OnlyADifferentUrlIsAnnounced) {
    intrusive_ptr<RecordingRequest> task(new RecordingRequest());
    task->setUrl("http://127.0.0.1/a");
    task->setUrl("http://127.0.0.1/a");
    EXPECT_EQ(task->urlChanges, 1);
    task->setUrl("http://127.0.0.1/b");  // same length, other bytes
    EXPECT_EQ(task->urlChanges, 2);
    EXPECT_EQ(task->getUrl(), "http://127.0.0.1/b");
}

TEST(HttpRequestTaskData, PostDataIsCopiedAndAnnouncedEvenWhenItIsTheTasksOwn) {
    intrusive_ptr<RecordingRequest> task(new RecordingRequest());
    std::vector<uint8_t> body{1, 2, 0, 3};
    task->setPostData(body);
    // Changing the caller's vector after the call must not reach the task, which keeps its own
    // bytes. The zero in the middle shows that the body is not cut at a null byte.
    body[0] = 9;
    EXPECT_EQ(task->getPostData(), (std::vector<uint8_t>{1, 2, 0, 3}));
    // The argument may be the very vector the setter is about to replace, so the body must survive
    // being assigned to itself. It still counts as a change, the second one.
    task->setPostData(task->getPostData());
    EXPECT_EQ(task->getPostData(), (std::vector<uint8_t>{1, 2, 0, 3}));
    EXPECT_EQ(task->postDataChanges, 2);
    task->setTargetFile("x.bin");
    EXPECT_EQ(task->targetFileChanges, 1);
}

TEST(HttpRequestTaskData, SwapResponseHandsOverWhatArrivedSinceTheLastSwap) {
    intrusive_ptr<RecordingRequest> task(new RecordingRequest());
    task->receive("abc");
    std::vector<uint8_t> taken;
    task->swapResponse(taken);
    EXPECT_EQ(std::string(taken.begin(), taken.end()), "abc");
    // Each take uses a new, empty vector, so whatever is found in it can only have come from the
    // task.
    std::vector<uint8_t> second;
    task->swapResponse(second);
    EXPECT_TRUE(second.empty());
    task->receive("de");
    std::vector<uint8_t> third;
    task->swapResponse(third);
    EXPECT_EQ(std::string(third.begin(), third.end()), "de");
}

TEST(HttpRequestTaskData, EveryStartEmptiesTheResponseAndRestartsProgress) {
    MainThreadPump pump;
    intrusive_ptr<RecordingRequest> task(new RecordingRequest());
    auto seen = listenToProgress(*task);
    task->run();
    task->receive("first run");
    task->reportProgress(9, 9);
    task->complete();
    task->run();
    EXPECT_TRUE(task->getResponse().empty());
    EXPECT_EQ(task->getProgressLoaded(), 0);
    // The delta is 4, counted from 0 again. Had the 9 bytes of the first run been kept as the
    // base, it would be 4 - 9 = -5.
    task->reportProgress(4, 10);
    EXPECT_EQ(*seen, (std::vector<Progress>{{9, 9, 9}, {4, 4, 10}}));
}

TEST(HttpRequestTaskData, ProgressDeltasFollowTheLoadedCountAndWrapPast32Bits) {
    MainThreadPump pump;
    intrusive_ptr<RecordingRequest> task(new RecordingRequest());
    auto seen = listenToProgress(*task);
    task->run();
    task->reportProgress(10, 0);
    task->reportProgress(25, 100);
    // A report without new bytes is still dispatched, with a delta of 0.
    task->reportProgress(25, 100);
    task->reportProgress(INT_MAX, 0);
    // The delta is INT_MIN - INT_MAX, which is 1 when taken modulo 2^32. A plain signed
    // subtraction would overflow, which C++ leaves undefined.
    task->reportProgress(INT_MIN, 0);  // one byte past 2^31 - 1
    EXPECT_EQ(*seen, (std::vector<Progress>{{10, 10, 0}, {15, 25, 100}, {0, 25, 100}, {INT_MAX - 25, INT_MAX, 0},
                                            {1, INT_MIN, 0}}));
}

TEST(HttpRequestTaskData, ProgressFromAnotherThreadIsDispatchedOnTheMainThread) {
    MainThreadPump pump;
    intrusive_ptr<RecordingRequest> task(new RecordingRequest());
    auto seen = listenToProgress(*task);
    std::thread::id where;
    task->addEventListener(HttpRequestTask::ProgressEvent::PROGRESS,
                           engine::EventCallback::fromFunction([&](engine::Event*) { where = std::this_thread::get_id(); }));
    task->run();
    std::thread other([&] { task->reportProgress(7, 70); });
    other.join();
    // The report has only been queued so far, and the next frame dispatches it. Joining the thread
    // first also means that the list is read without a race.
    EXPECT_TRUE(seen->empty());
    pump.frame();
    EXPECT_EQ(*seen, (std::vector<Progress>{{7, 7, 70}}));
    EXPECT_EQ(where, std::this_thread::get_id());
    EXPECT_EQ(task->getRefCounter(), 1);
}

TEST(HttpRequestTaskData, AStartDeletesTheTargetFileOfAnEarlierRun) {
    char pattern[] = "/tmp/vek-http-files-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    const std::string folder = pattern;
    engine::file::STDFileSystem writable(false);
    writable.setPath(folder.c_str());
    engine::file::mount(&writable);
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // before the task starts.
    std::ofstream(folder + "/stale.bin") << "left from a failed run";

    intrusive_ptr<RecordingRequest> task(new RecordingRequest());
    task->setTargetFile("stale.bin");
    task->run();
    EXPECT_FALSE(std::filesystem::exists(folder + "/stale.bin"));
    task->complete();
    task->run();  // no file now: nothing to delete, nothing reported
    task->complete();

    // The file system was mounted by address and is a local object, so it has to be unmounted
    // before it goes out of scope.
    engine::file::unmount(&writable);
    std::filesystem::remove_all(folder);
}

}  // namespace
