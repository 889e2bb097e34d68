#include "engine/sound/sound_system_sdl.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "engine/core/format_text.h"
#include "engine/core/log.h"
#include "engine/sound/audio_device_close.h"
#include "engine/sound/audio_start.h"
#include "engine/sound/master_limiter.h"
#include "engine/sound/sound_output_format.h"
#include "engine/sound/sound_sdl.h"
#include "engine/sound/sound_log.h"
#include "engine/sound/stream_sound_sdl.h"
#include "engine/sound/streamed_file_sound_sdl.h"

namespace engine {
namespace {

std::atomic<SoundSystemSDL::TraceSink> traceSink{nullptr};

// Every live system, so that a sound being destroyed can leave all of them.
// Both are never destroyed: a sound may be freed by a static destructor at
// exit, after these would have gone, and must then find an empty list.
std::mutex& systemsMutex() {
    static std::mutex* const mutex = new std::mutex();
    return *mutex;
}
std::vector<SoundSystemSDL*>& liveSystems() {
    static std::vector<SoundSystemSDL*>* const systems = new std::vector<SoundSystemSDL*>();
    return *systems;
}

// The device is opened as the default output, without a name; SDL tells the
// default's name where the back end knows it, else the first output's.
std::string outputDeviceName() {
    char* name = nullptr;
    SDL_AudioSpec ignored;
    if (SDL_GetDefaultAudioInfo(&name, &ignored, 0) == 0 && name) {
        std::string text = name;
        SDL_free(name);
        return text;
    }
    if (SDL_GetNumAudioDevices(0) > 0)
        if (const char* first = SDL_GetAudioDeviceName(0, 0))
            return first;
    return "default";
}

// A device that did not open after all (the start's check passed): the
// sounds go to the silent output from here.
SDL_AudioDeviceID openSilentOutput(const SDL_AudioSpec& wanted, SDL_AudioSpec& obtained) {
    if (!switchToSilentAudioOutput(SDL_GetError()))
        return 0;
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device == 0)
        log::errorFormatted("failed to open the silent audio output: %s", SDL_GetError());
    return device;
}

}  // namespace

void SoundSystemSDL::setTraceSink(TraceSink sink) { traceSink.store(sink); }

void SoundSystemSDL::forgetSoundEverywhere(const Sound* sound) {
    std::lock_guard<std::mutex> lock(systemsMutex());
    for (SoundSystemSDL* system : liveSystems())
        for (const auto& channel : system->_channels)
            channel->forgetSound(sound);
}

SoundSystemSDL::SoundSystemSDL() {
    std::lock_guard<std::mutex> lock(systemsMutex());
    liveSystems().push_back(this);
}

SoundSystemSDL::~SoundSystemSDL() {
    if (_deviceId != 0)
        release();
    std::lock_guard<std::mutex> lock(systemsMutex());
    auto& systems = liveSystems();
    systems.erase(std::remove(systems.begin(), systems.end(), this), systems.end());
}

void SoundSystemSDL::init(int channels, int bufferSamples) {
    if (_deviceId != 0)
        release();  // a second init replaces the device instead of leaking it
    // The last system's device may still be closing on its own thread.
    finishAudioDeviceClose();
    if ((SDL_WasInit(SDL_INIT_AUDIO) & SDL_INIT_AUDIO) == 0) {
        log::error("Error: SDL_INIT_AUDIO not initialized");
        return;
    }

    SDL_AudioSpec wanted = wantedAudioFormat(bufferSamples);
    wanted.callback = &SoundSystemSDL::audioCallback;
    wanted.userdata = this;

    SDL_AudioSpec obtained;
    std::memset(&obtained, 0, sizeof(obtained));
    _deviceId = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_ANY_CHANGE);
    if (_deviceId == 0)
        _deviceId = openSilentOutput(wanted, obtained);
    _available = _deviceId != 0;

    logDeviceLine(obtained);
    _obtained = obtained;

    int count = channels;
    if (count < 0 || count > kMaxChannels) {
        log::warning("sound init: channel count %d out of range, using %d", count,
                     std::clamp(count, 0, kMaxChannels));
        count = std::clamp(count, 0, kMaxChannels);
    }
    // The device is still paused: the callback does not walk the pool yet.
    {
        std::lock_guard<std::mutex> lock(systemsMutex());
        _channels.resize(size_t(count));
        for (int i = 0; i < count; ++i)
            _channels[size_t(i)] = std::make_shared<ChannelSDL>(this, i, _deviceId);
    }
    _scratch.reserve(_obtained.size);
    // One sum per sample of the device's buffer (the smallest sample size,
    // so that any format's buffer fits).
    _sum.assign(_obtained.size, 0.0f);

    if (_available) {
        offerSoundOutputFormat(_obtained);
        _decodeWorker.start();
        SDL_PauseAudioDevice(_deviceId, 0);
    }
}

void SoundSystemSDL::logDeviceLine(const SDL_AudioSpec& obtained) const {
    const char* driver = SDL_GetCurrentAudioDriver();
    log::messageLine(formatText("Sound device: '%s'  Driver: '%s' %d Hz format=0x%x buf=%d", outputDeviceName().c_str(),
                                driver ? driver : "", obtained.freq, unsigned(obtained.format),
                                int(obtained.samples)));
}

