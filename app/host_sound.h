#pragma once
// The sound system's front door in the host's service list, made for each
// main world and released once the world has gone (its sounds hold the
// system's channels). SDL's audio subsystem is started by appRun on a thread
// of its own (HostState::audioStart); the start waits for it, makes the
// system with its 16 channels and the buffer of `sound_buffer` (samples;
// 0: the system's default) and registers the sound resources. Its
// per-frame step, which hands the ends of sounds to their players, runs at
// the start of the host's update, before the worlds' (host_frame.cpp).
#include <cstdint>

namespace base {
class VekParams;
}

namespace host {

struct SoundService {
    struct Setup {
        uint16_t bufferSamples = 0;

        static Setup fromParams(base::VekParams& params);
    };

    // Throws std::runtime_error when SDL's audio could not be started at
    // all, not even its silent output.
    static void start(const Setup& setup);
    static void frameUpdate() {}
    // The stop step: the channels stop and the device's close begins on a
    // thread of its own (engine/sound/audio_device_close.h), since SDL's
    // close sleeps out the device's last buffers and cannot be woken.
    static void stop();
    static void release();
};

}  // namespace host
