/*
 * Hands encoded bytes to a SoundDecode that fills the sample store this sound shares with it. The
 * decode runs to its end in the calling thread, goes to a worker, or is returned for the caller to
 * step. Because the store is held by shared pointer, a decode can outlive its sound, which cancels
 * it on destruction.
 */
#include "engine/sound/sound_sdl.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/sound/sound_decode_worker.h"
#include "engine/sound/sound_log.h"
#include "engine/sound/sound_system_sdl.h"
#include "engine/sound/ogg_stream.h"
#include "engine/sound/sound_decode.h"

namespace engine {

SoundSDL::SoundSDL() : SoundSDL(false) {}

SoundSDL::SoundSDL(bool isStream) : _samples(std::make_shared<DecodedSamples>()), _isStream(isStream) {
    // A streamed sound has no file: empty and complete from the start.
    if (isStream)
        _samples->fail();
}

SoundSDL::~SoundSDL() {
    SoundSystemSDL::forgetSoundEverywhere(this);
    _samples->cancel();
}

std::vector<uint8_t> SoundSDL::getData() const {
    // One reading of the count bounds the copy, so pieces decoded meanwhile are left out.
    const size_t ready = _samples->readyBytes();
    const uint8_t* bytes = _samples->bytes();
    if (!bytes || ready == 0)
        return {};
    return std::vector<uint8_t>(bytes, bytes + ready);
}

void SoundSDL::initFromBytes(const std::vector<uint8_t>& encoded) {
    if (!makeSoundOutputFormatReady()) {
        sound::logFormattedError("Warning: failed audio build convert: %s\n", "no audio device format");
        // Completes the samples as failed, so that isDecoded() turns true although no decode
        // starts.
        _samples->fail();
        return;
    }
    initFromBytes(encoded.data(), encoded.size(), soundOutputFormat());
}

void SoundSDL::initFromBytes(const uint8_t* data, size_t size, const SoundOutputFormat& target,
                             const DecodeLimits& limits) {
    // The decode is a temporary that ends with this statement, so the caller's bytes need to last
    // only for the call.
    SoundDecode(data, size, target, limits, _samples).runToEnd();
}

void SoundSDL::decodeOn(SoundDecodeWorker& worker, std::shared_ptr<const std::vector<uint8_t>> encoded,
                        const SoundOutputFormat& target, const DecodeLimits& limits) {
    worker.add(prepareDecode(std::move(encoded), target, limits));
}

std::unique_ptr<SoundDecode> SoundSDL::prepareDecode(std::shared_ptr<const std::vector<uint8_t>> encoded,
                                                     const SoundOutputFormat& target, const DecodeLimits& limits) {
    // Null bytes become an empty file, giving the probe and the decode a valid vector.
    if (!encoded)
        encoded = std::make_shared<const std::vector<uint8_t>>();
    // The decoder's own look at the headers finds the end of an ordinary
    // file in a few reads, whatever its length: instances that play at once
    // place their fades by it.
    OggStream probe;
    if (probe.openMemory(encoded->data(), encoded->size())) {
        const int64_t ms = probe.getInfo().durationMs;
        // A negative length is not announced; one too long for int32_t is capped, so 3000000000 ms
        // becomes 2147483647.
        if (ms >= 0)
            _samples->announce(int32_t(std::min<int64_t>(ms, INT32_MAX)));
    }
    probe.close();
    return std::make_unique<SoundDecode>(std::move(encoded), target, limits, _samples);
}

}  // namespace engine
