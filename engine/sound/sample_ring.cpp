/*
 * A lock-free byte queue for exactly one writing and one reading thread. write() copies first and
 * then releases _written, which the reader acquires before it copies out; read() releases _read
 * the same way to hand space back. Both counters only grow, and the modulo alone maps them into
 * the buffer.
 */
#include "engine/sound/sample_ring.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace engine {

// _bytes is declared before _capacity, so it is set when the capacity tests it. A failed
// allocation gives capacity 0, at which read() and write() return before their modulo.
SampleRing::SampleRing(size_t capacityBytes)
    : _bytes(new (std::nothrow) uint8_t[capacityBytes == 0 ? 1 : capacityBytes]),
      _capacity(_bytes ? std::max<size_t>(capacityBytes, 1) : 0) {}

size_t SampleRing::room() const {
    const uint64_t held = _written.load(std::memory_order_relaxed) - _read.load(std::memory_order_acquire);
    return _capacity - size_t(held);
}

size_t SampleRing::available() const {
    return size_t(_written.load(std::memory_order_acquire) - _read.load(std::memory_order_relaxed));
}

bool SampleRing::isDrained() const {
    // The flag first: once it is seen, the count it follows is final.
    return _finished.load(std::memory_order_acquire) && available() == 0;
}

size_t SampleRing::write(const uint8_t* bytes, size_t count) {
    if (_capacity == 0)
        return 0;
    const uint64_t at = _written.load(std::memory_order_relaxed);
    const size_t taken = std::min(count, room());
    if (taken == 0)
        return 0;
    // With capacity 8, 14 bytes written so far and 5 to store, start is 6: 2 bytes fill the end
    // and 3 go to the front.
    const size_t start = size_t(at % _capacity);
    const size_t first = std::min(taken, _capacity - start);
    std::memcpy(_bytes.get() + start, bytes, first);
    std::memcpy(_bytes.get(), bytes + first, taken - first);
    _written.store(at + taken, std::memory_order_release);
    return taken;
}

size_t SampleRing::read(uint8_t* out, size_t count) {
    if (_capacity == 0)
        return 0;
    const uint64_t at = _read.load(std::memory_order_relaxed);
    const size_t taken = std::min(count, available());
    if (taken == 0)
        return 0;
    const size_t start = size_t(at % _capacity);
    const size_t first = std::min(taken, _capacity - start);
    std::memcpy(out, _bytes.get() + start, first);
    std::memcpy(out + first, _bytes.get(), taken - first);
    // Stored only after the copies, since the writer may overwrite these bytes as soon as it sees
    // the new count.
    _read.store(at + taken, std::memory_order_release);
    return taken;
}

}  // namespace engine
