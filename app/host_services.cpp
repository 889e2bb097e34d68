// The host's one ordered list of services. Start runs it top to bottom, the
// per-frame step too, release bottom to top; the process tests read the
// order back from the log.
#include "app/host_services.h"

#include <array>

#include "base/logging.h"
#include "base/vek_params.h"
#include "board/kiosk/kiosk_service.h"
#include "board/link/board_service.h"
#include "board/memory/memory_service.h"
#include "devices/devices_service.h"
#include "engine/debug/debug_actor.h"
#include "engine/stream/stream_service.h"
#include "lua/threads/threads_service.h"
#include "net/backoffice/backoffice_service.h"
#include "net/remote_config/remote_config_service.h"
#include "net/update/updater_service.h"
#include "net/terminal/network_service.h"

namespace host {
namespace {

struct HostService {
    const char* name;  // as the log names it
    void (*start)(base::VekParams& params);
    void (*frameUpdate)();
    void (*release)();
    Lifetime lifetime;
};

template <class Service>
constexpr HostService service(const char* name, Lifetime lifetime) {
    return {name, [](base::VekParams& params) { Service::start(Service::Setup::fromParams(params)); },
            &Service::frameUpdate, &Service::release, lifetime};
}

constexpr HostService kServices[] = {
    // First: a staged update ends the process before anything else starts.
    service<vek::UpdaterService>("updater", Lifetime::Process),
    // Before the memory: its check reads the door through the key API.
    service<devices::DevicesService>("key panel and RFID reader", Lifetime::Process),
    service<board::MemoryService>("accounting memory", Lifetime::Process),
    service<board::BoardService>("game board", Lifetime::World),
    service<vek::BackOfficeService>("back office", Lifetime::Process),
    // Made again for each main world: a restart rebuilds the parameter
    // store, which takes the cached configuration again.
    service<vek::RemoteConfigService>("remote configuration", Lifetime::World),
    service<board::KioskService>("kiosk credit", Lifetime::World),
    service<engine::StreamService>("web audio stream", Lifetime::World),
    service<vek::int_network::NetworkService>("terminal network", Lifetime::Process),
    // Last started, first released: a thread's script may use any of the above.
    service<lua::threads::ThreadsService>("script threads", Lifetime::World),
};

constexpr size_t kCount = std::size(kServices);

// Which services run; main thread only.
std::array<bool, kCount>& running() {
    static std::array<bool, kCount> flags{};
    return flags;
}

}  // namespace

void startHostServices(base::VekParams& params) {
    for (size_t i = 0; i < kCount; ++i) {
        const HostService& entry = kServices[i];
        if (running()[i])
            continue;
        LOG_DEBUG << "service start: " << entry.name;
        entry.start(params);
        running()[i] = true;
    }
}

void frameUpdateHostServices() {
    for (size_t i = 0; i < kCount; ++i)
        if (running()[i])
            kServices[i].frameUpdate();
}

void releaseHostServices(Lifetime lifetime) {
    for (size_t i = kCount; i-- > 0;) {
        const HostService& entry = kServices[i];
        if (!running()[i] || entry.lifetime != lifetime)
            continue;
        running()[i] = false;
        LOG_DEBUG << "service release: " << entry.name;
        entry.release();
    }
}

// The statistics overlay; showing it loads the built-in system resources
// (whose "system" font text fields take by default), and releasing it
// releases them.
void showDebugOverlay() { engine::DebugActor::show(); }
void hideDebugOverlay() { engine::DebugActor::hide(); }
void releaseDebugOverlay() { engine::DebugActor::release(); }

int accountingScreenOrientation() { return board::MemoryService::screenOrientation(); }

}  // namespace host
