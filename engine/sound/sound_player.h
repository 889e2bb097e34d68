#pragma once
// Starts sounds on free channels of the sound system and keeps the handles
// of those that play, advancing their fades once per frame on its own clock
// (the engine time) and forgetting those that no longer hold a channel.
// Owners hold it by std::shared_ptr; main thread only.
#include <cstdint>
#include <vector>

#include "engine/sound/res_sound.h"
#include "engine/sound/sound_instance.h"
#include "engine/sound/sound_player_options.h"

namespace engine {

class SoundPlayer {
public:
    SoundPlayer();
    // Releases the instances without stopping them; an instance that a
    // script still holds keeps playing, its fades now taking effect at once.
    ~SoundPlayer();
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    // Plays the resource on a free channel. Without a free channel the
    // instance comes back without one, and the warning "sound play: no free
    // channels for 'path'" names the first sound of such a burst, once: the
    // burst ends when a play finds a channel or an update finds one free.
    // Throws std::runtime_error "no sound resource 'path'" (and why) when the
    // resource has no sound, "no sound resource: none given" for null;
    // nothing changes then.
    intrusive_ptr<SoundInstance> play(ResSound* resource, const PlayOptions& options = PlayOptions());
    // Plays a new streamed sound named "web stream", fed by pushStreamData.
    intrusive_ptr<SoundInstance> playStream(const PlayOptions& options = PlayOptions());

    // Once per frame: advances the clock by the engine time and the fades.
    void update();
    // Stops every instance (no events) and forgets them all.
    void stop();

    void setVolume(float volume) { _volume = volume; }
    float getVolume() const { return _volume; }
    // The player clock in ms.
    int32_t getTime() const { return _time; }
    const std::vector<intrusive_ptr<SoundInstance>>& getInstances() const { return _instances; }

private:
    intrusive_ptr<SoundInstance> start(ResSound* resource, const PlayOptions& options);

    float _volume = 1.0f;
    std::vector<intrusive_ptr<SoundInstance>> _instances;
    int32_t _time = 0;
    int32_t _lastTime = 0;
    bool _channelsRanOut = false;  // within a burst of plays that found no channel
};

}  // namespace engine
