#pragma once
// One decode of a sound file into its samples, a step at a time: the first
// step reads the headers (and logs a refusal), each later one publishes the
// next piece, the last marks the samples complete. The decode thread runs
// these in turns; a caller that wants the sound at once runs one to its end.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/sound/decode_job.h"
#include "engine/sound/decoded_samples.h"
#include "engine/sound/sound_output_format.h"
#include "engine/sound/vorbis_decoding.h"

namespace engine {

class VorbisDecoder;

class SoundDecode : public DecodeJob {
public:
    // Over bytes that it shares.
    SoundDecode(std::shared_ptr<const std::vector<uint8_t>> encoded, const SoundOutputFormat& target,
                const DecodeLimits& limits, std::shared_ptr<DecodedSamples> samples);
    // Over the caller's bytes, which must outlive it.
    SoundDecode(const uint8_t* data, size_t size, const SoundOutputFormat& target, const DecodeLimits& limits,
                std::shared_ptr<DecodedSamples> samples);
    ~SoundDecode() override;
    SoundDecode(const SoundDecode&) = delete;
    SoundDecode& operator=(const SoundDecode&) = delete;

    // False once the decode has ended (done, refused or given up).
    bool step() override;
    void runToEnd();
    // Ends a decode that will not go on, keeping what it published.
    void abandon() override;

private:
    bool open();

    std::shared_ptr<const std::vector<uint8_t>> _shared;
    const uint8_t* _data;
    size_t _size;
    SoundOutputFormat _target;
    DecodeLimits _limits;
    std::shared_ptr<DecodedSamples> _samples;
    std::unique_ptr<VorbisDecoder> _decoder;
    // The file's name for the lines, as the scope of its making gave it.
    std::string _note;
};

}  // namespace engine
