/*
 * Holds the process's one RemoteConfig and ties its life to the calls of the host.
 * Setup::fromParams gathers the settings from the parameter store, start builds the instance from
 * them, frameUpdate passes each frame on while there is one, and release destroys it.
 */
#include "net/remote_config/remote_config_service.h"

#include <utility>

#include "base/logging.h"
#include "base/vek_params.h"
#include "engine/fs/file.h"
#include "engine/fs/std_file_system.h"
#include "net/update/no_cache_query.h"
#include "net/update/update_crypto.h"

namespace vek {
namespace {

// Empty until an enabled start and again after release, so the callers below must expect null.
std::unique_ptr<RemoteConfig>& installed() {
    static std::unique_ptr<RemoteConfig> config;
    return config;
}

}  // namespace

RemoteConfigService::Setup RemoteConfigService::Setup::fromParams(base::VekParams& params) {
    Setup setup;
    setup.enabled = params.getBool(kEnabledParameter, true);
    // Leaves before the key settings are read, so a malformed one cannot throw while the feature
    // is off.
    if (!setup.enabled)
        return setup;
    RemoteConfig::Settings& s = setup.config;
    s.configId = static_cast<uint32_t>(params.getInt("remote_config_id", 1));
    s.cacheFolder = engine::file::getWritableFileSystem().getFullPath(kCacheFolder);
    s.publicKey = updatePublicKey(params);
    s.cipher = params.settings().remoteConfig;
    s.noCacheQuery = &makeNoCacheQuery;
    // One for the process: every main world makes the service again.
    static const std::shared_ptr<std::string> told = std::make_shared<std::string>();
    s.toldFailure = told;
    return setup;
}

void RemoteConfigService::start(const Setup& setup) {
    if (!setup.enabled) {
        // Said once per process: every world starts the service again.
        static bool said = false;
        if (!std::exchange(said, true))
            LOG_INFO << "remote configuration: off (" << kEnabledParameter << " = false)";
        return;
    }
    // The new instance is fully built before a previous one is destroyed.
    installed() = std::make_unique<RemoteConfig>(setup.config, base::VekParams::current());
}

void RemoteConfigService::frameUpdate() {
    if (installed())
        installed()->frameUpdate();
}

void RemoteConfigService::release() { installed().reset(); }

// The pointer is borrowed: it dangles after release or the next enabled start.
RemoteConfig* RemoteConfigService::current() { return installed().get(); }

}  // namespace vek
