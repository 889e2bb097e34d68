/*
 * Presents a block of memory to the Vorbis decoder as a file, through the four callbacks of
 * vorbisfile. Each gets the OggMemorySource as its void pointer, and they share its position: read
 * advances it, seek sets it, tell reports it and close rewinds it.
 */
#include "engine/sound/ogg_memory_source.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace engine::ogg_memory {
namespace {

OggMemorySource& asSource(void* source) { return *static_cast<OggMemorySource*>(source); }

}  // namespace

size_t read(void* destination, size_t elementSize, size_t count, void* source) {
    OggMemorySource& s = asSource(source);
    if (elementSize == 0 || s.position >= s.size)
        return 0;
    // Whole elements only: with 10 bytes left and elements of 4, two are copied and 2 bytes stay
    // unread.
    const size_t elements = std::min(count, (s.size - s.position) / elementSize);
    const size_t bytes = elements * elementSize;
    if (bytes != 0)
        std::memcpy(destination, s.data + s.position, bytes);
    s.position += bytes;
    return bytes;
}

int seek(void* source, ogg_int64_t offset, int whence) {
    OggMemorySource& s = asSource(source);
    // Every origin may land anywhere from the first byte to just past the
    // last; a target outside that leaves the position where it was.
    ogg_int64_t base = 0;
    switch (whence) {
    case SEEK_SET: base = 0; break;
    case SEEK_END: base = ogg_int64_t(s.size); break;
    default: base = ogg_int64_t(s.position); break;
    }
    // The base is never negative, so only a positive offset can overflow the sum.
    if (offset > 0 && base > INT64_MAX - offset)
        return -1;
    const ogg_int64_t target = base + offset;
    if (target < 0 || target > ogg_int64_t(s.size))
        return -1;
    s.position = size_t(target);
    return 0;
}

int close(void* source) {
    asSource(source).position = 0;
    return 0;
}

long tell(void* source) {
    const size_t position = asSource(source).position;
    // A long may have 32 bits, and a larger position would not fit in it.
    return position > size_t(LONG_MAX) ? LONG_MAX : long(position);
}

ov_callbacks callbacks() {
    ov_callbacks set;
    set.read_func = &read;
    set.seek_func = &seek;
    set.close_func = &close;
    set.tell_func = &tell;
    return set;
}

}  // namespace engine::ogg_memory
