/*
 * Lays out a bundle's plain bytes, enciphers them and makes the content files that go with them.
 * BundleFile::files builds each item's content file first, because the item list inside the bundle
 * records the finished sizes; plain then writes the records through ByteWriter, and
 * buildCachedItem wraps the result under the bundle's key. writeFiles puts the same set on disk
 * through writeHostFile. A field the 16-bit counts cannot hold ends the build with an exception.
 */
#include "tools/bundle_writer/bundle_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>
#include <stdexcept>

#include "base/cached_item_builder.h"
#include "base/murmur_hash.h"

namespace bundle_writer {

ByteWriter& ByteWriter::u8(uint8_t v) {
    bytes.push_back(v);
    return *this;
}
// The wider writers split down to u8, low half first, so the output doesn't depend on the host's
// byte order: u16(0x1234) appends 34 12.
ByteWriter& ByteWriter::u16(uint16_t v) { return u8(uint8_t(v)).u8(uint8_t(v >> 8)); }
ByteWriter& ByteWriter::u32(uint32_t v) { return u16(uint16_t(v)).u16(uint16_t(v >> 16)); }
ByteWriter& ByteWriter::u64(uint64_t v) { return u32(uint32_t(v)).u32(uint32_t(v >> 32)); }
ByteWriter& ByteWriter::str(const std::string& text) {
    // Checked before anything is appended, so a text that is refused leaves `bytes` as it was.
    if (text.size() > kMaxCount)
        throw std::length_error("a text of " + std::to_string(text.size()) +
                                " bytes, more than the bundle's 16-bit length holds (" + std::to_string(kMaxCount) +
                                ")");
    u16(static_cast<uint16_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
    return *this;
}
ByteWriter& ByteWriter::count16(size_t count) {
    if (count > kMaxCount)
        throw std::length_error("a list of " + std::to_string(count) +
                                " entries, more than the bundle's 16-bit count holds (" + std::to_string(kMaxCount) +
                                ")");
    return u16(static_cast<uint16_t>(count));
}

namespace {

// The 32-bit key that stands in the bundle in place of a script's path or an item's name. It is
// taken over the exact bytes: another case or a missing leading "/" gives another key.
uint32_t key32(const std::string& name) {
    uint32_t key = 0;
    base::MurmurHash3_x86_32(name.data(), static_cast<int>(name.size()), 0, &key);
    return key;
}

}  // namespace

std::vector<uint8_t> BundleItem::cacheFile() const {
    // An earlier file wins over `content`, which isn't looked at then; `built` must therefore
    // belong to the same content, nameHash and deflate setting.
    if (!built.empty())
        return built;
    const std::span<const uint8_t> payload(reinterpret_cast<const uint8_t*>(content.data()), content.size());
    // nameHash is the key here and also the file's name in cacheName, so changing it changes both.
    return base::buildCachedItem(payload, nameHash, deflate);
}

std::string BundleItem::cacheName() const {
    char hex[17];
    // Padded to 16 digits: a hash of 0x1f gives "000000000000001f.1".
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(nameHash));
    return std::string(hex) + ".1";
}

std::vector<uint8_t> BundleFile::plain() const {
    std::vector<std::vector<uint8_t>> cacheFiles;
    for (const BundleItem& item : items)
        cacheFiles.push_back(item.cacheFile());
    return plain(cacheFiles);
}

// `cacheFiles` runs parallel to `items`: entry i is the finished content file of item i, and only
// its size is used.
std::vector<uint8_t> BundleFile::plain(const std::vector<std::vector<uint8_t>>& cacheFiles) const {
    ByteWriter w;
    w.u16(1).str(mainScript).u32(static_cast<uint32_t>(scripts.size()));
    for (const auto& [path, text] : scripts)
        w.u32(key32(path)).str(text);
    w.u32(static_cast<uint32_t>(items.size()));
    for (size_t i = 0; i < items.size(); ++i) {
        const BundleItem& item = items[i];
        // The size is that of the content file as written, after deflating and enciphering, not
        // that of `content`.
        w.u32(key32(item.name)).u16(0).u64(item.nameHash).u32(static_cast<uint32_t>(cacheFiles[i].size()));
        w.u8(static_cast<uint8_t>(item.block)).u8(item.kind);
        // The kind decides which fields follow, and other kinds add none. Negative offsets go in
        // as two's complement, -1 as 0xFFFF. A display side of 0 is replaced by the stored one,
        // each side for itself: stored 100 x 50 with a display width of 120 alone gives a frame of
        // 120 x 50.
        if (item.kind == 1)
            w.u16(0).u8(7).u16(item.width).u16(item.height).u16(uint16_t(item.offsetX)).u16(uint16_t(item.offsetY))
                .u16(item.displayWidth ? item.displayWidth : item.width)
                .u16(item.displayHeight ? item.displayHeight : item.height);
        else if (item.kind == 2)
            w.u16(0).u32(item.duration);
        w.count16(item.names.size());
        for (const std::string& name : item.names)
            w.str(name);
    }
    w.str(mainScriptSrv);
    return w.bytes;
}

std::vector<uint8_t> BundleFile::enciphered(uint64_t key) const {
    const std::vector<uint8_t> bytes = plain();
    return base::buildCachedItem(bytes, key, true);
}

std::vector<PublishedFile> BundleFile::files(const std::string& bundleName, uint64_t key) const {
    std::vector<std::vector<uint8_t>> cacheFiles;
    for (const BundleItem& item : items) {
        try {
            cacheFiles.push_back(item.cacheFile());
        } catch (const std::exception& e) {
            // Rethrown with the item's name, which the inner error doesn't know.
            throw std::runtime_error("item '" + item.name + "': " + e.what());
        }
    }
    std::vector<PublishedFile> out;
    try {
        out.push_back({bundleName, base::buildCachedItem(plain(cacheFiles), key, true)});
    } catch (const std::exception& e) {
        throw std::runtime_error("the bundle " + bundleName + " (its scripts and list of items): " + e.what());
    }
    // Only after plain has read the sizes above: the moves leave the entries of `cacheFiles`
    // empty.
    for (size_t i = 0; i < items.size(); ++i)
        out.push_back({items[i].cacheName(), std::move(cacheFiles[i])});
    return out;
}

void BundleFile::writeFiles(const std::string& folder, const std::string& bundleName, uint64_t key) const {
    // The whole set is built before the first file is opened, so an item that fails to build
    // leaves the folder untouched. When a write fails, the files written before it stay.
    for (const PublishedFile& file : files(bundleName, key))
        writeHostFile(folder + "/" + file.name, file.bytes);
}

void writeHostFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Kept now, because fclose may overwrite errno before the message is made.
    const int writeError = errno;
    // fclose flushes what the buffer still holds: its failure is a write's.
    const bool closed = std::fclose(file) == 0;
    // A failed fwrite is reported with the saved reason, a failed fclose with its own.
    if (!written || !closed)
        throw std::runtime_error("cannot write " + path + ": " + std::strerror(written ? errno : writeError));
}

std::vector<uint8_t> readHostFile(const std::string& path) {
    // A file that cannot be opened gives an empty vector, the same as an empty file.
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace bundle_writer
