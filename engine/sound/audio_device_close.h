#pragma once
// The close of an audio device, run beside the rest of an ending. SDL's
// close waits for the device's thread, which first sleeps out the buffer it
// is playing and then two more buffers' time for the output to drain (at
// the default 1024 frames and 44.1 kHz up to 69 ms), and nothing wakes it.
// So the sound system's stop step hands the device here and returns, and
// the close runs on a thread of its own while every other service winds
// down. Whatever calls SDL's audio next (the next device's opening, the
// start or end of the audio subsystem) first waits for it. Main thread.
#include <SDL2/SDL_audio.h>

namespace engine {

// Closes the device on the close thread; a close under way is waited for
// first. The device's callback must no longer run (it is paused).
void closeAudioDeviceAside(SDL_AudioDeviceID device);
// Waits until a close handed over has ended; at once when there is none.
void finishAudioDeviceClose();

}  // namespace engine
