#pragma once
// One channel of the SDL sound system's pool. The audio callback mixes it
// under its lock; every main-thread operation takes the same lock, so the
// callback never sees a half-changed play. The end of a non-looping sound is
// noticed on the audio thread and delivered to the play's hooks on the main
// thread, by the system's update.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/core/thread_message_queue.h"
#include "engine/sound/channel.h"

namespace engine {

class SampleRing;
class SoundSDL;
class SoundSystemSDL;
class StreamSoundSDL;

// What one audio callback mixes with, read once per callback.
struct ChannelMixContext {
    uint16_t format = 0;        // the output format
    float commonVolume = 1.0f;  // the system's volume; decoded sounds only
    bool muted = false;         // advance, but add nothing to the buffer
    std::vector<uint8_t>* scratch = nullptr;  // receives a stream's pull
    // The master's sums (master_limiter.h), one per sample of the buffer
    // that starts at `buffer`; null where SDL's saturating add mixes.
    float* sum = nullptr;
    const uint8_t* buffer = nullptr;
    size_t sampleBytes = 0;
};

// SDL's mixing volume (0..128) for a channel volume and the common volume,
// which applies to decoded sounds only.
int mixVolumeByte(float channelVolume, float commonVolume, bool isStream);

class ChannelSDL : public Channel {
public:
    ChannelSDL(SoundSystemSDL* owner, int index, uint32_t deviceId);
    ~ChannelSDL() override;

    void play(const ChannelPlayDesc& desc) override;
    void continuePlay(const ChannelPlayDesc& desc) override;
    void pause() override;
    void resume() override;
    void stop() override;
    Sound* getSound() const override;
    float getVolume() const override;
    float getPitch() const override;
    ChannelPlayDesc getDesc() const override;
    int getPosition() const override;
    void setVolume(float volume) override;
    void setPitch(float pitch) override;
    void setCoord(float x, float y, float z) override {}
    bool playsFor(const void* hookContext) const override;

    // Audio thread: adds this channel's share to the device buffer.
    void mix(uint8_t* buffer, size_t length, const ChannelMixContext& context);
    // Main thread: runs the hooks of a play that has ended and frees the channel.
    void pumpCallbacks();
    // Stops the play when it plays this sound (which is about to be freed).
    void forgetSound(const Sound* sound);

    bool isFree() const;
    bool isFinished() const;
    bool isPaused() const;
    int getIndex() const { return _index; }
    SoundSystemSDL* getOwner() const { return _owner; }
    uint32_t getDeviceId() const { return _deviceId; }

private:
    void raiseFinished();
    void mixBytes(uint8_t* out, const uint8_t* source, size_t count, int volume, const ChannelMixContext& context);
    void mixRing(uint8_t* buffer, size_t length, const ChannelMixContext& context);
    // Cancels the refill of a streamed file's play and lets its ring go.
    void dropRing();
    void becomeFree();

    SoundSystemSDL* _owner;
    int _index;
    uint32_t _deviceId;
    ChannelPlayDesc _desc;
    const SoundSDL* _decoded = nullptr;  // the sound as the SDL system made it
    StreamSoundSDL* _stream = nullptr;   // set when it is a pushed stream
    std::shared_ptr<SampleRing> _ring;   // a streamed file's play: its next seconds
    bool _streamedFile = false;
    size_t _offset = 0;     // next decoded byte to mix
    uint64_t _streamed = 0; // bytes pulled from a stream so far
    uint32_t _playSerial = 0;  // counts plays, so that delivery can tell a new play from the ended one
    bool _free = true;
    bool _finished = false;
    bool _paused = false;
    // Recursive: the callback takes it again to raise the finished notice,
    // and the hooks, run with it held, may stop this channel.
    mutable std::recursive_mutex _mutex;
    ThreadMessageQueue _messages;
};

}  // namespace engine
