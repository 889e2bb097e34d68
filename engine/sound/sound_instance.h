#pragma once
// The handle of one playing sound: its volume, pitch, fades, pause and
// resume, and the notifications that tell its owner the sound has ended.
// Fades run on the player's clock, which follows the engine time. Everything
// here runs on the main thread, except pushStreamData.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/object.h"
#include "engine/scene/event.h"
#include "engine/scene/event_callback.h"
#include "engine/scene/event_ids.h"
#include "engine/sound/channel.h"
#include "engine/sound/res_sound.h"

namespace engine {

class SoundPlayer;
struct PlayOptions;

class SoundInstance : public Object {
public:
    enum State {
        FadingIn = 0,
        FadingOut = 1,
        FadingToPause = 2,
        Playing = 3,
    };

    class SoundEvent : public Event {
    public:
        // The finished handling ran without a fade-out length.
        static constexpr int EVENT_DONE = event_ids::SOUND_DONE;
        // The channel reached the end of a non-looping sound.
        static constexpr int EVENT_ABOUT_DONE = event_ids::SOUND_ABOUT_DONE;

        SoundEvent(int eventType, SoundInstance* sender) : Event(eventType, false), instance(sender) {}

        SoundInstance* instance;
    };

    // An empty instance, as scripts may make one: no player, no channel.
    SoundInstance();
    // Deletes the streamed sound it owns. Should it still hold its channel
    // (its player was destroyed first), the channel is stopped, so that the
    // channel's hooks never reach a destroyed instance.
    ~SoundInstance() override;

    // Every operation below that changes something acts only while the
    // instance holds its channel; the setters also store their value.

    // Stops the channel at once; no event.
    void stop();
    // Fades to silence over ms, then stops without an event. A length of
    // zero or less stops at once and reports the end as a done event.
    void fadeOut(int ms);
    // Pauses at once (ms <= 0) or after fading to silence over ms.
    void pause(int ms = 0);
    // Resumes at once, at the full volume after a faded pause, or (ms > 0)
    // from silence fading in over ms.
    void resume(int ms = 0);
    void continuePlay();
    // True while it holds a channel that still plays this instance's play.
    bool isPlaying() const;

    void setVolume(float volume);
    float getVolume() const { return _volume; }
    void setPitch(float pitch);
    float getPitch() const { return _desc.pitch; }
    void setCoord(float x, float y, float z);

    // The sound's length in ms; 0 without a sound (and for streams).
    int getDuration() const;
    // The channel's play position in ms; 0 without a channel.
    int getPosition() const;
    const std::shared_ptr<Channel>& getChannel() const { return _channel; }

    // Forwards a block of samples to the streamed sound; from any thread.
    void pushStreamData(std::vector<uint8_t>& bytes, uint16_t format, int channels, int rate);

    // One step of the fades; the player calls it once per frame.
    void update();

    // The channel's hooks; run on the main thread by the sound system's update.
    void onChannelFinished();
    void onChannelAboutEnd();

    void setDoneCallback(const EventCallback& callback) { _doneCallback = callback; }
    const EventCallback& getDoneCallback() const { return _doneCallback; }
    void setAboutDoneCallback(const EventCallback& callback) { _aboutDoneCallback = callback; }
    const EventCallback& getAboutDoneCallback() const { return _aboutDoneCallback; }

    SoundPlayer* getPlayer() const { return _player; }
    ResSound* getResource() const { return _resource.get(); }
    const ChannelPlayDesc& getDesc() const { return _desc; }
    State getState() const { return _state; }
    Sound* getSound() const { return _desc.sound; }

private:
    friend class SoundPlayer;

    // The player's work of building an instance (no channel when none was
    // free, or when a stream has no sound). Throws std::runtime_error
    // "no sound resource 'path'" (and why, where the resource knows) for a
    // resource without a sound.
    static intrusive_ptr<SoundInstance> build(SoundPlayer* player, ResSound* resource,
                                              std::shared_ptr<Channel> channel, const PlayOptions& options);
    // The player is going away; fades can no longer be timed.
    void detachPlayer() { _player = nullptr; }

    static void finishedHook(void* context, Channel* channel, const ChannelPlayDesc& desc);
    static void aboutEndHook(void* context, Channel* channel, const ChannelPlayDesc& desc);

    // The player's clock minus startTime.
    int32_t now() const;
    // The channel while it still plays this instance's play; a channel that
    // was freed or handed to another play behind the instance's back (the
    // sound system stopped everything) is dropped here.
    Channel* ownChannel();
    void stopAndFinish();

    SoundPlayer* _player = nullptr;
    EventCallback _doneCallback;
    EventCallback _aboutDoneCallback;
    intrusive_ptr<ResSound> _resource;
    std::shared_ptr<Channel> _channel;
    ChannelPlayDesc _desc;
    std::unique_ptr<Sound> _ownedStream;  // the sound of a web stream
    float _volume = 1.0f;
    int32_t _startTime = 0;
    int32_t _fadeInStart = 0;
    int32_t _fadeOutStart = 0;
    int32_t _fadeInDuration = 0;
    int32_t _fadeOutDuration = 0;
    bool _fadeOutPlaced = true;  // false while the sound's length is not known
    // A fade to pause has its own start and length: were it to take the
    // fade-out's, the automatic fade-out (and the choice of the done event)
    // would act on it after the next resume.
    int32_t _pauseFadeStart = 0;
    int32_t _pauseFadeDuration = 0;
    State _state = FadingIn;
};

using spSoundInstance = intrusive_ptr<SoundInstance>;

}  // namespace engine
