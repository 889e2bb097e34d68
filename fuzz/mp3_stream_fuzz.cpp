// Decodes arbitrary bytes as a web stream's transfer, handed over in pieces
// whose size the first input byte sets, as a server's bytes arrive. Whatever
// comes out is whole frames of samples in a format the sound system takes,
// at a sample rate an MP3 has, mono or stereo; the decoder may stop the
// stream but never reads outside what it was given.
#include <SDL2/SDL_audio.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/stream/stream_decoder.h"

namespace {

bool isMp3Rate(int rate) {
    for (const int known : {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000})
        if (rate == known)
            return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const size_t piece = size_t(data[0]) * 7 + 1;
    engine::StreamDecoder decoder;
    if (!decoder.ready())
        abort();
    const engine::StreamDecoder::Output check = [](std::vector<uint8_t>& pcm, uint16_t format, int channels,
                                                   int rate) {
        if (pcm.empty())
            return;
        const size_t frameBytes = size_t(SDL_AUDIO_BITSIZE(format) / 8) * size_t(channels);
        if ((channels != 1 && channels != 2) || !isMp3Rate(rate) || frameBytes == 0 || pcm.size() % frameBytes != 0)
            abort();
    };
    for (size_t at = 1; at < size;) {
        const size_t length = size - at < piece ? size - at : piece;
        // A copy of its own, so that a read past the piece is seen.
        const std::vector<uint8_t> bytes(data + at, data + at + length);
        if (!decoder.feed(bytes.data(), bytes.size(), check))
            return 0;
        at += length;
    }
    decoder.finish(check);
    return 0;
}
