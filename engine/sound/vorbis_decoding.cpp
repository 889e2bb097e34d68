#include "engine/sound/vorbis_decoding.h"

#include "engine/sound/vorbis_decoder.h"

namespace engine {

DecodedAudio decodeVorbis(const uint8_t* bytes, size_t size, const SoundOutputFormat& target,
                          const DecodeLimits& limits) {
    VorbisDecoder decoder;
    DecodedAudio result;
    if (!decoder.open(bytes, size, target, limits, result))
        return result;
    result.data.resize(decoder.outputBytes());
    size_t at = 0;
    while (!decoder.done())
        at += decoder.decodeStep(result.data.data() + at);
    result.status = DecodeStatus::Decoded;
    result.durationMs = decoder.durationMs();
    result.damaged = decoder.damaged();
    return result;
}

}  // namespace engine
