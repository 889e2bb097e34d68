/*
 * Signalling every job before waiting on any lets their endings overlap.
 */
#include "lua/threads/threads_service.h"

#include "lua/threads/thread_registry.h"

namespace lua::threads {

void ThreadsService::stop() { requestAllThreadsStop(); }

void ThreadsService::release() { stopAllThreads(); }

}  // namespace lua::threads
