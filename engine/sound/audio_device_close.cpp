#include "engine/sound/audio_device_close.h"

#include <SDL2/SDL.h>

#include <thread>

namespace engine {
namespace {

// Joined at the latest when the process's static objects go.
struct CloseThread {
    std::thread thread;
    ~CloseThread() { finish(); }
    void finish() {
        if (thread.joinable())
            thread.join();
    }
};

CloseThread& closeThread() {
    static CloseThread close;
    return close;
}

}  // namespace

void closeAudioDeviceAside(SDL_AudioDeviceID device) {
    CloseThread& close = closeThread();
    close.finish();
    close.thread = std::thread([device] {
        SDL_CloseAudioDevice(device);
        // SDL keeps per-thread data (its error text) for a thread it did not
        // make until told to let it go.
        SDL_TLSCleanup();
    });
}

void finishAudioDeviceClose() { closeThread().finish(); }

}  // namespace engine
