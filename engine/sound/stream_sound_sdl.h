#pragma once
// A sound without a file: another thread pushes blocks of raw samples, each
// converted to the output format on arrival and queued; the audio callback
// pulls from the queue. It plays only once 500 ms are queued. The drift
// control keeps the queue between 3 and 6 s when the sender's clock drifts
// against the device's, playing the stream 1 % slower while fewer are
// queued and 1 % faster while more are; the rate conversion carries its
// state from block to block, so the joins are never heard.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/sound/sound_sdl.h"
#include "engine/sound/stream_queue.h"
#include "engine/sound/stream_resampler.h"

namespace engine {

// The speed a pushed block is played at so that the queue, holding
// queuedMs once the block is in, drifts back towards 3..6 s.
double streamDriftSpeed(uint64_t queuedMs);

class StreamSoundSDL : public SoundSDL {
public:
    StreamSoundSDL();
    ~StreamSoundSDL() override;

    // From the pushing thread. Empty blocks and blocks without a byte rate
    // are ignored; a block whose conversion fails is dropped with an error
    // line. A trailing partial sample frame is cut off, since it would shift
    // every later sample.
    void pushData(std::vector<uint8_t>& bytes, uint16_t format, int channels, int rate) override;

    // From the audio callback (channel lock held): up to need bytes into out,
    // nothing while fewer than 500 ms are queued and the stream waits.
    void pull(size_t need, std::vector<uint8_t>& out) { _queue.pull(need, out); }

    // Observers for diagnostics.
    size_t bufferedBytes() const { return _queue.bufferedBytes(); }
    bool isPlaying() const { return _queue.isPlaying(); }
    // The speed the stream plays at now (1 before the first block).
    double speed() const;

private:
    StreamQueue _queue;
    // The conversion's state, touched by pushes only.
    mutable std::mutex _convertMutex;
    std::unique_ptr<StreamResampler> _resampler;
    std::vector<uint8_t> _bytes;
    std::vector<float> _floats;
    std::vector<float> _resampled;
};

}  // namespace engine
