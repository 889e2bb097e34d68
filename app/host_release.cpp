// appRelease: the release of the script world on a restart, and the full
// release of every service at the end. Each ending begins with the stop
// step, so that every worker whose release comes winds down at once; then
// the services are released in reverse, the world between those it holds
// and those its objects stand on. Every worker thread the process started
// is joined by one of these releases.
#include <SDL2/SDL.h>

#include "app/host_process.h"
#include "app/restart_rule.h"
#include "app/host_services.h"
#include "app/host_state.h"
#include "app/host_world.h"
#include "base/vek_params.h"
#include "engine/core/log.h"
#include "engine/platform/core.h"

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
    stopHostServices(restart ? Ending::World : Ending::Process);
    releaseHostServices(Lifetime::World);
    HostState& host = HostState::instance();
    if (host.firstFrameDone) {
        releaseScriptWorld();
        host.firstFrameDone = false;
    }
    releaseHostServices(Lifetime::WorldBase);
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
    // Before the engine, whose main-thread queue and window a service's
    // release may still reach. The HTTP worker goes last: told to stop by
    // the stop step, it refuses the transfers and cancels of the releases
    // before it, and its join leaves the ends of the transfers it abandoned
    // in the main thread's queue for the drain after.
    releaseHostServices(Lifetime::Process);
    releaseHostServices(Lifetime::ProcessBase);
    drainMainThreadQueue();
    // An audio start that no sound system waited for.
    HostState::instance().audioStart.abandon();
    engine::platform::release();
    base::VekParams::setCurrent(nullptr);
    return true;
}

}  // namespace host
