// Takes arbitrary bytes as an archive held in memory, lists it and reads
// every entry whole, through an inflating handle and through a streaming
// handle with seeks. Damaged archives must fail cleanly: no crash, no read
// outside the input, and a whole-entry read either succeeds with the
// entry's size or leaves the buffer empty.
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <string>

#include "engine/fs/zip_file_system.h"

namespace {

void readThroughHandle(engine::file::ZipFileSystem& fileSystem, const char* name, const char* mode) {
    engine::file::fileHandle* handle = nullptr;
    if (fileSystem.open(name, mode, engine::Silent, handle) != engine::file::FileSystem::Ok)
        return;
    const uint32_t size = handle->getSize();
    uint8_t block[1024];
    uint32_t total = 0;
    while (uint32_t count = handle->read(block, sizeof block)) {
        total += count;
        if (total > size)
            __builtin_trap();
    }
    handle->seek(size / 2, engine::file::kSeekFromStart);
    handle->read(block, sizeof block);
    handle->seek(7, engine::file::kSeekFromCurrent);
    handle->seek(0, engine::file::kSeekFromEnd);
    if (handle->read(block, sizeof block) != 0)
        __builtin_trap();
    handle->release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The archive set logs the size of its table; the fuzzer's output stays readable without it.
    static const bool quiet = (std::cout.setstate(std::ios::badbit), true);
    (void)quiet;

    engine::file::ZipFileSystem fileSystem;
    if (!fileSystem.add(data, size))
        return 0;
    engine::file::ZipArchives& archives = fileSystem.getArchives();
    engine::file::ByteBuffer buffer;
    for (size_t i = 0; i < archives.count(); ++i) {
        const engine::file::ZipEntry* entry = archives.getEntry(i);
        if (!entry)
            __builtin_trap();
        const std::string name = entry->name;
        if (!archives.readEntryLocked(*entry, buffer) && !buffer.empty())
            __builtin_trap();
        if (!archives.exists(name.c_str()))
            __builtin_trap();
        readThroughHandle(fileSystem, name.c_str(), "rb");
        readThroughHandle(fileSystem, name.c_str(), "srb");
    }
    return 0;
}
