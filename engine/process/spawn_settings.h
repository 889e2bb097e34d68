/*
 * Initialises both objects on construction and records each result; callers check ready() before
 * filling them in or passing them to posix_spawn.
 */
#pragma once
// posix_spawn's attributes and file actions, freed however a start ends.
#include <spawn.h>

namespace engine::process {

class SpawnSettings {
public:
    SpawnSettings() {
        _attributesReady = posix_spawnattr_init(&attributes) == 0;
        _actionsReady = posix_spawn_file_actions_init(&actions) == 0;
    }
    ~SpawnSettings() {
        // One init can fail after the other succeeded, so each is destroyed only on its own flag.
        if (_actionsReady)
            posix_spawn_file_actions_destroy(&actions);
        if (_attributesReady)
            posix_spawnattr_destroy(&attributes);
    }
    // A copy would destroy the same underlying objects a second time.
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;

    bool ready() const { return _attributesReady && _actionsReady; }

    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;

private:
    bool _attributesReady = false;
    bool _actionsReady = false;
};

}  // namespace engine::process
