#pragma once
// How one sound is to be played: a small value copied into every play, so
// that changing it later never changes a sound already started. Scripts fill
// it with the chainable setters.
#include <cstdint>

namespace engine {

struct PlayOptions {
    float pitch = 1.0f;    // handed to the channel
    float volume = -1.0f;  // any negative value takes the player's volume
    int32_t fadeIn = 0;    // ms of the player's clock; 0 starts at full volume
    int32_t fadeOut = 0;   // ms before the end of a non-looping sound; 0 = none
    bool paused = false;   // the channel starts paused
    bool looped = false;
    int32_t seek = 0;      // handed to the channel
    bool flag = false;     // carried along, read by nobody in the sound layer

    PlayOptions& loop() {
        looped = true;
        return *this;
    }
    PlayOptions& setPitch(float value) {
        pitch = value;
        return *this;
    }
    PlayOptions& setVolume(float value) {
        volume = value;
        return *this;
    }
    PlayOptions& fade(int32_t in, int32_t out) {
        fadeIn = in;
        fadeOut = out;
        return *this;
    }
    PlayOptions& pause() {
        paused = true;
        return *this;
    }
    PlayOptions& setSeek(int32_t position) {
        seek = position;
        return *this;
    }
};

}  // namespace engine
