#include "engine/sound/sound_player.h"

#include <stdexcept>
#include <utility>

#include "engine/core/engine_time.h"
#include "engine/sound/sound_system.h"

namespace engine {

SoundPlayer::SoundPlayer() : _time(getTimeMS()), _lastTime(_time) {}

SoundPlayer::~SoundPlayer() {
    for (const intrusive_ptr<SoundInstance>& instance : _instances)
        instance->detachPlayer();
}

intrusive_ptr<SoundInstance> SoundPlayer::play(ResSound* resource, const PlayOptions& options) {
    if (!resource)
        throw std::runtime_error("no sound resource");
    return start(resource, options);
}

intrusive_ptr<SoundInstance> SoundPlayer::playStream(const PlayOptions& options) { return start(nullptr, options); }

intrusive_ptr<SoundInstance> SoundPlayer::start(ResSound* resource, const PlayOptions& options) {
    std::shared_ptr<Channel> channel;
    if (SoundSystem* system = SoundSystem::instance)
        channel = system->getFreeChannel();
    intrusive_ptr<SoundInstance> instance = SoundInstance::build(this, resource, std::move(channel), options);
    _instances.push_back(instance);
    // Only now does sound start, with the instance complete and listed.
    if (const std::shared_ptr<Channel>& held = instance->getChannel())
        held->play(instance->getDesc());
    return instance;
}

void SoundPlayer::update() {
    const int32_t now = getTimeMS();
    // In unsigned arithmetic: the engine time wraps, the player clock with it.
    _time = int32_t(uint32_t(_time) + (uint32_t(now) - uint32_t(_lastTime)));

    for (size_t i = 0; i < _instances.size();) {
        intrusive_ptr<SoundInstance> current = _instances[i];
        current->update();
        // A done callback may have played more sounds or stopped the player.
        if (i >= _instances.size() || _instances[i].get() != current.get())
            continue;
        if (current->isPlaying()) {
            ++i;
            continue;
        }
        // Out of the list it can never play again; nothing may reach this
        // player through it once the player is gone.
        current->detachPlayer();
        _instances.erase(_instances.begin() + std::ptrdiff_t(i));
    }
    _lastTime = now;
}

void SoundPlayer::stop() {
    std::vector<intrusive_ptr<SoundInstance>> stopping;
    stopping.swap(_instances);
    for (const intrusive_ptr<SoundInstance>& instance : stopping) {
        instance->stop();
        instance->detachPlayer();
    }
}

}  // namespace engine
