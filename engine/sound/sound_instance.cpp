#include "engine/sound/sound_instance.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/sound/sound_player.h"
#include "engine/sound/sound_system.h"

namespace engine {
namespace {

constexpr const char* kStreamName = "web stream";

// Where a fade of the given length stands after elapsed ms: 0 at its start,
// 1 at its end. A length of zero or less is over at once; a clock that ran
// backwards (a negative time factor) stays at the start.
float fadeProgress(int32_t elapsed, int32_t duration) {
    if (duration <= 0)
        return 2.0f;
    return std::max(0.0f, float(elapsed) / float(duration));
}

}  // namespace

SoundInstance::SoundInstance() : Object(true) {}

SoundInstance::~SoundInstance() {
    if (_channel && _channel->playsFor(this))
        _channel->stop();
    _channel.reset();
    _ownedStream.reset();
}

intrusive_ptr<SoundInstance> SoundInstance::build(SoundPlayer* player, ResSound* resource,
                                                  std::shared_ptr<Channel> channel, const PlayOptions& options) {
    Sound* sound = nullptr;
    if (resource) {
        sound = resource->getSound();
        if (!sound) {
            std::string text = "no sound resource '" + resource->shownName() + "'";
            const std::string why = resource->whyNoSound();
            if (!why.empty())
                text += ": " + why;
            throw std::runtime_error(text);
        }
    }

    intrusive_ptr<SoundInstance> instance(new SoundInstance());
    const float volume = options.volume < 0.0f ? player->getVolume() : options.volume;
    // Negative lengths count as none: a negative fade-in would start at
    // volume 0 and never rise, a negative fade-out would never end.
    const int32_t fadeIn = std::max<int32_t>(options.fadeIn, 0);
    const int32_t fadeOut = std::max<int32_t>(options.fadeOut, 0);

    instance->_player = player;
    instance->_startTime = player->getTime();
    instance->_fadeInStart = 0;
    instance->_fadeInDuration = fadeIn;

    ChannelPlayDesc& desc = instance->_desc;
    if (resource) {
        desc.sound = sound;
        desc.name = resource->getName();
        instance->_resource = resource;
    } else {
        if (SoundSystem* system = SoundSystem::instance)
            instance->_ownedStream = system->createStreamSound(kStreamName, instance.get());
        desc.sound = instance->_ownedStream.get();
        desc.name = kStreamName;
        if (!desc.sound && channel) {
            // Without an open device there is nothing to play; a channel
            // taken for no sound would stay busy for good.
            log::warning("sound play: no sound for the web stream");
            channel.reset();
        }
    }
    instance->_channel = std::move(channel);

    desc.finishedHook = &SoundInstance::finishedHook;
    desc.aboutEndHook = &SoundInstance::aboutEndHook;
    desc.hookContext = instance.get();
    desc.volume = fadeIn != 0 ? 0.0f : volume;
    desc.pitch = options.pitch;
    desc.looped = options.looped;
    desc.paused = options.paused;
    desc.seek = options.seek;

    const int duration = desc.sound ? desc.sound->getDuration() : 0;
    instance->_fadeOutStart = options.looped ? 0 : duration - fadeOut;
    // A sound whose decode has not read its length yet gets its automatic
    // fade-out placed by the first update that knows the length.
    instance->_fadeOutPlaced = options.looped || fadeOut == 0 || !desc.sound || desc.sound->isDurationKnown();
    instance->_volume = volume;
    instance->_fadeOutDuration = fadeOut;
    instance->_state = fadeIn != 0 ? FadingIn : Playing;
    return instance;
}

int32_t SoundInstance::now() const {
    if (!_player)
        return 0;
    // In unsigned arithmetic, so that the wrap of the clock gives the true difference.
    return int32_t(uint32_t(_player->getTime()) - uint32_t(_startTime));
}

Channel* SoundInstance::ownChannel() {
    if (_channel && !_channel->playsFor(this))
        _channel.reset();
    return _channel.get();
}

bool SoundInstance::isPlaying() const { return _channel && _channel->playsFor(this); }

void SoundInstance::stop() {
    if (Channel* channel = ownChannel())
        channel->stop();
    _channel.reset();
}

void SoundInstance::stopAndFinish() {
    if (Channel* channel = ownChannel()) {
        channel->stop();
        onChannelFinished();
    }
}

void SoundInstance::fadeOut(int ms) {
    if (!ownChannel())
        return;
    _state = FadingOut;
    _fadeOutStart = now();
    _fadeOutDuration = std::max(ms, 0);
    // A fade of no length, or one that no clock will ever advance, ends now.
    if (_fadeOutDuration == 0 || !_player)
        stopAndFinish();
}

void SoundInstance::pause(int ms) {
    Channel* channel = ownChannel();
    if (!channel)
        return;
    if (ms <= 0 || !_player) {
        channel->pause();
        return;
    }
    _state = FadingToPause;
    _pauseFadeStart = now();
    _pauseFadeDuration = ms;
}

void SoundInstance::resume(int ms) {
    Channel* channel = ownChannel();
    if (!channel)
        return;
    if (ms > 0 && _player) {
        _state = FadingIn;
        _fadeInStart = now();
        _fadeInDuration = ms;
        channel->setVolume(0.0f);
    } else if (_state == FadingToPause || !_player) {
        // A resume without a fade after a faded pause: otherwise the next
        // update would pause the channel again at the volume the fade left.
        // Without a player no fade runs, so the volume comes back at once.
        _state = Playing;
        channel->setVolume(_volume);
    }
    channel->resume();
}

void SoundInstance::continuePlay() {
    if (Channel* channel = ownChannel())
        channel->continuePlay(_desc);
}

void SoundInstance::setVolume(float volume) {
    _volume = volume;
    if (Channel* channel = ownChannel())
        channel->setVolume(volume);
}

void SoundInstance::setPitch(float pitch) {
    _desc.pitch = pitch;
    if (Channel* channel = ownChannel())
        channel->setPitch(pitch);
}

void SoundInstance::setCoord(float x, float y, float z) {
    if (Channel* channel = ownChannel())
        channel->setCoord(x, y, z);
}

int SoundInstance::getDuration() const { return _desc.sound ? _desc.sound->getDuration() : 0; }

int SoundInstance::getPosition() const { return isPlaying() ? _channel->getPosition() : 0; }

void SoundInstance::pushStreamData(std::vector<uint8_t>& bytes, uint16_t format, int channels, int rate) {
    if (_desc.sound)
        _desc.sound->pushData(bytes, format, channels, rate);
}

void SoundInstance::update() {
    Channel* channel = ownChannel();
    if (!channel || !_player)
        return;
    const int duration = getDuration();
    const int32_t t = now();

    switch (_state) {
        case FadingIn: {
            float x = fadeProgress(t - _fadeInStart, _fadeInDuration);
            if (x >= 1.0f) {
                x = 1.0f;
                _state = Playing;
            }
            channel->setVolume(x * _volume);
            break;
        }
        case FadingOut: {
            const float x = fadeProgress(t - _fadeOutStart, _fadeOutDuration);
            if (x > 1.0f)
                stopAndFinish();
            else
                channel->setVolume((1.0f - x) * _volume);
            break;
        }
        case FadingToPause: {
            const float x = fadeProgress(t - _pauseFadeStart, _pauseFadeDuration);
            // The state stays: every later update pauses the channel again.
            if (x > 1.0f)
                channel->pause();
            else
                channel->setVolume((1.0f - x) * _volume);
            break;
        }
        case Playing:
            if (!_fadeOutPlaced) {
                if (!_desc.sound->isDurationKnown())
                    break;
                _fadeOutPlaced = true;
                _fadeOutStart = duration - _fadeOutDuration;
            }
            if (!_desc.looped && duration != _fadeOutStart && t >= _fadeOutStart) {
                _state = FadingOut;
                if (_doneCallback) {
                    intrusive_ptr<SoundInstance> keep(this);
                    Event complete(event_ids::TWEEN_DONE, false);
                    _doneCallback(&complete);
                }
            }
            break;
    }
}

void SoundInstance::onChannelFinished() {
    // A callback may drop the last reference its owner holds.
    intrusive_ptr<SoundInstance> keep(this);
    _channel.reset();
    if (_fadeOutDuration == 0 && _doneCallback) {
        SoundEvent done(SoundEvent::EVENT_DONE, this);
        _doneCallback(&done);
    }
}

void SoundInstance::onChannelAboutEnd() {
    intrusive_ptr<SoundInstance> keep(this);
    if (_aboutDoneCallback) {
        SoundEvent aboutDone(SoundEvent::EVENT_ABOUT_DONE, this);
        _aboutDoneCallback(&aboutDone);
    }
}

void SoundInstance::finishedHook(void* context, Channel*, const ChannelPlayDesc&) {
    static_cast<SoundInstance*>(context)->onChannelFinished();
}

void SoundInstance::aboutEndHook(void* context, Channel*, const ChannelPlayDesc&) {
    static_cast<SoundInstance*>(context)->onChannelAboutEnd();
}

}  // namespace engine
