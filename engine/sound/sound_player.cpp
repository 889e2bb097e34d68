#include "engine/sound/sound_player.h"

#include <stdexcept>
#include <utility>

#include "engine/core/engine_time.h"
#include "engine/core/log.h"
#include "engine/sound/sound_system.h"

namespace engine {

SoundPlayer::SoundPlayer() : _time(getTimeMS()), _lastTime(_time) {}

SoundPlayer::~SoundPlayer() {
    for (const intrusive_ptr<SoundInstance>& instance : _instances)
        instance->detachPlayer();
}

intrusive_ptr<SoundInstance> SoundPlayer::play(ResSound* resource, const PlayOptions& options) {
    if (!resource)
        throw std::runtime_error("no sound resource: none given");
    return start(resource, options);
}

intrusive_ptr<SoundInstance> SoundPlayer::playStream(const PlayOptions& options) { return start(nullptr, options); }

intrusive_ptr<SoundInstance> SoundPlayer::start(ResSound* resource, const PlayOptions& options) {
    std::shared_ptr<Channel> channel;
    if (SoundSystem* system = SoundSystem::instance)
        channel = system->getFreeChannel();
    const bool found = channel != nullptr;
    intrusive_ptr<SoundInstance> instance = SoundInstance::build(this, resource, std::move(channel), options);
    if (found) {
        _channelsRanOut = false;
    } else if (!_channelsRanOut) {
        // Once for a burst of plays that find every channel busy: the first
        // sound left silent is named, the rest of the burst is not logged.
        _channelsRanOut = true;
        const std::string name = resource ? resource->shownName() : instance->getDesc().name;
        log::warning("sound play: no free channels for '%s'; sounds played until a channel is free stay silent",
                     name.c_str());
    }
    _instances.push_back(instance);
    // Only now does sound start, with the instance complete and listed.
    if (const std::shared_ptr<Channel>& held = instance->getChannel())
        held->play(instance->getDesc());
    return instance;
}

void SoundPlayer::update() {
    // A channel free again ends a burst of plays without one.
    if (_channelsRanOut)
        if (SoundSystem* system = SoundSystem::instance)
            _channelsRanOut = system->getFreeChannel() == nullptr;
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
