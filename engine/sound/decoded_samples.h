#pragma once
// The samples of a decoded sound as its decode makes them: the decode
// (on the sound system's decode thread, or at once) writes them in order
// and publishes how far it got; the audio callback plays what is published
// and waits at its edge until the rest has come. Shared by the sound and
// its decode, so that a sound freed mid-decode leaves its decode to end by
// itself, without waiting for it.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace engine {

class DecodedSamples {
public:
    // The decode's side, in this order: begin once (the whole size and the
    // announced length), then write and publish piece by piece, then
    // finish; or fail at any point before finishing.
    // False when the memory for the samples cannot be had.
    bool begin(size_t totalBytes, int32_t durationMs);
    // The length as a first look at the headers finds it, before the decode
    // has read them all; begin replaces it.
    void announce(int32_t durationMs);
    // Where the next bytes go: totalBytes() - readyBytes() of room.
    uint8_t* writeArea() { return _bytes.get() + _ready.load(std::memory_order_relaxed); }
    void publish(size_t bytes) { _ready.fetch_add(bytes, std::memory_order_release); }
    void finish(bool damaged);
    // An empty sound of no length: the file did not decode. After begin it
    // only ends the decode, as damaged, keeping what was published.
    void fail();

    // The sound's owner gives it up; the decode stops at its next step.
    void cancel() { _cancelled.store(true, std::memory_order_relaxed); }
    bool isCancelled() const { return _cancelled.load(std::memory_order_relaxed); }

    // Any thread. The bytes up to readyBytes() never change once published.
    const uint8_t* bytes() const { return _published.load(std::memory_order_acquire); }
    size_t readyBytes() const { return _ready.load(std::memory_order_acquire); }
    size_t totalBytes() const { return _total.load(std::memory_order_acquire); }
    // Every byte is there (or the decode failed and there are none).
    bool isComplete() const { return _complete.load(std::memory_order_acquire); }
    // The length is known from the headers on: at begin, or at failure (0).
    bool isDurationKnown() const { return _durationKnown.load(std::memory_order_acquire); }
    int32_t durationMs() const { return _duration.load(std::memory_order_acquire); }
    bool isDamaged() const { return _damaged.load(std::memory_order_acquire); }

private:
    std::unique_ptr<uint8_t[]> _bytes;
    std::atomic<const uint8_t*> _published{nullptr};
    std::atomic<size_t> _total{0};
    std::atomic<size_t> _ready{0};
    std::atomic<int32_t> _duration{0};
    std::atomic<bool> _durationKnown{false};
    std::atomic<bool> _complete{false};
    std::atomic<bool> _damaged{false};
    std::atomic<bool> _cancelled{false};
};

}  // namespace engine
