// The post-processing task list: each task queued once per frame, retained
// while queued, run and released by the frame step, released unrun by the
// reset; and tasks that remove themselves or others during the step.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/render/batch_owner.h"
#include "engine/render/post_process_tasks.h"
#include "engine/render/video_driver_null.h"

namespace engine {
namespace {

// The fake tasks and batch owners append to one global journal from inside their callbacks, so
// comparing the whole vector checks both which calls were made and how they interleave. SetUp
// empties the journal and installs a null driver before a test queues anything. The optional hooks
// of a task let a test change the list, the batch owner or the render target while the frame step
// is running. Tasks are locals of the test bodies and the list keeps their addresses, so a test
// has to end with the list empty.
std::vector<std::string> journal;

class RecordingTask : public PPTask {
public:
    explicit RecordingTask(std::string name) : name(std::move(name)) {}
    void retainForPass() override {
        ++retained;
        journal.push_back("retain " + name);
    }
    void releaseAfterPass() override {
        --retained;
        journal.push_back("release " + name);
        // The hook runs after the count and the journal entry, so whatever it triggers is
        // journalled behind this task's own release.
        if (onRelease)
            onRelease();
    }
    void runPass() override {
        journal.push_back("run " + name);
        if (onRun)
            onRun();
    }

    std::string name;
    // One while queued and zero afterwards; two would mean a double retain, minus one a double
    // release.
    int retained = 0;
    std::function<void()> onRun;
    std::function<void()> onRelease;
};

// An owner of the shared batch that writes its switches to the journal.
class RecordingOwner : public BatchOwner {
public:
    explicit RecordingOwner(std::string name) : name(std::move(name)) {}
    std::string name;

protected:
    void beginBatch(BatchOwner*) override { journal.push_back("begin " + name); }
    void finishBatch() override { journal.push_back("finish " + name); }
};

class PostProcessTasksTest : public ::testing::Test {
protected:
    // The driver is a fixture member, so it outlives the test body, and TearDown unregisters it
    // before it is destroyed.
    void SetUp() override {
        journal.clear();
        IVideoDriver::setInstance(&driver);
    }
    void TearDown() override {
        resetPostProcessing();
        IVideoDriver::setInstance(nullptr);
    }
    VideoDriverNull driver;
};

TEST_F(PostProcessTasksTest, FrameStepRunsEachQueuedTaskOnceInOrder) {
    RecordingTask a("a"), b("b");
    addPostProcessTask(&a);
    addPostProcessTask(&b);
    addPostProcessTask(&a);
    EXPECT_EQ(a.retained, 1) << "a task queued twice is retained once";

    runPostProcessTasks();
    // Each task is released right after its own run, not after all runs, and the second add of a
    // leaves no trace.
    EXPECT_EQ(journal, (std::vector<std::string>{"retain a", "retain b", "run a", "release a", "run b", "release b"}));
    EXPECT_EQ(a.retained, 0);
    EXPECT_FALSE(isPostProcessTaskQueued(&a));

    journal.clear();
    runPostProcessTasks();
    EXPECT_TRUE(journal.empty()) << "the list is empty after the frame step";
}

// What is batched before the passes reaches the screen first, and the owner
// begins afresh afterwards, over the state the passes left.
TEST_F(PostProcessTasksTest, FrameStepFinishesTheCurrentBatchOwnerBeforeThePasses) {
    RecordingOwner owner("stage");
    BatchOwner::makeCurrent(&owner);
    RecordingTask a("a");
    // The check sits in the hook because the owner must already be gone while the pass runs, not
    // just after the step.
    a.onRun = [] { EXPECT_EQ(BatchOwner::current(), nullptr) << "no owner during the pass"; };
    addPostProcessTask(&a);
    runPostProcessTasks();
    EXPECT_EQ(journal, (std::vector<std::string>{"begin stage", "retain a", "finish stage", "run a", "release a"}));
    EXPECT_EQ(BatchOwner::current(), nullptr);

    // The second half covers an empty list: the step must not finish the owner, so no "finish
    // stage" appears.
    journal.clear();
    BatchOwner::makeCurrent(&owner);
    runPostProcessTasks();
    EXPECT_EQ(journal, (std::vector<std::string>{"begin stage"})) << "without tasks the batch stays open";
    // The owner is a local, so its batch is ended before it goes out of scope.
    BatchOwner::finishCurrent();
}

TEST_F(PostProcessTasksTest, FrameStepPutsTheRenderTargetBack) {
    spNativeTexture target = new NativeTextureNull;
    driver.setRenderTarget(target);
    RecordingTask a("a");
    // The pass leaves a different target set, so the final comparison holds only if the step puts
    // the earlier one back.
    a.onRun = [this] { driver.setRenderTarget(new NativeTextureNull); };
    addPostProcessTask(&a);
    runPostProcessTasks();
    EXPECT_EQ(driver.getRenderTarget(), target);
}

TEST_F(PostProcessTasksTest, RemovedTaskIsReleasedAndNotRun) {
    RecordingTask a("a");
    addPostProcessTask(&a);
    removePostProcessTask(&a);
    // Removing a task that is no longer queued does nothing; a second release would take the count
    // to minus one.
    removePostProcessTask(&a);
    EXPECT_EQ(a.retained, 0);
    runPostProcessTasks();
    EXPECT_EQ(journal, (std::vector<std::string>{"retain a", "release a"}));
}

TEST_F(PostProcessTasksTest, ResetReleasesQueuedTasksUnrun) {
    RecordingTask a("a"), b("b");
    addPostProcessTask(&a);
    addPostProcessTask(&b);
    resetPostProcessing();
    // Releases come in queue order, and no run entry appears.
    EXPECT_EQ(journal, (std::vector<std::string>{"retain a", "retain b", "release a", "release b"}));
    EXPECT_FALSE(isPostProcessTaskQueued(&a));
}

TEST_F(PostProcessTasksTest, TaskRemovedByAnEarlierOneDuringTheStepIsNotRun) {
    RecordingTask a("a"), b("b");
    // The release of a destroys b's effect in a real scene; b then leaves the list.
    a.onRelease = [&b] { removePostProcessTask(&b); };
    addPostProcessTask(&a);
    addPostProcessTask(&b);
    runPostProcessTasks();
    // The release of b comes from the removal inside a's hook. The step must then pass over b,
    // neither running it nor releasing it again.
    EXPECT_EQ(journal, (std::vector<std::string>{"retain a", "retain b", "run a", "release a", "release b"}));
    EXPECT_EQ(b.retained, 0);
}

TEST_F(PostProcessTasksTest, TaskRemovingItselfDuringItsPassIsReleasedOnce) {
    RecordingTask a("a");
    // The task leaves the list while the step is still working on it, so either the removal or the
    // step may release it, but not both.
    a.onRun = [&a] { removePostProcessTask(&a); };
    addPostProcessTask(&a);
    runPostProcessTasks();
    EXPECT_EQ(journal, (std::vector<std::string>{"retain a", "run a", "release a"}));
    EXPECT_EQ(a.retained, 0);
}

TEST_F(PostProcessTasksTest, TaskQueuedDuringTheStepWaitsForTheNextFrame) {
    RecordingTask a("a"), b("b");
    a.onRun = [&b] { addPostProcessTask(&b); };
    addPostProcessTask(&a);
    runPostProcessTasks();
    // "retain b" falls between run and release of a because the hook queues b in the middle of a's
    // pass. The step must not go on to tasks added while it runs.
    EXPECT_EQ(journal, (std::vector<std::string>{"retain a", "run a", "retain b", "release a"}));
    EXPECT_TRUE(isPostProcessTaskQueued(&b));
    journal.clear();
    runPostProcessTasks();
    EXPECT_EQ(journal, (std::vector<std::string>{"run b", "release b"}));
}

}  // namespace
}  // namespace engine
