#pragma once
// The decode behind one play of a streamed sound file: it keeps the play's
// ring (sample_ring.h) filled with the next seconds, decoding a step when
// the ring has room and waiting otherwise, and starts over at the end for
// a looping play. It ends when the sound has been decoded to its end (not
// looping), when the play is over (the ring cancelled), or when the file
// does not decode, which it logs once for its sound.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/sound/decode_job.h"
#include "engine/sound/sample_ring.h"
#include "engine/sound/sound_output_format.h"

namespace engine {

class VorbisDecoder;

// What the plays of one streamed sound share: the encoded file and whether
// its refusal has been said.
struct StreamedSource {
    std::shared_ptr<const std::vector<uint8_t>> encoded;
    SoundOutputFormat target;
    std::string note;  // the file's name for the lines (sound_name_scope.h)
    std::atomic<bool> refusalLogged{false};
};

class StreamedPlay : public DecodeJob {
public:
    StreamedPlay(std::shared_ptr<StreamedSource> source, std::shared_ptr<SampleRing> ring, bool looped);
    ~StreamedPlay() override;

    bool step() override;
    void abandon() override;
    // Room for a good part of the ring, or a play that is over.
    bool canStep() const override;

private:
    bool open();
    // Moves what was decoded and did not fit into the ring; true when it all went.
    bool flush();

    std::shared_ptr<StreamedSource> _source;
    std::shared_ptr<SampleRing> _ring;
    bool _looped;
    std::unique_ptr<VorbisDecoder> _decoder;
    std::vector<uint8_t> _pending;
    size_t _pendingAt = 0;
    bool _madeAny = false;  // a loop over a file of no samples would spin
};

}  // namespace engine
