#pragma once
// A whole sound file decoded at once into the process's output format, so
// that the audio callback only copies and mixes it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/sound/sound.h"
#include "engine/sound/sound_output_format.h"
#include "engine/sound/vorbis_decoding.h"

namespace engine {

class ResSound;

class SoundSDL : public Sound {
public:
    SoundSDL();
    // Stops every channel that still plays this sound first, so that the
    // audio callback never reads freed samples.
    ~SoundSDL() override;

    // Decodes Ogg Vorbis bytes into the output format of the opened device.
    // A file that does not decode, or no device format yet, leaves the
    // sound empty (no data, duration 0); refusals are logged.
    void initFromBytes(const std::vector<uint8_t>& encoded);
    // The same into a given format and within given limits.
    void initFromBytes(const uint8_t* data, size_t size, const SoundOutputFormat& target,
                       const DecodeLimits& limits = {});

    int getDuration() const override { return _duration; }
    void pushData(std::vector<uint8_t>& bytes, uint16_t format, int channels, int rate) override {}

    // The samples in the output format; never changes after initFromBytes.
    const std::vector<uint8_t>& getData() const { return _data; }
    bool isStream() const { return _isStream; }

    ResSound* getOwner() const { return _owner; }
    void setOwner(ResSound* owner) { _owner = owner; }

protected:
    explicit SoundSDL(bool isStream);

private:
    ResSound* _owner = nullptr;
    std::vector<uint8_t> _data;
    bool _isStream = false;
    int32_t _duration = 0;
};

}  // namespace engine
