#pragma once
// The one sample format of the whole process: every sound is decoded or
// converted to it ahead of time, and the audio callback mixes in it, so that
// mixing never converts anything.
//
// The opened device offers its format; the record takes it the first time a
// decode or a streamed block needs it and never changes afterwards.
#include <SDL2/SDL_audio.h>

#include <cstddef>
#include <cstdint>

namespace engine {

struct SoundOutputFormat {
    int frequency = 0;
    uint16_t format = 0;  // an SDL audio format value
    uint8_t channels = 0;

    // Bytes of one sample frame (one sample of every channel).
    size_t bytesPerFrame() const { return size_t(SDL_AUDIO_BITSIZE(format) / 8) * channels; }
    size_t bytesPerSecond() const { return bytesPerFrame() * size_t(frequency > 0 ? frequency : 0); }
};

// Called by the sound system once its device is open, with the format SDL obtained.
void offerSoundOutputFormat(const SDL_AudioSpec& obtained);
// Fills the record from the offered format unless it is filled already;
// false when no device has offered one yet. Safe from any thread.
bool makeSoundOutputFormatReady();
bool isSoundOutputFormatReady();
// The record; all zero while it is not ready.
SoundOutputFormat soundOutputFormat();

}  // namespace engine
