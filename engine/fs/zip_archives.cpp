/*
 * Keeps a set of zip archives open and answers name queries from one merged entry table, guarded
 * by a single mutex. An add opens and lists its archive before taking the lock, then appends the
 * entries and marks the table unsorted; the next lookup sorts it. Whole-entry reads use the
 * minizip reader kept for the archive, which has only one current entry, so they hold the lock
 * from jump to close. Code that wants its own handle gets a copied location instead.
 */
#include "engine/fs/zip_archives.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "engine/core/log.h"
#include "engine/core/text.h"

namespace engine::file {
namespace {

// Whole-entry reads grow the buffer as data actually arrives, so that a
// damaged directory claiming a huge size costs no more than its real data.
constexpr uint32_t kReadBlock = 64 * 1024;
// An entry listed at 100 MiB reserves 16 MiB at first; the rest is allocated only as inflated data
// fills it.
constexpr size_t kLargestReservation = 16 * 1024 * 1024;

bool lessByName(const ZipEntry& a, const ZipEntry& b) { return compareNoCase(a.name, b.name) < 0; }

// Reads the directory of a freshly opened reader into entries.
bool listEntries(unzFile archive, std::vector<ZipEntry>& entries) {
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(archive, &global) != UNZ_OK)
        return false;
    // An archive without entries is valid and adds nothing to the table; it has no first file to
    // go to.
    if (global.number_entry == 0)
        return true;
    int status = unzGoToFirstFile(archive);
    while (status == UNZ_OK) {
        ZipEntry entry;
        entry.archive = archive;
        unz_file_info64 info{};
        if (unzGetFilePos64(archive, &entry.position) != UNZ_OK ||
            unzGetCurrentFileInfo64(archive, &info, entry.name, ZipEntry::kMaxNameLength, nullptr, 0, nullptr, 0) !=
                UNZ_OK)
            return false;
        // minizip ends the name itself only when it is shorter than the given size, so a name of
        // 127 or more characters fills indexes 0 to 126 and needs the zero at 127.
        entry.name[ZipEntry::kMaxNameLength] = 0;
        entries.push_back(entry);
        status = unzGoToNextFile(archive);
    }
    // Anything but the end of the list means a damaged directory.
    return status == UNZ_END_OF_LIST_OF_FILE;
}

}  // namespace

ZipArchives::~ZipArchives() { reset(); }

void ZipArchives::reset() {
    std::lock_guard<std::mutex> guard(_lock);
    // Entries hold the raw reader pointers closed here, so the table must be emptied under the
    // same lock.
    for (Archive& archive : _archives)
        unzClose(archive.archive);
    _archives.clear();
    _entries.clear();
    _needsSort = false;
}

bool ZipArchives::add(const char* fileName) {
    if (!fileName || !*fileName)
        return false;
    ZipSource source;
    source.fileName = fileName;
    return addSource(std::move(source));
}

bool ZipArchives::add(const void* data, size_t size) {
    if (!data)
        return false;
    ZipSource source;
    source.data = static_cast<const uint8_t*>(data);
    source.size = size;
    return addSource(std::move(source));
}

bool ZipArchives::add(ByteBuffer& bytes) {
    if (bytes.empty())
        return false;
    auto owned = std::make_shared<ByteBuffer>(std::move(bytes));
    ZipSource source;
    source.data = owned->data();
    source.size = owned->size();
    source.owner = owned;
    if (addSource(std::move(source)))
        return true;
    // A failed addSource() has closed its reader, so nothing uses the bytes when they go back to
    // the caller.
    bytes = std::move(*owned);
    return false;
}

bool ZipArchives::addSource(ZipSource source) {
    // Opened and listed outside the lock: opening an archive file goes
    // through the file API, which may look into this very archive set.
    unzFile archive = openZipReader(source);
    if (!archive)
        return false;
    std::vector<ZipEntry> entries;
    bool listed = false;
    // Running out of memory while listing counts as a failed listing, so that the reader is still
    // closed below.
    try {
        listed = listEntries(archive, entries);
    } catch (const std::bad_alloc&) {
        listed = false;
    }
    if (!listed) {
        unzClose(archive);
        return false;
    }
    std::lock_guard<std::mutex> guard(_lock);
    _archives.push_back(Archive{archive, std::move(source)});
    // New entries go behind all older ones; the stable sort and lookup() rely on this to let a
    // later archive override an earlier one.
    _entries.insert(_entries.end(), entries.begin(), entries.end());
    _needsSort = true;
    return true;
}

// Runs from lookup() and getEntry() with the lock held, so several adds in a row cost one sort.
void ZipArchives::sortIfNeeded() {
    if (!_needsSort)
        return;
    // Stable, so that among equal names the order of addition survives and
    // lookup() can prefer the entry added last.
    std::stable_sort(_entries.begin(), _entries.end(), lessByName);
    _needsSort = false;
    log::messageFormattedLine("ZipFS, total files: %d", static_cast<int>(_entries.size()));
}

const ZipEntry* ZipArchives::lookup(const char* name) {
    if (!name)
        return nullptr;
    sortIfNeeded();
    // With a.txt (old), A.TXT (new) and b.txt in the table, a search for a.txt yields index 2, and
    // the entry before it, index 1, is the newest match.
    auto after = std::upper_bound(_entries.begin(), _entries.end(), name,
                                  [](const char* key, const ZipEntry& entry) { return compareNoCase(key, entry.name) < 0; });
    if (after == _entries.begin())
        return nullptr;
    const ZipEntry& candidate = *(after - 1);
    // The candidate may be merely the nearest smaller name, hence this test for equality.
    return compareNoCase(candidate.name, name) == 0 ? &candidate : nullptr;
}

