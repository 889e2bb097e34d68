#pragma once
// The SDL implementation of the sound system: one output device, a fixed
// pool of channels, and the audio callback that adds up the busy channels,
// volume-scaled, and hands the sum to the device through the master's
// limiter (master_limiter.h), so that a loud mix never clips hard. Sounds arrive already in the device's
// format, so the callback neither decodes, converts nor (for decoded sounds)
// allocates; the files are decoded on the system's decode thread, which
// runs from init to release.
#include <SDL2/SDL_audio.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/sound/channel_sdl.h"
#include "engine/sound/master_limiter.h"
#include "engine/sound/sound_decode_worker.h"
#include "engine/sound/sound_system.h"

namespace engine {

class SoundSystemSDL : public SoundSystem {
public:
    static constexpr int kDefaultBufferSamples = 1024;
    static constexpr int kMaxChannels = 256;

    // Receives the statistics line ("channels: %d") of each update, for the
    // developer overlay; none by default.
    using TraceSink = void (*)(const std::string& line);
    static void setTraceSink(TraceSink sink);

    // Stops, in every live system, the channels that play this sound. Sounds
    // call it as they are destroyed.
    static void forgetSoundEverywhere(const Sound* sound);

    SoundSystemSDL();
    // Closes the device if release() was not called, so that the callback
    // never runs on a destroyed system.
    ~SoundSystemSDL() override;

    void init(int channels, int bufferSamples) override;
    void release() override;
    void beginClose() override;
    void pause() override;
    void resume() override;
    void stop() override;
    using SoundSystem::createSound;
    std::unique_ptr<Sound> createSound(std::shared_ptr<const std::vector<uint8_t>> encoded, bool flag) override;
    std::unique_ptr<Sound> createStreamedSound(std::shared_ptr<const std::vector<uint8_t>> encoded) override;
    std::unique_ptr<Sound> createStreamSound(const std::string& name, SoundInstance* instance = nullptr) override;
    std::shared_ptr<Channel> getFreeChannel() override;
    float getVolume() const override { return _volume.load(std::memory_order_relaxed); }
    void setVolume(float volume) override { _volume.store(volume, std::memory_order_relaxed); }
    void update() override;

    // While muted the callback advances every channel but adds nothing.
    void setMuted(bool muted) { _muted.store(muted, std::memory_order_relaxed); }
    bool isMuted() const { return _muted.load(std::memory_order_relaxed); }

    bool isAvailable() const { return _available; }
    // The thread that decodes the sounds this system makes.
    SoundDecodeWorker& decodeWorker() { return _decodeWorker; }
    uint32_t getDeviceId() const { return _deviceId; }
    const SDL_AudioSpec& getObtained() const { return _obtained; }
    int getChannelCount() const { return int(_channels.size()); }
    std::shared_ptr<ChannelSDL> getChannel(int index) const;
    int countBusyChannels() const;

    // The audio callback's work: fills the device buffer with the mix.
    void mixInto(uint8_t* buffer, int length);

private:
    static void SDLCALL audioCallback(void* userData, Uint8* buffer, int length);
    void logDeviceLine(const SDL_AudioSpec& obtained) const;

    std::atomic<bool> _muted{false};
    std::vector<std::shared_ptr<ChannelSDL>> _channels;
    std::atomic<float> _volume{1.0f};
    uint32_t _deviceId = 0;
    SDL_AudioSpec _obtained{};
    bool _available = false;
    std::vector<uint8_t> _scratch;
    std::vector<float> _sum;  // the master's sums of one buffer
    MasterLimiter _limiter;   // audio thread only
    SoundDecodeWorker _decodeWorker;
};

}  // namespace engine
