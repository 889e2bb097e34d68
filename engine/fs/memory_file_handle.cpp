/*
 * Serves reads from a memory block by moving a position that seek keeps between 0 and the size.
 */
#include "engine/fs/memory_file_handle.h"

#include <algorithm>
#include <cstring>

namespace engine::file {

// Null data makes an empty block, whatever size says.
FileHandleMemory::FileHandleMemory(const uint8_t* data, uint32_t size, std::shared_ptr<const void> owner)
    : _data(data), _size(data ? size : 0), _owner(std::move(owner)) {}

bool FileHandleMemory::release() {
    delete this;
    return true;
}

uint32_t FileHandleMemory::read(void* destination, uint32_t size) {
    if (!destination)
        return 0;
    // The subtraction cannot wrap, as the position never passes the size: at 95 of 100, a request
    // for 10 gives 5.
    const uint32_t count = std::min(size, _size - _position);
    if (count > 0)
        std::memcpy(destination, _data + _position, count);
    _position += count;
    return count;
}

uint32_t FileHandleMemory::write(const void*, uint32_t) { return 0; }

int32_t FileHandleMemory::seek(uint32_t offset, int whence) {
    uint64_t base = 0;
    switch (whence) {
        case kSeekFromStart:
            base = 0;
            break;
        case kSeekFromCurrent:
            base = _position;
            break;
        case kSeekFromEnd:
            base = _size;
            break;
        default:
            return -1;
    }
    // Added in 64 bits: from position 10, an offset of 4294967295 would wrap to 9 in 32 bits and
    // pass the test below.
    const uint64_t target = base + offset;
    if (target > _size)
        return -1;
    _position = static_cast<uint32_t>(target);
    return static_cast<int32_t>(_position);
}

}  // namespace engine::file
