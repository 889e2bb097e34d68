/*
 * Passes bytes from a pushing thread to a pulling one through a deque of blocks under one mutex.
 * append() fills the last block and pull() empties the first, with _readOffset marking how much of
 * it is already taken. _buffered counts the unread bytes, and _playing says whether pull() may
 * skip the starting threshold.
 */
#include "engine/sound/stream_queue.h"

#include <algorithm>

namespace engine {

void StreamQueue::setBytesPerSecond(size_t bytesPerSecond) {
    std::lock_guard<std::mutex> lock(_mutex);
    _bytesPerSecond = bytesPerSecond;
}

void StreamQueue::append(const uint8_t* bytes, size_t n) {
    if (n == 0)
        return;
    std::lock_guard<std::mutex> lock(_mutex);
    // Small pushes are gathered into blocks of kBlockSize capacity, to keep
    // the number of queued blocks and allocations low; a large block into an
    // empty queue is queued whole.
    if (_blocks.empty()) {
        if (n >= kBlockSize) {
            _blocks.emplace_back(bytes, bytes + n);
            _buffered += n;
            return;
        }
        _blocks.emplace_back().reserve(kBlockSize);
    }
    // A push is never split: with 1000 bytes in the last block, 100 more open a new one, and a
    // push above kBlockSize grows its block past that size.
    if (_blocks.back().size() + n > kBlockSize)
        _blocks.emplace_back().reserve(kBlockSize);
    std::vector<uint8_t>& last = _blocks.back();
    last.insert(last.end(), bytes, bytes + n);
    _buffered += n;
}

void StreamQueue::pull(size_t need, std::vector<uint8_t>& out) {
    out.clear();
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_playing) {
        // At 176400 bytes per second, 88199 bytes round down to 499 ms and stay queued, while
        // 88200 start playback. The zero test also guards the division.
        if (_bytesPerSecond == 0 || uint64_t(_buffered) * 1000 / _bytesPerSecond < kStartMs)
            return;
    }
    const size_t take = std::min(need, _buffered);
    _buffered -= take;
    size_t left = take;
    while (left > 0 && !_blocks.empty()) {
        std::vector<uint8_t>& front = _blocks.front();
        const size_t available = front.size() - _readOffset;
        const size_t n = std::min(left, available);
        out.insert(out.end(), front.begin() + std::ptrdiff_t(_readOffset),
                   front.begin() + std::ptrdiff_t(_readOffset + n));
        _readOffset += n;
        left -= n;
        if (_readOffset == front.size()) {
            _blocks.pop_front();
            _readOffset = 0;
        }
    }
    // A short pull still hands out what was left, then makes the next one wait for kStartMs; an
    // exact fit keeps playing although the queue is now empty.
    _playing = take == need;
}

size_t StreamQueue::bufferedBytes() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _buffered;
}

uint64_t StreamQueue::bufferedMs() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _bytesPerSecond == 0 ? 0 : uint64_t(_buffered) * 1000 / _bytesPerSecond;
}

bool StreamQueue::isPlaying() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _playing;
}

std::vector<size_t> StreamQueue::blockSizes() const {
    std::lock_guard<std::mutex> lock(_mutex);
    std::vector<size_t> sizes;
    for (const auto& block : _blocks)
        sizes.push_back(block.size());
    return sizes;
}

}  // namespace engine