const ZipArchives::Archive* ZipArchives::archiveOf(unzFile archive) const {
    for (const Archive& record : _archives) {
        if (record.archive == archive)
            return &record;
    }
    return nullptr;
}

const ZipEntry* ZipArchives::find(const char* name) {
    std::lock_guard<std::mutex> guard(_lock);
    return lookup(name);
}

const ZipEntry* ZipArchives::getEntry(size_t index) {
    std::lock_guard<std::mutex> guard(_lock);
    sortIfNeeded();
    return index < _entries.size() ? &_entries[index] : nullptr;
}

// A name held by several archives counts once for each entry, and sorting would not change the
// number, so none is done.
size_t ZipArchives::count() {
    std::lock_guard<std::mutex> guard(_lock);
    return _entries.size();
}

bool ZipArchives::exists(const char* name) {
    std::lock_guard<std::mutex> guard(_lock);
    return lookup(name) != nullptr;
}

bool ZipArchives::read(const char* name, ByteBuffer& buffer) {
    std::lock_guard<std::mutex> guard(_lock);
    const ZipEntry* entry = lookup(name);
    if (!entry) {
        buffer.clear();
        return false;
    }
    // The mutex is not recursive: calling readEntryLocked() here would lock it twice.
    return readEntry(*entry, buffer);
}

bool ZipArchives::readEntryLocked(const ZipEntry& entry, ByteBuffer& buffer) {
    std::lock_guard<std::mutex> guard(_lock);
    return readEntry(entry, buffer);
}

bool ZipArchives::readEntry(const ZipEntry& entry, ByteBuffer& buffer) {
    buffer.clear();
    unz64_file_pos position = entry.position;
    unz_file_info64 info{};
    if (!entry.archive || unzGoToFilePos64(entry.archive, &position) != UNZ_OK ||
        unzGetCurrentFileInfo64(entry.archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        (info.flag & kZipEncryptedFlag) != 0 || info.uncompressed_size > std::numeric_limits<uint32_t>::max() ||
        unzOpenCurrentFile(entry.archive) != UNZ_OK)
        return false;

    const size_t expected = static_cast<size_t>(info.uncompressed_size);
    bool intact = true;
    try {
        buffer.reserve(std::min(expected, kLargestReservation));
        while (buffer.size() < expected) {
            const size_t done = buffer.size();
            const size_t block = std::min<size_t>(expected - done, kReadBlock);
            // An entry of 150000 bytes is read in blocks of 65536, 65536 and 18928 when each comes
            // back full; an empty one skips the loop and succeeds if its close does.
            buffer.resize(done + block);
            const int count = unzReadCurrentFile(entry.archive, buffer.data() + done, static_cast<unsigned>(block));
            if (count <= 0) {
                // An error, or data that ends before the size the directory gives.
                intact = false;
                break;
            }
            buffer.resize(done + static_cast<size_t>(count));
        }
    } catch (const std::bad_alloc&) {
        intact = false;
    }
    // Closing checks the CRC once everything was read; it must be called
    // in any case to release minizip's inflate state.
    const int closed = unzCloseCurrentFile(entry.archive);
    if (!intact || closed != UNZ_OK) {
        buffer.clear();
        buffer.shrink_to_fit();
        return false;
    }
    return true;
}

bool ZipArchives::locate(const char* name, ZipEntryLocation& location) {
    std::lock_guard<std::mutex> guard(_lock);
    const ZipEntry* entry = lookup(name);
    const Archive* archive = entry ? archiveOf(entry->archive) : nullptr;
    if (!archive)
        return false;
    // Copies are made under the lock so that the caller can open a handle after it is released,
    // even if the set changes meanwhile.
    location.entry = *entry;
    location.source = archive->source;
    return true;
}

bool ZipArchives::locateStored(const char* name, ZipEntryLocation& location) {
    std::lock_guard<std::mutex> guard(_lock);
    const ZipEntry* entry = lookup(name);
    const Archive* archive = entry ? archiveOf(entry->archive) : nullptr;
    if (!archive)
        return false;
    unz64_file_pos position = entry->position;
    unz_file_info64 info{};
    if (unzGoToFilePos64(entry->archive, &position) != UNZ_OK ||
        unzGetCurrentFileInfo64(entry->archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    // Method 0 is stored data, whose two sizes must agree; only then is dataStart plus an offset
    // in the entry the place of that byte in the archive.
    if (info.compression_method != 0 || (info.flag & kZipEncryptedFlag) != 0 ||
        info.compressed_size != info.uncompressed_size || info.uncompressed_size > std::numeric_limits<uint32_t>::max())
        return false;
    // Opening the entry checks its local header and finds where its bytes start.
    if (unzOpenCurrentFile(entry->archive) != UNZ_OK)
        return false;
    // This position exists only while the entry is open and moves on with reading, so it is taken
    // between open and close, before any read.
    location.dataStart = unzGetCurrentFileZStreamPos64(entry->archive);
    unzCloseCurrentFile(entry->archive);
    location.entry = *entry;
    location.source = archive->source;
    location.size = info.uncompressed_size;
    location.crc = static_cast<uint32_t>(info.crc);
    return true;
}

}  // namespace engine::file
