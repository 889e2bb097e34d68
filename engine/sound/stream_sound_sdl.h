#pragma once
// A sound without a file: another thread pushes blocks of raw samples, each
// converted to the output format on arrival and queued; the audio callback
// pulls from the queue. It plays only once 500 ms are queued, and each block
// is stretched or shrunk by about 1 % to keep the queue between 3 and 6 s
// when the sender's clock drifts against the device's.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "engine/sound/sound_sdl.h"

namespace engine {

// The rate a pushed block is converted to so that the queue, holding
// queuedMs once the block is in, drifts back towards 3..6 s.
int streamTargetRate(int outputFrequency, uint64_t queuedMs);

class StreamSoundSDL : public SoundSDL {
public:
    static constexpr size_t kBlockSize = 1024;
    static constexpr uint64_t kStartMs = 500;

    StreamSoundSDL();
    ~StreamSoundSDL() override;

    // From the pushing thread. Empty blocks and blocks without a byte rate
    // are ignored; a block whose conversion fails is dropped with an error
    // line. A trailing partial sample frame is cut off, since it would shift
    // every later sample.
    void pushData(std::vector<uint8_t>& bytes, uint16_t format, int channels, int rate) override;

    // From the audio callback (channel lock held): up to need bytes into out,
    // nothing while fewer than 500 ms are queued and the stream waits.
    void pull(size_t need, std::vector<uint8_t>& out);

    // Observers for diagnostics.
    size_t bufferedBytes() const;
    bool isPlaying() const;
    std::vector<size_t> blockSizes() const;

private:
    void append(const std::vector<uint8_t>& bytes);

    mutable std::mutex _mutex;
    std::deque<std::vector<uint8_t>> _blocks;
    size_t _readOffset = 0;
    size_t _buffered = 0;
    bool _playing = false;
    size_t _bytesPerSecond = 0;
};

}  // namespace engine
