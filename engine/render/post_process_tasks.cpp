#include "engine/render/post_process_tasks.h"

#include <algorithm>
#include <vector>

#include "engine/render/batch_owner.h"
#include "engine/render/post_process_targets.h"
#include "engine/render/video_driver.h"

namespace engine {
namespace {

std::vector<PPTask*>& taskList() {
    static std::vector<PPTask*> tasks;
    return tasks;
}

// The tasks of the frame step under way. A task's release may destroy
// another effect still waiting in it, whose destructor removes itself: its
// entry is cleared here, so the step never reaches a destroyed task.
std::vector<PPTask*>* runningTasks = nullptr;

}  // namespace

void addPostProcessTask(PPTask* task) {
    if (!task || isPostProcessTaskQueued(task))
        return;
    task->retainForPass();
    taskList().push_back(task);
}

void removePostProcessTask(PPTask* task) {
    if (!task)
        return;
    if (runningTasks) {
        const auto running = std::find(runningTasks->begin(), runningTasks->end(), task);
        if (running != runningTasks->end()) {
            *running = nullptr;
            task->releaseAfterPass();
            return;
        }
    }
    std::vector<PPTask*>& tasks = taskList();
    const auto it = std::find(tasks.begin(), tasks.end(), task);
    if (it == tasks.end())
        return;
    tasks.erase(it);
    task->releaseAfterPass();
}

bool isPostProcessTaskQueued(const PPTask* task) {
    if (!task)
        return false;
    if (runningTasks && std::find(runningTasks->begin(), runningTasks->end(), task) != runningTasks->end())
        return true;
    const std::vector<PPTask*>& tasks = taskList();
    return std::find(tasks.begin(), tasks.end(), task) != tasks.end();
}

void runPostProcessTasks() {
    std::vector<PPTask*>& tasks = taskList();
    IVideoDriver* driver = IVideoDriver::instance();
    if (!tasks.empty() && driver && !runningTasks) {
        BatchOwner::finishCurrent();
        driver->setState(IVideoDriver::State::Blend, 0);
        const spNativeTexture previousTarget = driver->getRenderTarget();
        // The list is taken over first: a task's release may destroy the
        // effect, whose destructor asks to be removed from the list, and a
        // pass may queue work for the next frame.
        std::vector<PPTask*> running;
        running.swap(tasks);
        runningTasks = &running;
        struct Finish {
            ~Finish() { runningTasks = nullptr; }
        } finish;
        for (size_t i = 0; i < running.size(); ++i) {
            if (PPTask* task = running[i])
                task->runPass();
            // The pass may have removed its own task (and released it already).
            if (PPTask* task = running[i]) {
                // Cleared first, so that the task no longer counts as queued during its release.
                running[i] = nullptr;
                task->releaseAfterPass();
            }
        }
        driver->setRenderTarget(previousTarget);
    }
    RenderTargetCache::instance().age();
}

void resetPostProcessing() {
    std::vector<PPTask*> queued;
    queued.swap(taskList());
    for (PPTask* task : queued)
        task->releaseAfterPass();
    RenderTargetCache::instance().clear();
}

}  // namespace engine
