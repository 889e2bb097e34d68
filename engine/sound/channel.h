#pragma once
// A mixing channel of the sound system and the description of one play on it.
#include <string>

namespace engine {

class Channel;
class Sound;
struct ChannelPlayDesc;

// Called on the main thread, from the sound system's update, with the
// channel's lock held. The context is the play's hookContext.
using ChannelHook = void (*)(void* context, Channel* channel, const ChannelPlayDesc& desc);

struct ChannelPlayDesc {
    Sound* sound = nullptr;  // not owned
    std::string name;        // the resource name, or "web stream"
    ChannelHook finishedHook = nullptr;  // after the end of a non-looping sound
    ChannelHook aboutEndHook = nullptr;  // right before finishedHook
    void* hookContext = nullptr;
    float volume = 1.0f;  // 1.0 is full volume
    float pitch = 1.0f;   // kept, not applied
    bool looped = false;
    bool paused = false;
    int seek = 0;  // kept, not applied: a play starts at the beginning
};

class Channel {
public:
    Channel() = default;
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;
    virtual ~Channel();

    virtual void play(const ChannelPlayDesc& desc) = 0;
    virtual void continuePlay(const ChannelPlayDesc& desc) = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual void stop() = 0;
    virtual Sound* getSound() const = 0;
    virtual float getVolume() const = 0;
    virtual float getPitch() const = 0;
    virtual ChannelPlayDesc getDesc() const = 0;
    // Play position in ms, from the bytes mixed so far.
    virtual int getPosition() const = 0;
    virtual void setVolume(float volume) = 0;
    virtual void setPitch(float pitch) = 0;
    virtual void setCoord(float x, float y, float z) = 0;
    // Whether the channel is busy with a play whose hooks got this context:
    // a sound instance asks it to know that the channel is still its own
    // and was not stopped or handed to another play behind its back.
    virtual bool playsFor(const void* hookContext) const;
};

}  // namespace engine
