#pragma once
// SDL's audio subsystem, started on a thread of its own while the main
// thread creates the window and GL context, so that the audio back end's
// start never holds up the first frame. On a cabinet that start is a few
// milliseconds (the sound server's connection, the back end's library); on
// a machine without a sound device it is longer: the back end opens no
// device, and moving to SDL's silent output stops the back end, whose
// hot-plug thread ends only at its next tick, up to 100 ms later. The
// thread finds that case before the sound system opens its device (a back
// end that lists no output device is tried with one opening) and moves to
// the silent output itself. A back end that does not start at all (an
// unknown name, a sound server that is not there) leaves the subsystem
// unstarted; finish() then starts it on the silent output.
//
// Nothing else may call SDL's audio functions between begin() and finish(),
// and both are called on the main thread.
#include <string>
#include <thread>

#include <SDL2/SDL_audio.h>

namespace engine {

// The format the sound system asks SDL for.
SDL_AudioSpec wantedAudioFormat(int bufferSamples);

// Logs why no device could be opened and moves SDL to its silent output;
// false (with the reason logged) when even that fails.
bool switchToSilentAudioOutput(const std::string& reason);

class AudioStart {
public:
    AudioStart() = default;
    ~AudioStart();
    AudioStart(const AudioStart&) = delete;
    AudioStart& operator=(const AudioStart&) = delete;

    // Starts the subsystem on the thread; a start under way is waited for first.
    void begin();
    // Waits for the thread. Empty when the subsystem runs; else why it
    // could not be started at all (not even the silent output).
    std::string finish();
    // Waits for the thread only: for an ending whose sound system never
    // started, which needs no silent output.
    void abandon();

private:
    std::thread _thread;
    // Written by the thread, read after the join.
    std::string _error;
    bool _failedBackEnd = false;
};

}  // namespace engine
