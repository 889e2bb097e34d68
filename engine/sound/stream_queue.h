#pragma once
// The queue of a streamed sound, in the output format: the pushing thread
// appends converted samples, the audio callback takes them in order. It
// hands out nothing until 500 ms are queued, and waits for 500 ms again
// after every pull it could not fill.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace engine {

class StreamQueue {
public:
    static constexpr size_t kBlockSize = 1024;
    static constexpr uint64_t kStartMs = 500;

    // The output's bytes per second, given once it is known (before that
    // nothing is handed out).
    void setBytesPerSecond(size_t bytesPerSecond);
    void append(const uint8_t* bytes, size_t size);
    // Up to need bytes into out (emptied first).
    void pull(size_t need, std::vector<uint8_t>& out);

    size_t bufferedBytes() const;
    uint64_t bufferedMs() const;
    bool isPlaying() const;
    std::vector<size_t> blockSizes() const;

private:
    mutable std::mutex _mutex;
    std::deque<std::vector<uint8_t>> _blocks;
    size_t _readOffset = 0;
    size_t _buffered = 0;
    bool _playing = false;
    size_t _bytesPerSecond = 0;
};

}  // namespace engine
