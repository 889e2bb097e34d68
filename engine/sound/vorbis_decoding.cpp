#include "engine/sound/vorbis_decoding.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/sound/ogg_stream.h"

namespace engine {
namespace {

constexpr const char* kOpenFailed = "Warning: failed to open ogg vorbis data: %s\n";
constexpr const char* kBadStream = "Warning: bad ogg vorbis stream: %s\n";
constexpr const char* kBuildConvertFailed = "Warning: failed audio build convert: %s\n";
constexpr const char* kTooLong = "Warning: sound too long to decode: %s\n";
constexpr const char* kConvertFailed = "Warning: failed audio convert: %s\n";

DecodedAudio refuse(DecodeStatus status, const char* format, std::string detail) {
    DecodedAudio result;
    result.status = status;
    result.messageFormat = format;
    result.detail = std::move(detail);
    return result;
}

}  // namespace

DecodedAudio decodeVorbis(const uint8_t* bytes, size_t size, const SoundOutputFormat& target,
                          const DecodeLimits& limits) {
    OggStream stream;
    if (!stream.openMemory(bytes, size))
        return refuse(DecodeStatus::NotVorbis, kOpenFailed, vorbisErrorName(stream.lastError()));

    const OggStream::Info info = stream.getInfo();
    if (info.sampleFrames < 0)
        return refuse(DecodeStatus::BadStream, kBadStream, "no length");
    if (info.channels <= 0 || info.channels > 255 || info.rate <= 0)
        return refuse(DecodeStatus::BadStream, kBadStream, "no channel layout");

    SDL_AudioCVT converter;
    if (SDL_BuildAudioCVT(&converter, AUDIO_S16LSB, Uint8(info.channels), info.rate, target.format,
                          target.channels, target.frequency) < 0)
        return refuse(DecodeStatus::Unconvertible, kBuildConvertFailed, SDL_GetError());

    // The decoded bytes must fit SDL's int length, and the conversion buffer
    // (the multiplier times as large) must fit the limit.
    const size_t frameBytes = size_t(2) * size_t(info.channels);
    const size_t multiplier = size_t(std::max(converter.len_mult, 1));
    const size_t maxDecoded = std::min<size_t>(size_t(INT_MAX), limits.maxOutputBytes / multiplier);
    if (uint64_t(info.sampleFrames) > maxDecoded / frameBytes)
        return refuse(DecodeStatus::TooLong, kTooLong, std::to_string(info.sampleFrames) + " sample frames");
    const size_t byteCount = size_t(info.sampleFrames) * frameBytes;

    // Zero-filled: what the file does not deliver up to its announced
    // length plays as silence.
    std::vector<uint8_t> buffer(byteCount * multiplier, 0);
    const OggStream::DecodeOutcome outcome = stream.decodeAll(buffer.data(), byteCount);
    stream.close();

    converter.buf = buffer.data();
    converter.len = int(byteCount);
    if (byteCount != 0 && SDL_ConvertAudio(&converter) < 0)
        return refuse(DecodeStatus::ConvertFailed, kConvertFailed, SDL_GetError());
    const size_t converted = byteCount != 0 ? size_t(std::max(converter.len_cvt, 0)) : 0;
    buffer.resize(std::min(converted, buffer.size()));
    buffer.shrink_to_fit();

    DecodedAudio result;
    result.status = DecodeStatus::Decoded;
    result.data = std::move(buffer);
    result.durationMs = int32_t(std::clamp<int64_t>(info.durationMs, 0, INT32_MAX));
    result.damaged = outcome.damaged || outcome.layoutChanged;
    return result;
}

}  // namespace engine
