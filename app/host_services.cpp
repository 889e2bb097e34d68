// The host's one ordered list of services. Start runs it top to bottom, the
// per-frame step too; the stop step and the release run bottom to top; the
// process tests read the order back from the log.
#include "app/host_services.h"

#include <array>

#include "app/host_sound.h"
#include "base/logging.h"
#include "base/vek_params.h"
#include "board/kiosk/kiosk_service.h"
#include "board/link/board_service.h"
#include "board/memory/memory_service.h"
#include "bundle/loading_services.h"
#include "devices/devices_service.h"
#include "engine/core/log_service.h"
#include "engine/debug/debug_actor.h"
#include "engine/stream/stream_service.h"
#include "lua/threads/threads_service.h"
#include "net/backoffice/backoffice_service.h"
#include "engine/http/http_service.h"
#include "engine/render/texture_maker_service.h"
#include "net/remote_config/remote_config_service.h"
#include "net/update/updater_service.h"
#include "net/terminal/network_service.h"

namespace host {
namespace {

using Step = void (*)();

struct HostService {
    const char* name;  // as the log names it
    void (*start)(base::VekParams& params);
    Step frameUpdate;
    Step stop;  // null for a service without a worker
    Step release;
    Lifetime lifetime;
};

template <class Service>
constexpr Step stopOf() {
    if constexpr (requires { Service::stop(); })
        return &Service::stop;
    else
        return nullptr;
}

template <class Service>
constexpr HostService service(const char* name, Lifetime lifetime) {
    return {name, [](base::VekParams& params) { Service::start(Service::Setup::fromParams(params)); },
            &Service::frameUpdate, stopOf<Service>(), &Service::release, lifetime};
}

constexpr HostService kServices[] = {
    // The log's output, which no slow or stuck disk lets hold a frame:
    // before anything logs from a worker, released after every release has
    // logged.
    service<engine::LogService>("log writer", Lifetime::ProcessBase),
    // Every transfer of the process runs on it: the configuration download
    // (for which it starts with the parameter store), the loaders', the back
    // office's, the updater's and the web stream's. Released last but for
    // the log writer.
    service<engine::HttpService>("HTTP worker", Lifetime::ProcessBase),
    // First of the first frame: a staged update ends the process before
    // anything else starts.
    service<vek::UpdaterService>("updater", Lifetime::Process),
    // The loaders store their downloads through the cache writer, which is
    // released after them and so writes all they gave it.
    service<bundle::CacheWriterService>("cache writer", Lifetime::Process),
    // Makes the loaders' large textures on a GL context of its own: started
    // before them and released after them, which give up what they ordered.
    service<engine::TextureMakerService>("texture maker", Lifetime::Process),
    service<bundle::LoaderService>("resource loaders", Lifetime::Process),
    // Before the memory: its check reads the door through the key API.
    service<devices::DevicesService>("key panel and RFID reader", Lifetime::Process),
    service<board::MemoryService>("accounting memory", Lifetime::Process),
    service<board::BoardService>("game board", Lifetime::World),
    service<vek::BackOfficeService>("back office", Lifetime::Process),
    // Made again for each main world: a restart rebuilds the parameter
    // store, which takes the cached configuration again.
    service<vek::RemoteConfigService>("remote configuration", Lifetime::World),
    service<board::KioskService>("kiosk credit", Lifetime::World),
    // Above the web audio stream, whose player plays through it.
    service<host::SoundService>("sound system", Lifetime::WorldBase),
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

void startWhere(base::VekParams& params, bool processBase) {
    for (size_t i = 0; i < kCount; ++i) {
        const HostService& entry = kServices[i];
        if (running()[i] || (entry.lifetime == Lifetime::ProcessBase) != processBase)
            continue;
        LOG_DEBUG << "service start: " << entry.name;
        entry.start(params);
        running()[i] = true;
    }
}

bool ends(Lifetime lifetime, Ending ending) {
    return ending == Ending::Process || lifetime == Lifetime::World || lifetime == Lifetime::WorldBase;
}

}  // namespace

void startProcessBase(base::VekParams& params) { startWhere(params, true); }

void startHostServices(base::VekParams& params) { startWhere(params, false); }

void frameUpdateHostServices() {
    for (size_t i = 0; i < kCount; ++i)
        if (running()[i])
            kServices[i].frameUpdate();
}

// Bottom to top, as the releases: a service told to stop may still hand its
// last work to one above it, which is told after it. The loaders' cancels
// so reach the HTTP worker before its quit; after the quit they would be
// refused, and a loader's thread would wait out its grace for a transfer
// that the worker abandoned. Nothing here waits: every worker winds down
// while the others are told, and the releases find them ended.
void stopHostServices(Ending ending) {
    for (size_t i = kCount; i-- > 0;) {
        const HostService& entry = kServices[i];
        if (!running()[i] || !entry.stop || !ends(entry.lifetime, ending))
            continue;
        LOG_DEBUG << "service stop: " << entry.name;
        entry.stop();
    }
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
