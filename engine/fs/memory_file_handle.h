#pragma once
// A read-only file over a block of memory: what an archive held in memory
// offers to the zip reader and to streaming reads of its entries.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/fs/file_handle.h"

namespace engine::file {

class FileHandleMemory : public fileHandle {
public:
    // The largest block a handle can cover: every position must fit a seek result.
    static constexpr size_t kMaxSize = 0x7FFFFFFF;

    // The bytes must stay valid while the handle is open; owner, when given,
    // keeps them alive for that long. size must not exceed kMaxSize.
    FileHandleMemory(const uint8_t* data, uint32_t size, std::shared_ptr<const void> owner = nullptr);

    bool release() override;
    uint32_t read(void* destination, uint32_t size) override;
    uint32_t write(const void* source, uint32_t size) override;
    uint32_t getSize() override { return _size; }
    // A position beyond the block fails and leaves the position unchanged.
    int32_t seek(uint32_t offset, int whence) override;
    uint32_t tell() override { return _position; }

protected:
    ~FileHandleMemory() override = default;

private:
    const uint8_t* _data;
    uint32_t _size;
    uint32_t _position = 0;
    std::shared_ptr<const void> _owner;
};

}  // namespace engine::file
