#pragma once
// Where the bytes of a zip archive come from, and minizip's view of them:
// a file reached through the file API, or a block of memory. minizip reads
// either through the file functions given to it, never through stdio.
#include <minizip/unzip.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/fs/file_handle.h"

namespace engine::file {

struct ZipSource {
    // An archive file, opened through engine::file::open; used when data is null.
    std::string fileName;
    // An archive in memory.
    const uint8_t* data = nullptr;
    size_t size = 0;
    // Keeps the memory alive for readers that outlive the archive set, when
    // the archive set owns the bytes.
    std::shared_ptr<const void> owner;

    bool inMemory() const { return data != nullptr; }
};

// Opens a new minizip reader over the source; null when the bytes are not
// a readable archive (or the file cannot be opened, which the file API
// reports as an error line). Each reader is independent of the others.
unzFile openZipReader(const ZipSource& source);

// A handle on the archive's raw bytes; null when the file cannot be opened.
fileHandle* openZipSourceFile(const ZipSource& source);

}  // namespace engine::file
