#pragma once
// Files held in memory for the resource fuzzers: descriptions, meta
// descriptions and Starling files come from the fuzzer's input, images
// from a small image made here, all served through the root file system
// without touching the disk.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "engine/fs/file.h"
#include "engine/fs/memory_file_handle.h"

namespace resfuzz {

class MemoryFiles : public engine::file::FileSystem {
public:
    MemoryFiles() : FileSystem(true) {}
    std::map<std::string, engine::file::ByteBuffer> files;

protected:
    Status doOpen(const char* name, const char*, engine::ErrorPolicy, engine::file::fileHandle*& handle) override {
        auto it = files.find(name);
        if (it == files.end())
            return Failed;
        handle = new engine::file::FileHandleMemory(it->second.data(), uint32_t(it->second.size()));
        return Ok;
    }
    Status doRead(const char* name, engine::file::ByteBuffer& buffer, engine::ErrorPolicy) override {
        auto it = files.find(name);
        if (it == files.end())
            return Failed;
        buffer = it->second;
        return Ok;
    }
    Status doDeleteFile(const char*) override { return Failed; }
    Status doMakeDirectory(const char*) override { return Failed; }
    Status doDeleteDirectory(const char*) override { return Failed; }
    Status doRenameFile(const char*, const char*) override { return Failed; }
};

// A 32-bit TGA of w x h pixels, top row first, with a diagonal of opaque pixels.
inline engine::file::ByteBuffer smallImage(int w, int h) {
    engine::file::ByteBuffer bytes(18 + size_t(w) * h * 4, 0);
    bytes[2] = 2;  // uncompressed true colour
    bytes[12] = uint8_t(w), bytes[13] = uint8_t(w >> 8);
    bytes[14] = uint8_t(h), bytes[15] = uint8_t(h >> 8);
    bytes[16] = 32;
    bytes[17] = 0x28;  // 8 alpha bits, top-left origin
    for (int i = 0; i < w && i < h; ++i)
        bytes[18 + (size_t(i) * w + i) * 4 + 3] = 255;
    return bytes;
}

// Mounts the files on the root file system for the fuzzer's life.
inline MemoryFiles& mountedFiles() {
    static MemoryFiles* files = [] {
        auto* made = new MemoryFiles();
        made->files["img.tga"] = smallImage(12, 8);
        made->files["wide.tga"] = smallImage(40, 4);
        engine::file::mount(made);
        return made;
    }();
    return *files;
}

inline engine::file::ByteBuffer bytesOf(const uint8_t* data, size_t size) {
    return engine::file::ByteBuffer(data, data + size);
}

}  // namespace resfuzz
