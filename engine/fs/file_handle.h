#pragma once
// An open file of any file system. Sizes, counts, offsets and positions are
// unsigned 32-bit values; a handle belongs to whoever opened it and is
// destroyed only by release().
#include <cstdint>
#include <vector>

#include "engine/core/object.h"

namespace engine::file {

// The byte buffer of whole-file reads and writes; the file API replaces its contents.
using ByteBuffer = std::vector<uint8_t>;

// Seek origins, the same values as stdio's and SDL's.
enum Whence : int {
    kSeekFromStart = 0,
    kSeekFromCurrent = 1,
    kSeekFromEnd = 2,
};

class fileHandle : public ObjectBase {
public:
    fileHandle() : ObjectBase(true) {}
    fileHandle(const fileHandle&) = delete;
    fileHandle& operator=(const fileHandle&) = delete;

    // Closes the file and destroys the handle. Returns false when closing
    // failed (for a written file: the data may not have reached the disk).
    virtual bool release() = 0;
    // Returns the number of bytes read; fewer than size at the end or on an error.
    virtual uint32_t read(void* destination, uint32_t size) = 0;
    // Returns the number of bytes written; fewer than size on an error.
    virtual uint32_t write(const void* source, uint32_t size) = 0;
    virtual uint32_t getSize() = 0;
    // Returns the new position, or a negative value when the seek failed.
    virtual int32_t seek(uint32_t offset, int whence) = 0;
    virtual uint32_t tell() = 0;

protected:
    // Only release() destroys a handle, so that no open file is forgotten.
    ~fileHandle() override = default;
};

}  // namespace engine::file
