#pragma once
// Post-processing tasks: work that renders into off-screen targets at the
// start of a frame, after the GL context is current and before the stage is
// drawn. A task is queued at most once per frame; the list does not own it.
// Main thread only.

namespace engine {

class PPTask {
public:
    virtual ~PPTask() = default;
    // Keeps what the task draws alive while it is queued.
    virtual void retainForPass() = 0;
    // Undoes retainForPass; the last call the list makes on a task.
    virtual void releaseAfterPass() = 0;
    virtual void runPass() = 0;
};

// Queues the task (retaining it) unless it is queued already.
void addPostProcessTask(PPTask* task);
// Takes the task out of the queue (releasing it) when it is queued.
void removePostProcessTask(PPTask* task);
bool isPostProcessTaskQueued(const PPTask* task);
// The frame step: finishes the current batch owner's batch, runs and releases
// every queued task with blending off and no batch owner current, puts the
// render target back, then ages the render-target cache.
void runPostProcessTasks();
// Releases every queued task without running it and empties the render-target cache.
void resetPostProcessing();

}  // namespace engine
