// Decodes arbitrary bytes as an Ogg Vorbis file from memory into the device
// format. Whatever the bytes claim, the decode must stay within its buffer,
// refuse what it cannot convert, and hand back whole sample frames.
#include <cstddef>
#include <cstdint>

#include <SDL2/SDL_audio.h>

#include "engine/sound/vorbis_decoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::SoundOutputFormat target;
    target.frequency = 44100;
    target.format = AUDIO_S16LSB;
    target.channels = 2;
    // Small enough that a file announcing hours of audio is refused quickly.
    engine::DecodeLimits limits;
    limits.maxOutputBytes = size_t(8) << 20;

    const engine::DecodedAudio decoded = engine::decodeVorbis(data, size, target, limits);
    if (decoded.status != engine::DecodeStatus::Decoded && !decoded.data.empty())
        __builtin_trap();
    if (decoded.data.size() % target.bytesPerFrame() != 0 || decoded.data.size() > limits.maxOutputBytes)
        __builtin_trap();
    if (decoded.status != engine::DecodeStatus::Decoded && decoded.messageFormat == nullptr)
        __builtin_trap();
    return 0;
}
