#pragma once
// A sound system without a device, for the player's and the instances'
// logic: channels that only record what they are told and end a play when
// the test says so, the way the SDL channels deliver an end on the main
// thread (about-end hook, finished hook, then free).
#include <memory>
#include <string>
#include <vector>

#include "engine/sound/channel.h"
#include "engine/sound/res_sound.h"
#include "engine/sound/sound.h"
#include "engine/sound/sound_system.h"

namespace sound_test {

class FakeSound : public engine::Sound {
public:
    explicit FakeSound(int durationMs) : _duration(durationMs) {}
    // 0 until the length is known, as a decode under way reports it.
    int getDuration() const override { return durationKnown ? _duration : 0; }
    bool isDurationKnown() const override { return durationKnown; }
    void pushData(std::vector<uint8_t>& bytes, uint16_t, int, int) override { pushedBytes += bytes.size(); }

    size_t pushedBytes = 0;
    bool durationKnown = true;

private:
    int _duration;
};

class FakeChannel : public engine::Channel {
public:
    void play(const engine::ChannelPlayDesc& desc) override;
    void continuePlay(const engine::ChannelPlayDesc&) override { paused = false; ++continues; }
    void pause() override { paused = true; }
    void resume() override { paused = false; }
    void stop() override;
    engine::Sound* getSound() const override { return desc.sound; }
    float getVolume() const override { return desc.volume; }
    float getPitch() const override { return desc.pitch; }
    engine::ChannelPlayDesc getDesc() const override { return desc; }
    int getPosition() const override { return busy ? position : 0; }
    void setVolume(float volume) override { desc.volume = volume; }
    void setPitch(float pitch) override { desc.pitch = pitch; }
    void setCoord(float x, float y, float z) override { coord = {x, y, z}; }

    // The end of a non-looping sound as the system's update delivers it.
    void end();

    engine::ChannelPlayDesc desc;
    bool busy = false;
    bool paused = false;
    int plays = 0;
    int stops = 0;
    int continues = 0;
    int position = 0;
    std::vector<float> coord;
};

class FakeSoundSystem : public engine::SoundSystem {
public:
    explicit FakeSoundSystem(int channelCount = 16);
    // Installs itself as the process's sound system for its lifetime.
    ~FakeSoundSystem() override;

    void init(int, int) override {}
    void release() override {}
    void pause() override {}
    void resume() override {}
    void stop() override;
    using engine::SoundSystem::createSound;
    std::unique_ptr<engine::Sound> createSound(std::shared_ptr<const std::vector<uint8_t>> encoded, bool) override;
    std::unique_ptr<engine::Sound> createStreamedSound(std::shared_ptr<const std::vector<uint8_t>> encoded) override;
    std::unique_ptr<engine::Sound> createStreamSound(const std::string& name,
                                                     engine::SoundInstance* instance = nullptr) override;
    std::shared_ptr<engine::Channel> getFreeChannel() override;
    float getVolume() const override { return 1.0f; }
    void setVolume(float) override {}
    void update() override {}

    FakeChannel& channel(int index) { return *channels[size_t(index)]; }

    std::vector<std::shared_ptr<FakeChannel>> channels;
    bool hasDevice = true;  // false: no sounds are made, as without an open device
    int soundsMade = 0;          // decoded whole
    int streamedSoundsMade = 0;  // decoded as they play
    // The name note (sound_name_scope.h) each sound was made under, in order.
    std::vector<std::string> madeNames;
    std::vector<std::string> streamNames;
    std::vector<engine::SoundInstance*> streamInstances;

private:
    engine::SoundSystem* _previous;
};

// A sound resource with a fixed sound instead of a decoded file.
class FakeResSound : public engine::ResSound {
public:
    FakeResSound(const std::string& name, int durationMs) : sound(durationMs) { setName(name); }
    engine::Sound* getSound() override { return hasSound ? &sound : nullptr; }

    FakeSound sound;
    bool hasSound = true;
};

// Drives the process's engine time, which times the players' fades.
class EngineClock {
public:
    EngineClock();
    // Moves the engine time on by ms.
    void advance(int ms);

private:
    uint32_t _ticks;
};

}  // namespace sound_test
