#pragma once
// Encoded Ogg bytes held in memory, read by the Vorbis decoder through the
// four stdio-like callbacks below.
#include <tremor/ivorbisfile.h>

#include <cstddef>
#include <cstdint>

namespace engine {

struct OggMemorySource {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t position = 0;
};

namespace ogg_memory {

// Copies whole elements only: min(count, bytes left / elementSize) of them.
// Returns the number of bytes copied (the decoder reads with element size 1,
// where bytes and elements are the same).
size_t read(void* destination, size_t elementSize, size_t count, void* source);
// whence SEEK_SET, SEEK_END or SEEK_CUR; 0 and the new position when the
// target lies within 0..size, else -1 and the position stays.
int seek(void* source, ogg_int64_t offset, int whence);
// Rewinds; the bytes belong to the caller.
int close(void* source);
long tell(void* source);

// The callback set handed to the decoder.
ov_callbacks callbacks();

}  // namespace ogg_memory
}  // namespace engine
