#pragma once
// Decodes a whole Ogg Vorbis file held in memory into interleaved samples of
// a given output format, at once (vorbis_decoder.h says what it plays). Pure:
// it logs nothing and touches no device, so the caller decides how to report
// a refusal.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/sound/sound_output_format.h"

namespace engine {

struct DecodeLimits {
    // The converted sound may take at most this many bytes. The announced
    // length of a damaged file can be anything; this keeps a few bytes from
    // claiming gigabytes.
    size_t maxOutputBytes = size_t(512) << 20;
    // The limits of a sound decoded as it plays (streamedLimits), for the
    // words of a refusal.
    bool streamed = false;
};

// The limits of a sound decoded as it plays, which keeps only a few seconds:
// any real length, up to a day at the target's rate. That bound is only for
// a damaged file whose last page claims an absurd length, which would
// otherwise play silence for ever.
constexpr int64_t kLongestStreamedSeconds = 24 * 3600;
DecodeLimits streamedLimits(const SoundOutputFormat& target);

enum class DecodeStatus {
    Decoded,        // data holds the sound (possibly empty for a file of no samples)
    NotVorbis,      // the decoder could not open the bytes
    BadStream,      // opened, but without a usable length, channel count or rate
    ChainChangesLayout,  // a later link of a chain has another rate or channel count
    Unconvertible,  // the converter to the output format cannot be built
    TooLong,        // the decoded sound would exceed the limits
};

struct DecodedAudio {
    DecodeStatus status = DecodeStatus::NotVorbis;
    std::vector<uint8_t> data;  // in the output format; empty unless Decoded
    int32_t durationMs = 0;     // as the decoder announces it, all links; 0 unless Decoded
    bool damaged = false;       // decoding stopped early, skipped holes or lost a link
    // For a refusal: the log format (one "%s") and the text that goes into it.
    const char* messageFormat = nullptr;
    std::string detail;
};

DecodedAudio decodeVorbis(const uint8_t* bytes, size_t size, const SoundOutputFormat& target,
                          const DecodeLimits& limits = {});

// Decodes every sample as decodeVorbis does, keeping none: the status, the
// length and the damage of a file of any length a stream may have
// (streamedLimits); data stays empty.
DecodedAudio checkVorbis(const uint8_t* bytes, size_t size, const SoundOutputFormat& target);

}  // namespace engine
