// appRelease: the release of the script world on a restart, and the full
// release of every process service at the end, in a fixed order. Every
// worker thread the process started is stopped and joined here or by the
// destructor of its owner called here.
#include <SDL2/SDL.h>

#include "app/host_process.h"
#include "app/restart_rule.h"
#include "app/host_services.h"
#include "app/host_state.h"
#include "app/host_world.h"
#include "base/vek_params.h"
#include "engine/core/log.h"
#include "engine/platform/core.h"
#include "bundle/cache_writer.h"
#include "bundle/res_async_loader.h"
#include "bundle/run_state.h"
#include "engine/http/http_request_task.h"

namespace host {
namespace {

constexpr uint32_t kRestartPauseMs = 100;
// Callbacks that keep posting again must not hold the release forever.
constexpr int kMaxDrainRounds = 1000;

RestartRule& restartRule() {
    static RestartRule rule;
    return rule;
}

void drainMainThreadQueue() {
    if (!engine::core::getMainThreadQueue().runAllThenClear(kMaxDrainRounds))
        engine::log::warning("messages still posted at release were dropped");
}

}  // namespace

bool appRelease(bool restart) {
    releaseHostServices(Lifetime::World);
    HostState& host = HostState::instance();
    if (host.firstFrameDone) {
        releaseScriptWorld();
        host.firstFrameDone = false;
    }
    if (restart) {
        if (restartRule().onFailure(SDL_GetTicks()))
            return true;
        SDL_Delay(kRestartPauseMs);
        return false;
    }
    drainMainThreadQueue();
    // Kept across restarts: the next world's stage takes the same pointer.
    releaseSoftCursor();
    freeSystemCursors();
    // The loaders' threads and the cache writer end before the engine goes:
    // their deliveries reach the main thread's queue and the file system.
    bundle::ResAsyncLoader::releaseAll();
    bundle::ThreadFileWrite::instance().flush();
    // The process services go behind the HTTP worker, whose stop abandons a
    // transfer still under way and gives back its reference: the back-office
    // client's task is idle then and goes with the client on this thread.
    // Dropped earlier, the client would cancel its transfer, whose end,
    // posted to the main queue, could be left unhandled (a task never
    // freed). They go before the engine, whose main-thread queue and window
    // a service's release may still reach.
    engine::HttpRequestTask::release();
    releaseHostServices(Lifetime::Process);
    drainMainThreadQueue();
    HostState::instance().audioStart.finish();
    engine::platform::release();
    base::VekParams::setCurrent(nullptr);
    return true;
}

}  // namespace host
