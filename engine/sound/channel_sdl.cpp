#include "engine/sound/channel_sdl.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <climits>

#include "engine/sound/decoded_samples.h"
#include "engine/sound/master_limiter.h"
#include "engine/sound/sample_ring.h"
#include "engine/sound/sound_output_format.h"
#include "engine/sound/sound_sdl.h"
#include "engine/sound/stream_sound_sdl.h"
#include "engine/sound/streamed_file_sound_sdl.h"

namespace engine {
namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

constexpr int kFinishedNotice = 0;

int msFromBytes(uint64_t bytes) {
    const uint64_t perSecond = soundOutputFormat().bytesPerSecond();
    if (perSecond == 0)
        return 0;
    return int(std::min<uint64_t>(bytes * 1000 / perSecond, INT_MAX));
}

}  // namespace

int mixVolumeByte(float channelVolume, float commonVolume, bool isStream) {
    const float scaled = (isStream ? channelVolume : commonVolume * channelVolume) * 128.0f + 0.5f;
    // The comparisons also send NaN to 0.
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= 128.0f)
        return 128;
    return int(scaled);
}

ChannelSDL::ChannelSDL(SoundSystemSDL* owner, int index, uint32_t deviceId)
    : _owner(owner), _index(index), _deviceId(deviceId) {}

ChannelSDL::~ChannelSDL() = default;

void ChannelSDL::play(const ChannelPlayDesc& desc) {
    // A streamed file's play gets its ring (and its refill) before the lock:
    // the callback never waits for the allocation.
    std::shared_ptr<SampleRing> ring;
    auto* streamed = dynamic_cast<StreamedFileSoundSDL*>(desc.sound);
    if (streamed)
        ring = streamed->startPlay(desc.looped);
    Lock lock(_mutex);
    dropRing();
    _ring = std::move(ring);
    _streamedFile = streamed != nullptr;
    _desc = desc;
    ++_playSerial;
    _decoded = dynamic_cast<const SoundSDL*>(desc.sound);
    _stream = dynamic_cast<StreamSoundSDL*>(desc.sound);
    _offset = 0;
    _streamed = 0;
    _finished = false;
    _free = false;
    _paused = desc.paused;
    // A notice of the previous play must not end this one.
    _messages.clear();
}

void ChannelSDL::continuePlay(const ChannelPlayDesc& desc) {
    Lock lock(_mutex);
    _paused = false;
}

void ChannelSDL::pause() {
    Lock lock(_mutex);
    _paused = true;
}

void ChannelSDL::resume() {
    Lock lock(_mutex);
    _paused = false;
}

void ChannelSDL::stop() {
    Lock lock(_mutex);
    becomeFree();
}

void ChannelSDL::becomeFree() {
    _free = true;
    _finished = false;
    _messages.clear();
    // The sound may be freed once the channel is free; forget it.
    _desc.sound = nullptr;
    _decoded = nullptr;
    _stream = nullptr;
    dropRing();
}

void ChannelSDL::dropRing() {
    if (_ring)
        _ring->cancel();
    _ring.reset();
}

Sound* ChannelSDL::getSound() const {
    Lock lock(_mutex);
    return _desc.sound;
}

float ChannelSDL::getVolume() const {
    Lock lock(_mutex);
    return _desc.volume;
}

float ChannelSDL::getPitch() const {
    Lock lock(_mutex);
    return _desc.pitch;
}

ChannelPlayDesc ChannelSDL::getDesc() const {
    Lock lock(_mutex);
    return _desc;
}

int ChannelSDL::getPosition() const {
    Lock lock(_mutex);
    if (_free)
        return 0;
    const int ms = msFromBytes(_stream ? _streamed : _offset);
    // A looping streamed play counts on from round to round; its position
    // is within the round, as a decoded sound's is.
    if (_streamedFile && _desc.looped && _desc.sound)
        if (const int length = _desc.sound->getDuration(); length > 0)
            return ms % length;
    return ms;
}

void ChannelSDL::setVolume(float volume) {
    Lock lock(_mutex);
    _desc.volume = volume;
}

void ChannelSDL::setPitch(float pitch) {
    Lock lock(_mutex);
    _desc.pitch = pitch;
}

bool ChannelSDL::playsFor(const void* hookContext) const {
    Lock lock(_mutex);
    return !_free && _desc.hookContext == hookContext;
}

bool ChannelSDL::isFree() const {
    Lock lock(_mutex);
    return _free;
}

