/*
 * Replaces sound output with bookkeeping in memory: channels keep the last play they were given,
 * and its hooks run only when end() is called, on the caller's thread. The system installs itself
 * as the global instance while it lives and counts the sounds it makes. Engine time is likewise
 * stepped by hand.
 */
#include "fake_sound_system.h"

#include "engine/core/engine_time.h"
#include "engine/sound/sound_name_scope.h"

namespace sound_test {

void FakeChannel::play(const engine::ChannelPlayDesc& played) {
    desc = played;
    busy = true;
    paused = played.paused;
    ++plays;
}

void FakeChannel::stop() {
    busy = false;
    desc.sound = nullptr;
    ++stops;
}

void FakeChannel::end() {
    if (!busy)
        return;
    // A copy, because a hook may call stop() or play() on this channel, which changes desc while
    // the hooks still read it. The channel stays busy meanwhile, so getFreeChannel() passes it
    // over unless a hook stops it.
    const engine::ChannelPlayDesc ended = desc;
    if (ended.aboutEndHook)
        ended.aboutEndHook(ended.hookContext, this, ended);
    if (ended.finishedHook)
        ended.finishedHook(ended.hookContext, this, ended);
    busy = false;
    desc.sound = nullptr;
}

FakeSoundSystem::FakeSoundSystem(int channelCount) : _previous(engine::SoundSystem::instance) {
    for (int i = 0; i < channelCount; ++i)
        channels.push_back(std::make_shared<FakeChannel>());
    engine::SoundSystem::instance = this;
}

// Nested systems must be destroyed in reverse order of construction, or a stale pointer is put
// back.
FakeSoundSystem::~FakeSoundSystem() { engine::SoundSystem::instance = _previous; }

void FakeSoundSystem::stop() {
    for (const auto& channel : channels)
        channel->stop();
}

std::unique_ptr<engine::Sound> FakeSoundSystem::createSound(std::shared_ptr<const std::vector<uint8_t>> encoded,
                                                            bool) {
    // Without a device nothing is counted or named.
    if (!hasDevice)
        return nullptr;
    ++soundsMade;
    madeNames.push_back(engine::sound::soundNameNote());
    return std::make_unique<FakeSound>(encoded ? int(encoded->size()) : 0);
}

std::unique_ptr<engine::Sound> FakeSoundSystem::createStreamedSound(
    std::shared_ptr<const std::vector<uint8_t>> encoded) {
    if (!hasDevice)
        return nullptr;
    ++streamedSoundsMade;
    madeNames.push_back(engine::sound::soundNameNote());
    return std::make_unique<FakeSound>(encoded ? int(encoded->size()) : 0);
}

std::unique_ptr<engine::Sound> FakeSoundSystem::createStreamSound(const std::string& name,
                                                                  engine::SoundInstance* instance) {
    if (!hasDevice)
        return nullptr;
    streamNames.push_back(name);
    streamInstances.push_back(instance);
    return std::make_unique<FakeSound>(0);
}

std::shared_ptr<engine::Channel> FakeSoundSystem::getFreeChannel() {
    for (const auto& channel : channels)
        if (!channel->busy)
            return channel;
    return nullptr;
}

EngineClock::EngineClock() : _ticks(engine::getSystemTicksMS()) {
    engine::setTimeFactor(1);
    // The first step only catches up with the tick counter.
    engine::advanceTimeMS(_ticks);
}

void EngineClock::advance(int ms) {
    // The running total is passed on, not the step: from 5000, advance(20) passes 5020.
    _ticks += uint32_t(ms);
    engine::advanceTimeMS(_ticks);
}

}  // namespace sound_test
