#pragma once
// The audio back end as resources and players see it: one process-wide
// system that opens the device, hands out channels and makes sounds.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/sound/channel.h"
#include "engine/sound/sound.h"

namespace engine {

class SoundInstance;

class SoundSystem {
public:
    // The one system of the process; null until create().
    static SoundSystem* instance;
    // Makes the SDL system unless one exists.
    static void create();
    // Releases and deletes the system made by create(), and clears instance.
    static void destroy();

    SoundSystem() = default;
    SoundSystem(const SoundSystem&) = delete;
    SoundSystem& operator=(const SoundSystem&) = delete;
    virtual ~SoundSystem();

    // Opens the device, builds the channel pool and starts playback.
    virtual void init(int channels, int bufferSamples) = 0;
    // Stops all, closes the device and drops the channels.
    virtual void release() = 0;
    // The stop step before a release: stops all and begins closing the
    // device without waiting for it, so that the device's own thread winds
    // down while the rest of the ending goes on; release() then drops the
    // channels. Nothing to do for a system without a device thread.
    virtual void beginClose() {}
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual void stop() = 0;
    // A sound decoded from the bytes of an Ogg Vorbis file, which its decode
    // shares rather than copies; null without a device. The flag is kept for
    // callers and has no effect here.
    virtual std::unique_ptr<Sound> createSound(std::shared_ptr<const std::vector<uint8_t>> encoded, bool flag) = 0;
    // The same over a copy of the bytes.
    std::unique_ptr<Sound> createSound(const std::vector<uint8_t>& encoded, bool flag) {
        return createSound(std::make_shared<const std::vector<uint8_t>>(encoded), flag);
    }
    // A sound decoded as it plays from the bytes of an Ogg Vorbis file,
    // which it shares: each play holds a few seconds of samples, whatever
    // the file's length. Null without a device. A system that cannot stream
    // a file decodes it whole.
    virtual std::unique_ptr<Sound> createStreamedSound(std::shared_ptr<const std::vector<uint8_t>> encoded) {
        return createSound(std::move(encoded), true);
    }
    // A new, empty streamed sound; null without a device.
    virtual std::unique_ptr<Sound> createStreamSound(const std::string& name, SoundInstance* instance = nullptr) = 0;
    // The first free channel, or empty when every channel is busy.
    virtual std::shared_ptr<Channel> getFreeChannel() = 0;
    virtual float getVolume() const = 0;
    virtual void setVolume(float volume) = 0;
    // Per frame, main thread: delivers the ends of sounds.
    virtual void update() = 0;
};

}  // namespace engine
