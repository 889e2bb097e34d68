#pragma once
// A set of open zip archives with one table of all their entries, sorted by
// name on demand and searched with ASCII letter case ignored. When names
// compare equal, the entry added last is the one found, as with mounts.
#include <minizip/unzip.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/fs/file_handle.h"
#include "engine/fs/zip_source.h"

namespace engine::file {

// Bit 0 of an entry's flags: the entry is encrypted. Reading it without a
// key would only give noise (and a failed CRC check), so it is refused.
inline constexpr uLong kZipEncryptedFlag = 1;

struct ZipEntry {
    // The longest entry name kept; longer names are cut to this many characters.
    static constexpr size_t kMaxNameLength = 127;

    unzFile archive = nullptr;
    char name[kMaxNameLength + 1] = {};
    unz64_file_pos position{};
};

// Everything a handle needs to read an entry on its own, taken under the lock.
struct ZipEntryLocation {
    ZipEntry entry;
    ZipSource source;
    // Offset of the entry's bytes within the archive, their size and the
    // CRC-32 the directory gives for them; only filled in by locateStored().
    uint64_t dataStart = 0;
    uint64_t size = 0;
    uint32_t crc = 0;
};

class ZipArchives {
public:
    ZipArchives() = default;
    ZipArchives(const ZipArchives&) = delete;
    ZipArchives& operator=(const ZipArchives&) = delete;
    ~ZipArchives();

    // Closes every archive and empties the table. Handles opened before stay
    // readable; those of an archive in the caller's memory still need it.
    void reset();

    // Each add returns false, adding nothing, when the bytes are not a
    // readable archive or its directory is damaged.
    // An archive file reached through the file API.
    bool add(const char* fileName);
    // The caller's bytes, not copied: they must stay valid and unchanged
    // while the archive is in the set (and while its handles are open).
    bool add(const void* data, size_t size);
    // Takes the bytes over: on success the caller's buffer is left empty; on
    // failure it keeps its bytes.
    bool add(ByteBuffer& bytes);

    // The entry, or null. The pointer is valid until the next add or reset.
    const ZipEntry* find(const char* name);
    // Entries in name order; null when index is out of range.
    const ZipEntry* getEntry(size_t index);
    size_t count();
    bool exists(const char* name);

    // The whole entry of that name; false, with an empty buffer, when it is
    // missing or cannot be read intact (damaged data, failed CRC check).
    bool read(const char* name, ByteBuffer& buffer);
    // The same for an entry found before; callers hold the lock.
    bool readEntry(const ZipEntry& entry, ByteBuffer& buffer);
    // The same, taking the lock itself.
    bool readEntryLocked(const ZipEntry& entry, ByteBuffer& buffer);

    // For handles: where an entry is. locateStored() also finds the entry's
    // bytes within the archive and fails unless it is stored uncompressed
    // (and unencrypted), so that it can be read straight from the archive.
    bool locate(const char* name, ZipEntryLocation& location);
    bool locateStored(const char* name, ZipEntryLocation& location);

    std::mutex& lock() { return _lock; }

private:
    struct Archive {
        unzFile archive = nullptr;
        ZipSource source;
    };

    bool addSource(ZipSource source);
    // Callers hold the lock.
    void sortIfNeeded();
    const ZipEntry* lookup(const char* name);
    const Archive* archiveOf(unzFile archive) const;

    bool _needsSort = false;
    std::vector<ZipEntry> _entries;
    std::vector<Archive> _archives;
    std::mutex _lock;
};

}  // namespace engine::file
