#pragma once
// The process-wide registry of script threads: at most one job per script
// path. A job is registered while its thread runs the script, so it outlives
// the world that started it: a run-state restart of the main world leaves
// every job and its queue in place, and the restarted scripts find them by
// name. The host's release (the service's, threads_service.h: at process
// end and before a failed world is built again) stops them all.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "lua/threads/thread_job.h"

namespace lua::threads {

// The job registered under the path, or a new one started and registered
// under it that runs what `chunkOf` gives (the script's text or its compiled
// chunk, ThreadJob::start); never null. chunkOf is asked only when a job
// must start, outside the registry's lock (it reads and compiles the
// script); what it throws, or a refused start, goes to the caller and
// registers nothing.
std::shared_ptr<ThreadJob> getOsThread(const std::string& path, const std::function<std::string()>& chunkOf);

// Stops every registered job, one after another in path order; each ended
// job has left the registry by the time its stop returns.
void stopAllThreads();
// Asks every registered job to stop, without waiting (ThreadJob::requestStop):
// told together, they end together, and stopAllThreads then waits for each.
void requestAllThreadsStop();

// Removes the entry of the path while it is the job `id` (a later job at the
// same path keeps its entry).
void forgetThread(const std::string& path, uint64_t id);

}  // namespace lua::threads
