/*
 * Runs a VorbisDecoder over a whole file in memory: open it, step until it is done, then read the
 * duration and the damage flag. One path keeps the samples, the other overwrites them piece by
 * piece. When open refuses, the result goes back as open left it.
 */
#include "engine/sound/vorbis_decoding.h"

#include <cstdint>

#include "engine/sound/vorbis_decoder.h"

namespace engine {

DecodedAudio decodeVorbis(const uint8_t* bytes, size_t size, const SoundOutputFormat& target,
                          const DecodeLimits& limits) {
    VorbisDecoder decoder;
    DecodedAudio result;
    if (!decoder.open(bytes, size, target, limits, result))
        return result;
    // Sized once before the loop, so the write pointer stays valid while the offset grows by each
    // step's byte count.
    result.data.resize(decoder.outputBytes());
    size_t at = 0;
    while (!decoder.done())
        at += decoder.decodeStep(result.data.data() + at);
    result.status = DecodeStatus::Decoded;
    result.durationMs = decoder.durationMs();
    result.damaged = decoder.damaged();
    return result;
}

DecodeLimits streamedLimits(const SoundOutputFormat& target) {
    DecodeLimits limits;
    // At 192000 bytes per second, 86400 seconds allow 16588800000 bytes.
    limits.maxOutputBytes = size_t(kLongestStreamedSeconds) * target.bytesPerSecond();
    limits.streamed = true;
    return limits;
}

DecodedAudio checkVorbis(const uint8_t* bytes, size_t size, const SoundOutputFormat& target) {
    VorbisDecoder decoder;
    DecodedAudio result;
    // Nothing is kept: a stream's length is the bound.
    if (!decoder.open(bytes, size, target, streamedLimits(target), result))
        return result;
    std::vector<uint8_t> piece;
    while (!decoder.done()) {
        // Clearing keeps the capacity, so later pieces can reuse the memory.
        piece.clear();
        decoder.decodeStep(piece);
    }
    result.status = DecodeStatus::Decoded;
    result.durationMs = decoder.durationMs();
    result.damaged = decoder.damaged();
    return result;
}

}  // namespace engine
