#include "engine/sound/stream_sound_sdl.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/sound/sound_log.h"
#include "engine/sound/sound_system_sdl.h"

namespace engine {

int streamTargetRate(int outputFrequency, uint64_t queuedMs) {
    const int64_t frequency = outputFrequency;
    if (queuedMs <= 2999)
        return int(frequency * 1000 / 990);
    if (queuedMs > 6000)
        return int(frequency * 1000 / 1010);
    return outputFrequency;
}

StreamSoundSDL::StreamSoundSDL() : SoundSDL(true) {}

StreamSoundSDL::~StreamSoundSDL() {
    // The queue goes away below; no channel may be pulling from it then.
    SoundSystemSDL::forgetSoundEverywhere(this);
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

    uint64_t bufferedMs = 0;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_bytesPerSecond == 0)
            _bytesPerSecond = output.bytesPerSecond();
        if (_bytesPerSecond != 0)
            bufferedMs = uint64_t(_buffered) * 1000 / _bytesPerSecond;
    }
    const uint64_t ms = bufferedMs + uint64_t(bytes.size()) * 1000 / sourceRate;
    const int targetRate = streamTargetRate(output.frequency, ms);

    bytes.resize(bytes.size() - bytes.size() % frameBytes);
    if (bytes.empty())
        return;

    SDL_AudioCVT converter;
    const int built = SDL_BuildAudioCVT(&converter, format, Uint8(channelCount), rate, output.format,
                                        output.channels, targetRate);
    if (built < 0) {
        sound::logFormattedError("Warning: failed audio build convert: %s\n", SDL_GetError());
        return;
    }
    if (built == 1) {
        const size_t length = bytes.size();
        const size_t multiplier = size_t(std::max(converter.len_mult, 1));
        if (length > size_t(INT_MAX) / multiplier) {
            sound::logFormattedError("Warning: failed audio convert: %s\n", "block too large");
            return;
        }
        bytes.resize(length * multiplier);
        converter.buf = bytes.data();
        converter.len = int(length);
        if (SDL_ConvertAudio(&converter) < 0) {
            sound::logFormattedError("Warning: failed audio convert: %s\n", SDL_GetError());
            return;
        }
        bytes.resize(std::min(size_t(std::max(converter.len_cvt, 0)), bytes.size()));
    }
    if (!bytes.empty())
        append(bytes);
}

void StreamSoundSDL::append(const std::vector<uint8_t>& bytes) {
    const size_t n = bytes.size();
    std::lock_guard<std::mutex> lock(_mutex);
    // Small pushes are gathered into blocks of kBlockSize capacity, to keep
    // the number of queued blocks and allocations low; a large block into an
    // empty queue is queued whole.
    if (_blocks.empty()) {
        if (n >= kBlockSize) {
            _blocks.push_back(bytes);
            _buffered += n;
            return;
        }
        _blocks.emplace_back().reserve(kBlockSize);
    }
    if (_blocks.back().size() + n > kBlockSize)
        _blocks.emplace_back().reserve(kBlockSize);
    std::vector<uint8_t>& last = _blocks.back();
    last.insert(last.end(), bytes.begin(), bytes.end());
    _buffered += n;
}

void StreamSoundSDL::pull(size_t need, std::vector<uint8_t>& out) {
    out.clear();
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_playing) {
        if (_bytesPerSecond == 0 || uint64_t(_buffered) * 1000 / _bytesPerSecond < kStartMs)
            return;
    }
    const size_t take = std::min(need, _buffered);
    _buffered -= take;
    size_t left = take;
    while (left > 0 && !_blocks.empty()) {
        std::vector<uint8_t>& front = _blocks.front();
        const size_t available = front.size() - _readOffset;
        const size_t n = std::min(left, available);
        out.insert(out.end(), front.begin() + std::ptrdiff_t(_readOffset),
                   front.begin() + std::ptrdiff_t(_readOffset + n));
        _readOffset += n;
        left -= n;
        if (_readOffset == front.size()) {
            _blocks.pop_front();
            _readOffset = 0;
        }
    }
    _playing = take == need;
}

size_t StreamSoundSDL::bufferedBytes() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _buffered;
}

bool StreamSoundSDL::isPlaying() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _playing;
}

std::vector<size_t> StreamSoundSDL::blockSizes() const {
    std::lock_guard<std::mutex> lock(_mutex);
    std::vector<size_t> sizes;
    for (const auto& block : _blocks)
        sizes.push_back(block.size());
    return sizes;
}

}  // namespace engine
