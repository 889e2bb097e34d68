#include "engine/sound/decoded_samples.h"

#include <new>

namespace engine {

bool DecodedSamples::begin(size_t totalBytes, int32_t durationMs) {
    // Not zeroed: the decode writes every byte, and a long sound's pages are
    // touched only as it goes.
    _bytes.reset(new (std::nothrow) uint8_t[totalBytes == 0 ? 1 : totalBytes]);
    if (!_bytes)
        return false;
    _total.store(totalBytes, std::memory_order_release);
    _published.store(_bytes.get(), std::memory_order_release);
    _duration.store(durationMs, std::memory_order_release);
    _durationKnown.store(true, std::memory_order_release);
    return true;
}

void DecodedSamples::announce(int32_t durationMs) {
    _duration.store(durationMs, std::memory_order_release);
    _durationKnown.store(true, std::memory_order_release);
}

void DecodedSamples::finish(bool damaged) {
    _damaged.store(damaged, std::memory_order_release);
    _complete.store(true, std::memory_order_release);
}

void DecodedSamples::fail() {
    // Once samples may have played, a failure is damage: they stay.
    if (_published.load(std::memory_order_relaxed)) {
        finish(true);
        return;
    }
    _ready.store(0, std::memory_order_release);
    _total.store(0, std::memory_order_release);
    _duration.store(0, std::memory_order_release);
    _durationKnown.store(true, std::memory_order_release);
    _complete.store(true, std::memory_order_release);
}

}  // namespace engine
