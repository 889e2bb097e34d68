#pragma once
// A whole sound file decoded into the process's output format, so that the
// audio callback only copies and mixes it. The decode runs on the sound
// system's decode thread (or at once, where a caller asks for that), and the
// sound plays from its first decoded piece on: a channel that catches up
// with the decode waits there, silent, until the rest has come.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/sound/decoded_samples.h"
#include "engine/sound/sound.h"
#include "engine/sound/sound_output_format.h"
#include "engine/sound/vorbis_decoding.h"

namespace engine {

class ResSound;
class SoundDecode;
class SoundDecodeWorker;

class SoundSDL : public Sound {
public:
    SoundSDL();
    // Stops every channel that still plays this sound first, so that the
    // audio callback never reads freed samples; a decode under way ends by
    // itself.
    ~SoundSDL() override;

    // Decodes Ogg Vorbis bytes into the output format of the opened device,
    // at once. A file that does not decode, or no device format yet, leaves
    // the sound empty (no data, duration 0); refusals are logged.
    void initFromBytes(const std::vector<uint8_t>& encoded);
    // The same into a given format and within given limits.
    void initFromBytes(const uint8_t* data, size_t size, const SoundOutputFormat& target,
                       const DecodeLimits& limits = {});
    // The same on the decode thread, which shares the bytes.
    void decodeOn(SoundDecodeWorker& worker, std::shared_ptr<const std::vector<uint8_t>> encoded,
                  const SoundOutputFormat& target, const DecodeLimits& limits = {});
    // The decode that decodeOn hands to the thread, for a caller that runs
    // its steps itself. The length is known from here on where the file's
    // headers tell it at a glance.
    std::unique_ptr<SoundDecode> prepareDecode(std::shared_ptr<const std::vector<uint8_t>> encoded,
                                               const SoundOutputFormat& target, const DecodeLimits& limits = {});

    // The length that the file's headers announce; 0 until they have been
    // read, and for a file that does not decode.
    int getDuration() const override { return _samples->durationMs(); }
    bool isDurationKnown() const override { return _samples->isDurationKnown(); }
    void pushData(std::vector<uint8_t>& bytes, uint16_t format, int channels, int rate) override {}

    // The samples as they are decoded (for the channels).
    const DecodedSamples& samples() const { return *_samples; }
    // Whether every sample is there; a decode that failed is complete too.
    bool isDecoded() const { return _samples->isComplete(); }
    // A copy of the samples decoded so far.
    std::vector<uint8_t> getData() const;
    bool isStream() const { return _isStream; }

    ResSound* getOwner() const { return _owner; }
    void setOwner(ResSound* owner) { _owner = owner; }

protected:
    explicit SoundSDL(bool isStream);
    // The length, for a sound whose samples are made elsewhere.
    void announceDuration(int32_t ms) { _samples->announce(ms); }

private:
    ResSound* _owner = nullptr;
    std::shared_ptr<DecodedSamples> _samples;
    bool _isStream = false;
};

}  // namespace engine
