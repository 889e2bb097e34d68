// The body of a script thread: its own script world, made and used on this
// thread only, runs the job's chunk until the script returns or the job is
// stopped; a script that fails runs again after a pause, in the same world.
#include <lua.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <new>
#include <string>

#include "base/build_mode.h"
#include "base/logging.h"
#include "base/script_stop.h"
#include "base/vek_params.h"
#include "lua/threads/thread_failure_log.h"
#include "lua/threads/thread_job.h"
#include "lua/threads/thread_job_imp.h"
#include "lua/threads/thread_registry.h"
#include "lua/world/lua_class_registry.h"
#include "lua/world/lua_instance.h"

namespace lua::threads {
namespace {

constexpr std::chrono::milliseconds kRetryPause{500};

// A log line that finds no memory is lost; nothing on the way out of a
// thread may throw, which would end the process.
template <class Line>
void logQuietly(Line&& line) {
    try {
        line();
    } catch (...) {
    }
}

bool realMode() { return base::runsBundle(base::buildMode(base::VekParams::current())); }

// Runs the job's script; true when the stop ended it.
bool runScript(ThreadJobImp& job) {
    std::function<bool()>& stopped = job.scriptStopped;
    std::unique_ptr<LuaInstance> world = std::make_unique<LuaInstance>(luaUnit::kThreadWorldMask);
    luaUnit::LuaContext& context = *world->context();
    lua_State* L = context.state();
    lua_pushboolean(L, realMode());
    lua_setglobal(L, "REAL_MODE");

    // Once the job is stopping, or the script has called os.exit, the
    // script's next oxy.sleep, or the stop check that the job's stop arms,
    // ends it with an error that nothing reports.
    stopped = [&job, &context] {
        if (job.alive && !context.scriptEnded)
            return false;
        context.reportErrors = false;
        return true;
    };
    context.sleepHook = [&stopped] {
        if (stopped())
            throw ThrowStopScript();
    };
    // The job's stop wakes the script from its oxy.sleep.
    context.pause = [&job](lua_Integer milliseconds) {
        job.pauseUnlessStopped(std::chrono::milliseconds(milliseconds));
    };
    base::script_stop::watchOwnStop(L, &stopped);
    // A failure is this thread's to write, once for each error however
    // often the script fails with it.
    luaUnit::ScriptFailure failure;
    context.keptFailure = &failure;
    ThreadFailureLog failures(job.path, kRetryPause, ThreadJob::repeatQuiet());
    // The world is made: the start that waits for it hands out the job.
    job.reportStart(nullptr);

    bool endedByStop = false;
    while (job.alive) {
        bool runAgain = false;
        failure = {};
        try {
            context.runChunk(job.path, job.chunk, false);
        } catch (const luaUnit::ScriptStopped&) {
            // The process is ending: the script does not run again.
            endedByStop = true;
        } catch (const std::exception& error) {
            // A failure the message handler did not see (no memory for it)
            // is told by what it threw; one after os.exit or the stop is
            // theirs, no error of the script.
            if (failure.error.empty() && context.reportErrors && !context.scriptEnded)
                failure.error = error.what();
            runAgain = !stopped();
            if (!failure.error.empty())
                failures.failed(failure, runAgain);
        }
        // The next run does not see what this one took: what it left
        // unanswered would otherwise stay busy for ever.
        job.failTakenQueries();
        if (!runAgain)
            break;
        job.pauseUnlessStopped(kRetryPause);
    }
    failures.ended();
    context.keptFailure = nullptr;
    world.reset();
    return endedByStop;
}

}  // namespace

void ThreadJobImp::execute(std::shared_ptr<ThreadJobImp> self) {
    currentThreadJob = self.get();
    bool endedByStop = false;
    // What fails before the world is made (no memory for it) refuses the
    // start: the starter says why, and the job was never registered.
    try {
        endedByStop = runScript(*self);
    } catch (const std::bad_alloc& error) {
        if (!self->reportStart("out of memory"))
            logQuietly([&] { LOG_ERROR << "thread script " << self->path << ": " << error.what(); });
    } catch (const std::exception& error) {
        if (!self->reportStart(error.what()))
            logQuietly([&] { LOG_ERROR << "thread script " << self->path << ": " << error.what(); });
    } catch (...) {
        if (!self->reportStart("unknown error"))
            logQuietly([&] { LOG_ERROR << "thread script " << self->path << ": unknown error"; });
    }
    const bool started = !self->startFailed();
    if (started)
        logQuietly([&] {
            if (endedByStop)
                LOG_INFO << base::script_stop::endedLine("thread", self->path);
            else
                LOG_INFO << "thread stop script: " << self->path;
        });
    // Nobody will receive what is still queued, nor what comes later.
    self->endQueue();
    currentThreadJob = nullptr;
    if (started)
        forgetThread(self->path, self->id);
    self->markEnded();
    self.reset();
    noteBodyEnded();
}

}  // namespace lua::threads
