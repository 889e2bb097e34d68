#pragma once
// A sound file played as it is decoded: nothing is decoded until it plays,
// and each play keeps only the next few seconds of samples (its ring),
// refilled on the sound system's decode thread, so that its memory is the
// same whatever the file's length, and none while it does not play. The
// file's length is read from its headers when the sound is made.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/sound/sample_ring.h"
#include "engine/sound/sound_output_format.h"
#include "engine/sound/sound_sdl.h"
#include "engine/sound/streamed_play.h"

namespace engine {

class SoundDecodeWorker;

class StreamedFileSoundSDL : public SoundSDL {
public:
    // Seconds of samples a play keeps ready.
    static constexpr int kRingSeconds = 4;

    // Over the encoded bytes, which it shares, played into the given format
    // by the plays the worker refills.
    StreamedFileSoundSDL(std::shared_ptr<const std::vector<uint8_t>> encoded, const SoundOutputFormat& target,
                         SoundDecodeWorker& worker);
    ~StreamedFileSoundSDL() override;

    // A new play from the first sample: its ring, whose refill is queued on
    // the worker. Null when the ring's memory cannot be had.
    std::shared_ptr<SampleRing> startPlay(bool looped);

    // The bytes a play's ring holds.
    size_t ringBytes() const;

private:
    std::shared_ptr<StreamedSource> _source;
    SoundDecodeWorker& _worker;
};

}  // namespace engine
