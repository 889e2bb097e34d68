#pragma once
// The next few seconds of one play of a streamed sound: the decode thread
// writes decoded samples in, the audio callback reads them out, each side
// moving its own counter, so that neither waits for the other. The ring's
// size is all the memory a play holds, whatever the sound's length.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace engine {

class SampleRing {
public:
    // False from ok() when the memory could not be had.
    explicit SampleRing(size_t capacityBytes);

    bool ok() const { return _bytes != nullptr; }
    size_t capacity() const { return _capacity; }

    // The decode's side. Writes as much of the bytes as there is room for
    // and returns how many; finish() says no more are coming.
    size_t write(const uint8_t* bytes, size_t count);
    size_t room() const;
    void finish() { _finished.store(true, std::memory_order_release); }

    // The callback's side: up to count bytes into out; how many.
    size_t read(uint8_t* out, size_t count);
    size_t available() const;
    // Every byte written has been read and no more are coming.
    bool isDrained() const;

    // The play is over: the decode stops at its next step.
    void cancel() { _cancelled.store(true, std::memory_order_relaxed); }
    bool isCancelled() const { return _cancelled.load(std::memory_order_relaxed); }

private:
    std::unique_ptr<uint8_t[]> _bytes;
    size_t _capacity = 0;
    // Counts of bytes written and read since the start; their difference
    // is what the ring holds.
    std::atomic<uint64_t> _written{0};
    std::atomic<uint64_t> _read{0};
    std::atomic<bool> _finished{false};
    std::atomic<bool> _cancelled{false};
};

}  // namespace engine
