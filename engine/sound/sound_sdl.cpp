#include "engine/sound/sound_sdl.h"

#include "engine/sound/sound_log.h"
#include "engine/sound/sound_system_sdl.h"

namespace engine {

SoundSDL::SoundSDL() : SoundSDL(false) {}

SoundSDL::SoundSDL(bool isStream) : _isStream(isStream) {}

SoundSDL::~SoundSDL() { SoundSystemSDL::forgetSoundEverywhere(this); }

void SoundSDL::initFromBytes(const std::vector<uint8_t>& encoded) {
    if (!makeSoundOutputFormatReady()) {
        sound::logFormattedError("Warning: failed audio build convert: %s\n", "no audio device format");
        return;
    }
    initFromBytes(encoded.data(), encoded.size(), soundOutputFormat());
}

void SoundSDL::initFromBytes(const uint8_t* data, size_t size, const SoundOutputFormat& target,
                             const DecodeLimits& limits) {
    DecodedAudio decoded = decodeVorbis(data, size, target, limits);
    if (decoded.status != DecodeStatus::Decoded) {
        _data.clear();
        _duration = 0;
        sound::logFormattedError(decoded.messageFormat, decoded.detail.c_str());
        return;
    }
    _data = std::move(decoded.data);
    _duration = decoded.durationMs;
}

}  // namespace engine