bool ChannelSDL::isFinished() const {
    Lock lock(_mutex);
    return _finished;
}

bool ChannelSDL::isPaused() const {
    Lock lock(_mutex);
    return _paused;
}

void ChannelSDL::mixBytes(uint8_t* out, const uint8_t* source, size_t count, int volume,
                          const ChannelMixContext& context) {
    if (context.muted || !source || count == 0)
        return;
    if (context.sum)
        masterAdd(context.sum + size_t(out - context.buffer) / context.sampleBytes, source, count, context.format,
                  volume);
    else
        SDL_MixAudioFormat(out, source, context.format, Uint32(count), volume);
}

void ChannelSDL::mix(uint8_t* buffer, size_t length, const ChannelMixContext& context) {
    Lock lock(_mutex);
    if (_paused || !_desc.sound || _free || _finished || !_decoded)
        return;

    if (_stream) {
        const int volume = mixVolumeByte(_desc.volume, context.commonVolume, true);
        std::vector<uint8_t>& scratch = *context.scratch;
        _stream->pull(length, scratch);
        const size_t count = std::min(scratch.size(), length);
        mixBytes(buffer, scratch.data(), count, volume, context);
        _streamed += count;
        return;
    }

    if (_streamedFile) {
        mixRing(buffer, length, context);
        return;
    }

    const int volume = mixVolumeByte(_desc.volume, context.commonVolume, false);
    // Complete is read before the count, so that a complete sound's count is final.
    const DecodedSamples& samples = _decoded->samples();
    const bool complete = samples.isComplete();
    const size_t ready = samples.readyBytes();
    const uint8_t* data = samples.bytes();
    if (complete && ready == 0) {
        // Nothing to play, looped or not: the play ends at once rather than
        // spinning here with the lock held.
        raiseFinished();
        return;
    }
    size_t need = length;
    uint8_t* out = buffer;
    while (true) {
        const size_t available = ready - std::min(_offset, ready);
        if (need < available) {
            mixBytes(out, data + _offset, need, volume, context);
            _offset += need;
            return;
        }
        mixBytes(out, data + _offset, available, volume, context);
        need -= available;
        out += available;
        _offset += available;
        // At the edge of a decode under way the play waits, silent, for
        // the rest; it goes on from here at the next callback that has more.
        if (!complete)
            return;
        if (!_desc.looped) {
            raiseFinished();
            return;
        }
        _offset = 0;
        if (need == 0)
            return;
    }
}

void ChannelSDL::mixRing(uint8_t* buffer, size_t length, const ChannelMixContext& context) {
    // No ring (its memory could not be had): the play ends as a sound of nothing.
    if (!_ring || _ring->isDrained()) {
        raiseFinished();
        return;
    }
    // What the refill has not made yet is silence; the play goes on from
    // there at the next callback, as a decode under way does.
    std::vector<uint8_t>& scratch = *context.scratch;
    scratch.resize(length);
    const size_t count = _ring->read(scratch.data(), length);
    mixBytes(buffer, scratch.data(), count, mixVolumeByte(_desc.volume, context.commonVolume, false), context);
    _offset += count;
}

void ChannelSDL::raiseFinished() {
    Lock lock(_mutex);
    if (_finished)
        return;
    _finished = true;
    _messages.post(kFinishedNotice, nullptr, nullptr);
}

void ChannelSDL::pumpCallbacks() {
    ThreadMessageQueue::PeekMessage message;
    while (_messages.peek(message, true)) {
        if (message.msgid != kFinishedNotice)
            continue;
        Lock lock(_mutex);
        if (!_finished)
            continue;  // stopped or played again since the notice was posted
        // The hooks get the play as it ended, even if one of them changes it.
        const ChannelPlayDesc ended = _desc;
        const uint32_t serial = _playSerial;
        if (_desc.aboutEndHook) {
            _desc.aboutEndHook = nullptr;
            ended.aboutEndHook(ended.hookContext, this, ended);
        }
        if (ended.finishedHook) {
            ended.finishedHook(ended.hookContext, this, ended);
            if (serial == _playSerial)
                _desc.finishedHook = nullptr;
        }
        // A hook may have stopped this channel and started a new play on it;
        // that play is not the one that ended and keeps the channel.
        if (serial == _playSerial)
            becomeFree();
    }
}

void ChannelSDL::forgetSound(const Sound* sound) {
    Lock lock(_mutex);
    if (sound && _desc.sound == sound)
        becomeFree();
}

}  // namespace engine
