#include "engine/sound/stream_sound_sdl.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/sound/sound_log.h"
#include "engine/sound/sound_system_sdl.h"

namespace engine {
namespace {

// Converts samples between formats and channel layouts at one rate into
// out; false (with the line) when SDL cannot.
bool convertLayout(const uint8_t* bytes, size_t size, uint16_t from, int fromChannels, uint16_t to, int toChannels,
                   int rate, std::vector<uint8_t>& out) {
    SDL_AudioCVT converter;
    const int built = SDL_BuildAudioCVT(&converter, from, Uint8(fromChannels), rate, to, Uint8(toChannels), rate);
    if (built < 0) {
        sound::logFormattedError("Warning: failed audio build convert: %s\n", SDL_GetError());
        return false;
    }
    out.assign(bytes, bytes + size);
    if (built == 0)
        return true;
    const size_t multiplier = size_t(std::max(converter.len_mult, 1));
    if (size > size_t(INT_MAX) / multiplier) {
        sound::logFormattedError("Warning: failed audio convert: %s\n", "block too large");
        return false;
    }
    out.resize(size * multiplier);
    converter.buf = out.data();
    converter.len = int(size);
    if (SDL_ConvertAudio(&converter) < 0) {
        sound::logFormattedError("Warning: failed audio convert: %s\n", SDL_GetError());
        return false;
    }
    out.resize(std::min(size_t(std::max(converter.len_cvt, 0)), out.size()));
    return true;
}

}  // namespace

double streamDriftSpeed(uint64_t queuedMs) {
    if (queuedMs <= 2999)
        return StreamResampler::kSlowest;
    if (queuedMs > 6000)
        return StreamResampler::kFastest;
    return 1.0;
}

StreamSoundSDL::StreamSoundSDL() : SoundSDL(true) {}

StreamSoundSDL::~StreamSoundSDL() {
    // The queue goes away below; no channel may be pulling from it then.
    SoundSystemSDL::forgetSoundEverywhere(this);
}

double StreamSoundSDL::speed() const {
    std::lock_guard<std::mutex> lock(_convertMutex);
    return _resampler ? _resampler->speed() : 1.0;
}

void StreamSoundSDL::pushData(std::vector<uint8_t>& bytes, uint16_t format, int channels, int rate) {
    if (bytes.empty())
        return;
    const size_t sampleBytes = size_t(SDL_AUDIO_BITSIZE(format) / 8);
    const size_t channelCount = size_t(channels & 0xFF);
    const size_t frameBytes = sampleBytes * channelCount;
    const uint64_t sourceRate = rate > 0 ? uint64_t(frameBytes) * uint64_t(rate) : 0;
    if (sourceRate == 0)
        return;
    if (!makeSoundOutputFormatReady())
        return;
    const SoundOutputFormat output = soundOutputFormat();
    bytes.resize(bytes.size() - bytes.size() % frameBytes);
    if (bytes.empty())
        return;
    // One frame of a rate far below any stream's would make seconds of output.
    if (rate < StreamResampler::kLowestRate || rate > StreamResampler::kHighestRate) {
        const std::string why = "a rate of " + std::to_string(rate) + " Hz is outside " +
                                std::to_string(StreamResampler::kLowestRate) + " to " +
                                std::to_string(StreamResampler::kHighestRate) + " Hz";
        sound::logFormattedError("Warning: failed audio build convert: %s\n", why.c_str());
        return;
    }

    std::lock_guard<std::mutex> lock(_convertMutex);
    if (!_resampler) {
        _resampler = std::make_unique<StreamResampler>(output.frequency, output.channels);
        _queue.setBytesPerSecond(output.bytesPerSecond());
    }
    // The queue as it will be with this block in it.
    const uint64_t queuedMs = _queue.bufferedMs() + uint64_t(bytes.size()) * 1000 / sourceRate;

    // Floats in the output's channels at the stream's own rate, then the
    // output's rate, then the output's format.
    if (!convertLayout(bytes.data(), bytes.size(), format, int(channelCount), AUDIO_F32SYS, output.channels, rate,
                       _bytes))
        return;
    _floats.resize(_bytes.size() / sizeof(float));
    std::memcpy(_floats.data(), _bytes.data(), _floats.size() * sizeof(float));
    // A sample that is no number would spread over the frames around it,
    // and no integer format has a value for it.
    for (float& sample : _floats)
        if (!std::isfinite(sample))
            sample = 0;
    _resampled.clear();
    _resampler->convert(_floats.data(), _floats.size() / output.channels, rate, streamDriftSpeed(queuedMs),
                        _resampled);
    if (_resampled.empty())
        return;
    if (!convertLayout(reinterpret_cast<const uint8_t*>(_resampled.data()), _resampled.size() * sizeof(float),
                       AUDIO_F32SYS, output.channels, output.format, output.channels, output.frequency, _bytes))
        return;
    _queue.append(_bytes.data(), _bytes.size());
}

}  // namespace engine
