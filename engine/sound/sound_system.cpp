/*
 * Owns the process-wide system's lifetime: create() does nothing while one exists, and after
 * destroy() it can build a fresh one.
 */
#include "engine/sound/sound_system.h"

#include "engine/sound/sound_system_sdl.h"

namespace engine {

SoundSystem* SoundSystem::instance = nullptr;

SoundSystem::~SoundSystem() = default;

void SoundSystem::create() {
    if (!instance)
        instance = new SoundSystemSDL();
}

void SoundSystem::destroy() {
    SoundSystem* system = instance;
    if (!system)
        return;
    system->release();
    delete system;
    instance = nullptr;
}

}  // namespace engine
