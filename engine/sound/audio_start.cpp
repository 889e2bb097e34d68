#include "engine/sound/audio_start.h"

#include <SDL2/SDL.h>

#include <cstring>

#include "engine/core/format_text.h"
#include "engine/core/log.h"
#include "engine/sound/audio_device_close.h"
#include "engine/sound/sound_system_sdl.h"

namespace engine {
namespace {

// Whether the default output of the current back end opens; tried only
// when the back end lists no output device at all.
bool defaultOutputOpens(std::string& reason) {
    if (SDL_GetNumAudioDevices(0) > 0)
        return true;
    SDL_AudioSpec wanted = wantedAudioFormat(0);
    SDL_AudioSpec obtained;
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device == 0) {
        reason = SDL_GetError();
        return false;
    }
    SDL_CloseAudioDevice(device);
    return true;
}

// Empty when the subsystem runs; else why it could not be started on the
// chosen back end (`failedBackEnd` true) or on the silent output.
std::string startSubsystem(bool& failedBackEnd) {
    failedBackEnd = false;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        failedBackEnd = true;
        SDL_Log("Unable to initialize audio: %s", SDL_GetError());
        return SDL_GetError();
    }
    std::string reason;
    if (!defaultOutputOpens(reason) && !switchToSilentAudioOutput(reason))
        return "Unable to start the silent audio output";
    return {};
}

void warnOfSilentOutput(const std::string& reason) {
    // A warning: the terminal goes on, every sound as long as it would be.
    log::warning("no audio device could be opened (%s); sounds play on a silent output", reason.c_str());
}

// The subsystem did not start at all (an unknown back end, a sound server
// that is not there): it is started again on the silent output, through
// SDL's own start, so that SDL counts it as started (the sound system asks
// SDL_WasInit) and SDL_Quit ends it. The driver is chosen by a hint that
// outranks SDL_AUDIODRIVER for this one start. Hints are not guarded
// against other threads, so this runs on the main thread.
bool startSilentAudioSubsystem(const std::string& reason) {
    warnOfSilentOutput(reason);
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    const bool started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    return started;
}

}  // namespace

SDL_AudioSpec wantedAudioFormat(int bufferSamples) {
    SDL_AudioSpec wanted;
    std::memset(&wanted, 0, sizeof(wanted));
    wanted.freq = 44100;
    wanted.format = AUDIO_S16LSB;
    wanted.channels = 2;
    const int samples = bufferSamples & 0xFFFF;
    wanted.samples = Uint16(samples != 0 ? samples : SoundSystemSDL::kDefaultBufferSamples);
    return wanted;
}

// Without an audio device (a cabinet whose sound card failed, a machine
// without one) the sounds go to SDL's dummy driver at the format asked for.
// It takes each buffer in real time, so decoding goes on and every end and
// fade arrives when it would with a device. Said once, with the reason.
bool switchToSilentAudioOutput(const std::string& reason) {
    warnOfSilentOutput(reason);
    const char* driver = SDL_GetCurrentAudioDriver();
    if (driver && std::strcmp(driver, "dummy") == 0)
        return true;
    SDL_AudioQuit();
    if (SDL_AudioInit("dummy") != 0) {
        log::errorFormatted("failed to start the silent audio output: %s", SDL_GetError());
        return false;
    }
    return true;
}

AudioStart::~AudioStart() { abandon(); }

void AudioStart::abandon() {
    if (_thread.joinable())
        _thread.join();
    _failedBackEnd = false;
}

void AudioStart::begin() {
    abandon();
    finishAudioDeviceClose();
    _error.clear();
    _failedBackEnd = false;
    _thread = std::thread([this] {
        _error = startSubsystem(_failedBackEnd);
        // SDL keeps per-thread data (its error text) for a thread it did not
        // make until told to let it go.
        SDL_TLSCleanup();
    });
}

std::string AudioStart::finish() {
    if (_thread.joinable())
        _thread.join();
    if (_failedBackEnd) {
        _failedBackEnd = false;
        if (startSilentAudioSubsystem(_error))
            _error.clear();
        else
            _error = formatText("Unable to initialize audio: %s", SDL_GetError());
    }
    return _error;
}

}  // namespace engine
