/*
 * Implements two ways to read one zip entry as a file. The first inflates through a private
 * minizip reader that can only move forward, so going back reopens the entry; the second reads
 * stored bytes directly from its own handle on the archive and keeps a running CRC. Both count
 * positions from the entry's start, stop at its size, write nothing, and after a data failure set
 * _failed, which makes later reads return 0 and later seeks -1.
 */
#include "engine/fs/zip_file_handles.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace engine::file {
namespace {

// seek() returns an int32_t with negative values for failure, so entries beyond 2147483647 bytes
// are refused at open.
constexpr uint32_t kLargestPosition = std::numeric_limits<int32_t>::max();

// The position a seek asks for, stopped at the end of the entry; false for an unknown whence.
bool seekTarget(uint32_t position, uint32_t size, uint32_t offset, int whence, uint32_t& target) {
    // Summed in 64 bits: position 3 plus offset 4294967295 gives 4294967298 and stops at size,
    // where 32 bits would wrap to 2.
    uint64_t wanted = 0;
    switch (whence) {
        case kSeekFromStart:
            wanted = offset;
            break;
        case kSeekFromCurrent:
            wanted = uint64_t{position} + offset;
            break;
        case kSeekFromEnd:
            wanted = size;
            break;
        default:
            return false;
    }
    target = static_cast<uint32_t>(std::min<uint64_t>(wanted, size));
    return true;
}

}  // namespace

// ---- fileHandleZip

fileHandleZip* fileHandleZip::open(const ZipEntryLocation& location) {
    unzFile reader = openZipReader(location.source);
    if (!reader)
        return nullptr;
    unz64_file_pos position = location.entry.position;
    unz_file_info64 info{};
    // Read with the same limit as in the listing, so a name cut at 127 characters is cut alike and
    // still compares equal.
    char name[ZipEntry::kMaxNameLength + 1] = {};
    // The name check guards against an archive file that changed since it
    // was listed: the position would then point at some other entry.
    const bool ready = unzGoToFilePos64(reader, &position) == UNZ_OK &&
                       unzGetCurrentFileInfo64(reader, &info, name, ZipEntry::kMaxNameLength, nullptr, 0, nullptr, 0) ==
                           UNZ_OK &&
                       std::strcmp(name, location.entry.name) == 0 && (info.flag & kZipEncryptedFlag) == 0 &&
                       info.uncompressed_size <= kLargestPosition && unzOpenCurrentFile(reader) == UNZ_OK;
    if (!ready) {
        unzClose(reader);
        return nullptr;
    }
    return new fileHandleZip(reader, static_cast<uint32_t>(info.uncompressed_size));
}

// Takes over the reader with its entry already open, which is why _entryOpen starts out true.
fileHandleZip::fileHandleZip(unzFile reader, uint32_t size) : _reader(reader), _size(size) {}

fileHandleZip::~fileHandleZip() {
    if (_reader) {
        if (_entryOpen)
            unzCloseCurrentFile(_reader);
        unzClose(_reader);
    }
}

bool fileHandleZip::release() {
    delete this;
    return true;
}

// Closing after the last byte is where minizip reports a CRC mismatch. The flag is cleared first
// so that neither the destructor nor restart() closes the entry again; further reads at the end
// find it closed and get true.
bool fileHandleZip::finishEntry() {
    if (!_entryOpen)
        return true;
    _entryOpen = false;
    return unzCloseCurrentFile(_reader) == UNZ_OK;
}

// Reopens the entry the reader still stands on, which starts inflating at byte 0 with a fresh CRC,
// whether or not finishEntry() had closed it.
bool fileHandleZip::restart() {
    if (_entryOpen)
        unzCloseCurrentFile(_reader);
    _entryOpen = unzOpenCurrentFile(_reader) == UNZ_OK;
    _position = 0;
    return _entryOpen;
}

uint32_t fileHandleZip::read(void* destination, uint32_t size) {
    if (_failed || !destination)
        return 0;
    const uint32_t wanted = std::min(size, _size - _position);
    uint32_t total = 0;
    while (total < wanted) {
        // minizip returns the count as an int, so one request is held to 1073741824 bytes.
        const unsigned block = std::min<uint32_t>(wanted - total, 1u << 30);
        const int count = unzReadCurrentFile(_reader, static_cast<uint8_t*>(destination) + total, block);
        if (count <= 0)
            break;
        total += static_cast<uint32_t>(count);
    }
    _position += total;
    // Data that ends early, an inflate error or a failed CRC check at the
    // end: the bytes of this read cannot be trusted.
    if (total < wanted || (_position == _size && !finishEntry())) {
        _failed = true;
        return 0;
    }
    return total;
}

