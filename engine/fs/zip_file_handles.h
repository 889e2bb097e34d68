#pragma once
// Handles on zip entries. fileHandleZip inflates an entry through a minizip
// reader of its own, so that handles never disturb each other nor the
// whole-entry reads of the archive set. fileHandleZipStreaming reads a
// stored (uncompressed) entry straight from its own handle on the archive's
// bytes; the sound back end streams its sounds that way.
#include <minizip/unzip.h>

#include <cstdint>

#include "engine/fs/file_handle.h"
#include "engine/fs/zip_archives.h"

namespace engine::file {

class fileHandleZip : public fileHandle {
public:
    // Null when the archive cannot be opened again or the entry cannot be read.
    static fileHandleZip* open(const ZipEntryLocation& location);

    bool release() override;
    // Inflates up to size bytes. A damaged entry reads short: when its data
    // fails (or its CRC check fails at the end) the read returns 0 and so do
    // all later reads.
    uint32_t read(void* destination, uint32_t size) override;
    uint32_t write(const void* source, uint32_t size) override;
    uint32_t getSize() override { return _size; }
    // Moving forward inflates and drops the bytes in between; moving back
    // starts the entry again. A target beyond the end stops at the end.
    int32_t seek(uint32_t offset, int whence) override;
    uint32_t tell() override { return _position; }

protected:
    ~fileHandleZip() override;

private:
    fileHandleZip(unzFile reader, uint32_t size);
    bool restart();
    bool finishEntry();

    unzFile _reader;
    uint32_t _size;
    uint32_t _position = 0;
    bool _entryOpen = true;
    bool _failed = false;
};

class fileHandleZipStreaming : public fileHandle {
public:
    // Null unless the entry is stored uncompressed and the archive's bytes
    // can be opened again.
    static fileHandleZipStreaming* open(const ZipEntryLocation& location);

    bool release() override;
    // Never reads past the entry: at or beyond its end nothing is read. The
    // read that reaches the end checks the entry's CRC (first reading any
    // bytes that seeks skipped); when it fails, as when the archive file ends
    // early, that read returns 0 and so do all later reads.
    uint32_t read(void* destination, uint32_t size) override;
    uint32_t write(const void* source, uint32_t size) override;
    uint32_t getSize() override { return _size; }
    // Whence 2 goes to the entry's end (the unsigned offset cannot move back);
    // a target beyond the end stops at the end. Returns the new position
    // within the entry, or -1 when the archive file could not be moved or
    // the entry has failed.
    int32_t seek(uint32_t offset, int whence) override;
    uint32_t tell() override { return _position; }

protected:
    ~fileHandleZipStreaming() override;

private:
    fileHandleZipStreaming(fileHandle* archiveFile, uint32_t dataStart, uint32_t size, uint32_t crc);
    // Takes the bytes a read just returned, from `start` on, into the check.
    bool checkRead(const uint8_t* bytes, uint32_t start, uint32_t count);
    // Reads the entry's bytes from the checked part up to `end` into the
    // check, and puts the archive file back at the handle's position.
    bool checkSkipped(uint32_t end);

    fileHandle* _archiveFile;
    uint32_t _dataStart;
    uint32_t _size;
    uint32_t _expectedCrc;
    uint32_t _position = 0;
    // The CRC of the entry's first _checked bytes: it grows as reads pass
    // its end, whatever the seeks in between.
    uint32_t _crc = 0;
    uint32_t _checked = 0;
    bool _failed = false;
};

}  // namespace engine::file