void SoundSystemSDL::release() {
    stop();
    _decodeWorker.stop();
    _decodeWorker.join();
    if (_deviceId != 0)
        SDL_CloseAudioDevice(_deviceId);  // the callback no longer runs after this
    {
        std::lock_guard<std::mutex> lock(systemsMutex());
        _channels.clear();
    }
    _deviceId = 0;
    _available = false;
}

void SoundSystemSDL::beginClose() {
    stop();
    // Ends after its step; release() finds it ended.
    _decodeWorker.stop();
    if (_deviceId == 0)
        return;
    // Paused under the device's lock: once this returns the callback is not
    // running and is not called again, so the channels may go while SDL's
    // thread sleeps out its last buffers.
    SDL_PauseAudioDevice(_deviceId, 1);
    closeAudioDeviceAside(_deviceId);
    _deviceId = 0;
}

void SoundSystemSDL::pause() {
    log::messageLine("SoundSystemSDL::pause 1");
    if (_deviceId != 0)
        SDL_PauseAudioDevice(_deviceId, 1);
}

void SoundSystemSDL::resume() {
    log::messageLine("SoundSystemSDL::resume 1");
    if (_deviceId != 0)
        SDL_PauseAudioDevice(_deviceId, 0);
}

void SoundSystemSDL::stop() {
    for (const auto& channel : _channels)
        channel->stop();
}

std::unique_ptr<Sound> SoundSystemSDL::createSound(std::shared_ptr<const std::vector<uint8_t>> encoded, bool flag) {
    if (!_available)
        return nullptr;
    auto sound = std::make_unique<SoundSDL>();
    if (!encoded)
        encoded = std::make_shared<const std::vector<uint8_t>>();
    if (!makeSoundOutputFormatReady())
        sound->initFromBytes(*encoded);  // says why it stays empty
    else
        sound->decodeOn(_decodeWorker, std::move(encoded), soundOutputFormat());
    return sound;
}

std::unique_ptr<Sound> SoundSystemSDL::createStreamedSound(std::shared_ptr<const std::vector<uint8_t>> encoded) {
    if (!_available)
        return nullptr;
    if (!makeSoundOutputFormatReady()) {
        sound::logFormattedError("Warning: failed audio build convert: %s\n", "no audio device format");
        return nullptr;
    }
    return std::make_unique<StreamedFileSoundSDL>(std::move(encoded), soundOutputFormat(), _decodeWorker);
}

std::unique_ptr<Sound> SoundSystemSDL::createStreamSound(const std::string& name, SoundInstance* instance) {
    if (!_available)
        return nullptr;
    return std::make_unique<StreamSoundSDL>();
}

std::shared_ptr<Channel> SoundSystemSDL::getFreeChannel() {
    for (const auto& channel : _channels)
        if (channel->isFree())
            return channel;
    return nullptr;
}

std::shared_ptr<ChannelSDL> SoundSystemSDL::getChannel(int index) const {
    if (index < 0 || size_t(index) >= _channels.size())
        return nullptr;
    return _channels[size_t(index)];
}

int SoundSystemSDL::countBusyChannels() const {
    int busy = 0;
    for (const auto& channel : _channels)
        if (!channel->isFree())
            ++busy;
    return busy;
}

void SoundSystemSDL::update() {
    if (_deviceId == 0)
        return;
    for (const auto& channel : _channels) {
        std::shared_ptr<ChannelSDL> held = channel;
        held->pumpCallbacks();
    }
    if (TraceSink sink = traceSink.load())
        sink(formatText("channels: %d", countBusyChannels()));
}

void SDLCALL SoundSystemSDL::audioCallback(void* userData, Uint8* buffer, int length) {
    static_cast<SoundSystemSDL*>(userData)->mixInto(buffer, length);
}

void SoundSystemSDL::mixInto(uint8_t* buffer, int length) {
    if (!buffer || length <= 0)
        return;
    // The device's silence value: zero for signed and float formats.
    std::memset(buffer, _obtained.silence, size_t(length));
    if (!isSoundOutputFormatReady())
        return;
    ChannelMixContext context;
    context.format = soundOutputFormat().format;
    context.commonVolume = getVolume();
    context.muted = isMuted();
    context.scratch = &_scratch;
    // The sums were sized for the device's buffer at its opening.
    const size_t sampleBytes = size_t(SDL_AUDIO_BITSIZE(context.format) / 8);
    const bool master = masterMixes(context.format) && sampleBytes != 0 && size_t(length) % sampleBytes == 0 &&
                        size_t(length) / sampleBytes <= _sum.size();
    const size_t samples = master ? size_t(length) / sampleBytes : 0;
    if (master) {
        std::fill(_sum.begin(), _sum.begin() + std::ptrdiff_t(samples), 0.0f);
        context.sum = _sum.data();
        context.buffer = buffer;
        context.sampleBytes = sampleBytes;
    }
    // The pool changes only while the device is closed or paused before its
    // first callback, so it is walked without a lock.
    for (const auto& channel : _channels)
        channel->mix(buffer, size_t(length), context);
    if (master) {
        const int channels = std::max<int>(_obtained.channels, 1);
        _limiter.apply(_sum.data(), samples / size_t(channels), channels, _obtained.freq);
        masterWrite(buffer, _sum.data(), samples, context.format);
    }
}

}  // namespace engine
