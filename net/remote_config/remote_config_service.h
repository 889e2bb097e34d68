#pragma once
// The remote configuration's front door in the host's service list: made
// for each main world (so a restart, which rebuilds the parameter store,
// applies the cached file again), its fetch step once per frame, released
// with the world.
#include <memory>

#include "net/remote_config/remote_config.h"

namespace vek {

struct RemoteConfigService {
    // The cache folder below the writable folder.
    static constexpr const char* kCacheFolder = "remote_config";

    // The boolean setting that turns the remote configuration on (default
    // true): false for a casino that does not use it, which then neither
    // asks for it nor applies a copy cached before.
    static constexpr const char* kEnabledParameter = "remote_config";

    struct Setup {
        RemoteConfig::Settings config;
        bool enabled = true;

        // `remote_config` (default true), "remote_config_id" (default 1), the cache folder "remote_config"
        // in the writable folder, the update key (update_public_key) and
        // the payload cipher's constants from `remote_config_cipher` (a key
        // setting, base/key_settings.h: ten round constants, two chain
        // words; today's values when absent). Throws std::runtime_error
        // naming a key setting that is not well formed.
        static Setup fromParams(base::VekParams& params);
    };

    static void start(const Setup& setup);
    static void frameUpdate();
    static void release();
    // The running instance, or null.
    static RemoteConfig* current();
};

}  // namespace vek