uint32_t fileHandleZip::write(const void*, uint32_t) { return 0; }

int32_t fileHandleZip::seek(uint32_t offset, int whence) {
    uint32_t target = 0;
    if (_failed || !seekTarget(_position, _size, offset, whence, target))
        return -1;
    if (target < _position && !restart()) {
        _failed = true;
        return -1;
    }
    uint8_t scratch[4096];
    // Skipping goes through read(), so a seek to the end also runs the CRC check. From 0 to 10000
    // it drops 4096, 4096 and 1808 bytes.
    while (_position < target) {
        const uint32_t block = std::min<uint32_t>(target - _position, sizeof scratch);
        if (read(scratch, block) != block)
            return -1;
    }
    return static_cast<int32_t>(_position);
}

// ---- fileHandleZipStreaming

fileHandleZipStreaming* fileHandleZipStreaming::open(const ZipEntryLocation& location) {
    // Every archive position used later, dataStart plus an entry position, must fit the int32_t
    // that seek() returns.
    if (location.size > kLargestPosition || location.dataStart + location.size > kLargestPosition)
        return nullptr;
    fileHandle* archiveFile = openZipSourceFile(location.source);
    if (!archiveFile)
        return nullptr;
    const auto dataStart = static_cast<uint32_t>(location.dataStart);
    if (archiveFile->seek(dataStart, kSeekFromStart) < 0) {
        archiveFile->release();
        return nullptr;
    }
    return new fileHandleZipStreaming(archiveFile, dataStart, static_cast<uint32_t>(location.size), location.crc);
}

fileHandleZipStreaming::fileHandleZipStreaming(fileHandle* archiveFile, uint32_t dataStart, uint32_t size,
                                               uint32_t crc)
    : _archiveFile(archiveFile), _dataStart(dataStart), _size(size), _expectedCrc(crc) {}

fileHandleZipStreaming::~fileHandleZipStreaming() {
    if (_archiveFile)
        _archiveFile->release();
}

bool fileHandleZipStreaming::release() {
    delete this;
    return true;
}

uint32_t fileHandleZipStreaming::read(void* destination, uint32_t size) {
    if (_failed || !destination || _position >= _size)
        return 0;
    const uint32_t start = _position;
    const uint32_t count = _archiveFile->read(destination, std::min(size, _size - _position));
    _position += count;
    // A damaged entry shows only at its end: the bytes of that read cannot be trusted.
    if (!checkRead(static_cast<const uint8_t*>(destination), start, count)) {
        _failed = true;
        return 0;
    }
    return count;
}

bool fileHandleZipStreaming::checkRead(const uint8_t* bytes, uint32_t start, uint32_t count) {
    const uint32_t end = start + count;
    // With size 1000, a read of the first 100 bytes, a seek to 900 and a read of 100 leave 100 to
    // 900 unchecked; that gap is read first, as the CRC must take bytes in order.
    if (end == _size && _checked < start && !checkSkipped(start))
        return false;
    // Only bytes beyond the checked part are added: with _checked at 100, a read from 60 to 140
    // adds its last 40. A read starting past _checked adds nothing yet.
    if (start <= _checked && end > _checked) {
        _crc = static_cast<uint32_t>(crc32(_crc, bytes + (_checked - start), end - _checked));
        _checked = end;
    }
    return _checked < _size || _crc == _expectedCrc;
}

bool fileHandleZipStreaming::checkSkipped(uint32_t end) {
    if (_archiveFile->seek(_dataStart + _checked, kSeekFromStart) < 0)
        return false;
    uint8_t block[4096];
    while (_checked < end) {
        const uint32_t wanted = std::min<uint32_t>(end - _checked, sizeof block);
        if (_archiveFile->read(block, wanted) != wanted)
            return false;
        _crc = static_cast<uint32_t>(crc32(_crc, block, wanted));
        _checked += wanted;
    }
    // read() does not seek, so the archive file must return to _position, which already lies
    // behind the bytes just read.
    return _archiveFile->seek(_dataStart + _position, kSeekFromStart) >= 0;
}

uint32_t fileHandleZipStreaming::write(const void*, uint32_t) { return 0; }

int32_t fileHandleZipStreaming::seek(uint32_t offset, int whence) {
    uint32_t target = 0;
    if (_failed || !seekTarget(_position, _size, offset, whence, target))
        return -1;
    // The archive file always stands at the byte of the entry's position, so
    // reads after any seek continue from there.
    if (_archiveFile->seek(_dataStart + target, kSeekFromStart) < 0)
        return -1;
    // Changed only after the archive file has moved, so the two stay in step.
    _position = target;
    return static_cast<int32_t>(_position);
}

}  // namespace engine::file
