/*
 * Joins the sound system to the service list: start waits for the audio start, then builds the
 * system, stop begins its close, and release destroys it.
 */
#include "app/host_sound.h"

#include <stdexcept>
#include <string>

#include "app/host_state.h"
#include "base/vek_params.h"
#include "engine/sound/res_sound.h"
#include "engine/sound/sound_system.h"

namespace host {
namespace {

constexpr int kSoundChannels = 16;

}  // namespace

SoundService::Setup SoundService::Setup::fromParams(base::VekParams& params) {
    Setup setup;
    // Only the low 16 bits are kept: 65536 arrives as 0, the system's default.
    setup.bufferSamples = static_cast<uint16_t>(params.getInt("sound_buffer", 0));
    return setup;
}

void SoundService::start(const Setup& setup) {
    const std::string audioError = HostState::instance().audioStart.finish();
    // Thrown before anything is made: the list does not mark the service running, so no release
    // follows.
    if (!audioError.empty())
        throw std::runtime_error(audioError);
    engine::SoundSystem::create();
    engine::ResSound::addResourceType();
    if (engine::SoundSystem::instance)
        engine::SoundSystem::instance->init(kSoundChannels, setup.bufferSamples);
}

// The world still holds channels here, so the system itself stays until release.
void SoundService::stop() {
    if (engine::SoundSystem::instance)
        engine::SoundSystem::instance->beginClose();
}

void SoundService::release() {
    engine::ResSound::removeResourceType();
    engine::SoundSystem::destroy();
}

}  // namespace host
