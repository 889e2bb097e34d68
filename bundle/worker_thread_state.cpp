/*
 * Frees the calling thread's own SDL storage, so each worker calls it itself.
 */
#include "bundle/worker_thread_state.h"

#include <SDL2/SDL_thread.h>

namespace bundle {

void releaseWorkerThreadState() { SDL_TLSCleanup(); }

}  // namespace bundle
