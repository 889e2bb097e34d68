#include "tools/game_bundle/processed_cache.h"

#include <climits>
#include <cstdint>
#include <span>
#include <stdexcept>

#include "bundle/compiled_bundle.h"
#include "script/crypto.h"
#include "tools/bundle_writer/bundle_items.h"
#include "tools/bundle_writer/placed_file.h"
#include "tools/bundle_writer/publication.h"

namespace fs = std::filesystem;

namespace game_bundle {
namespace {

// The first bytes of the file. A new version of the processing (another
// grey for a page, another mask) takes another number: a cache of an
// older one is then not used.
const std::string kMagic = "processed files of a game folder, version 2\n";
constexpr size_t kSumSize = 32;

// The cache names every picture and font page of a folder with its items'
// records and sums, some hundred bytes each: no cache a publication writes
// comes near this.
constexpr uint64_t kLargestCache = uint64_t(256) << 20;
// A content file is at most what a bundle lists as an item's size.
constexpr uint64_t kLargestContentFile = UINT32_MAX;

void writeItem(bundle_writer::ByteWriter& w, const bundle_writer::BundleItem& i) {
    w.str(i.name).u64(i.nameHash).u8(uint8_t(i.block)).u8(i.kind).u8(i.deflate ? 1 : 0).u32(i.duration);
    w.u16(i.width).u16(i.height).u16(uint16_t(i.offsetX)).u16(uint16_t(i.offsetY));
    w.u16(i.displayWidth).u16(i.displayHeight).count16(i.names.size());
    for (const std::string& name : i.names)
        w.str(name);
}

bundle_writer::BundleItem readItem(bundle::BinaryReader& r) {
    bundle_writer::BundleItem i;
    i.name = r.readString();
    i.nameHash = r.readU64();
    i.block = int8_t(r.readU8());
    i.kind = r.readU8();
    i.deflate = r.readU8() != 0;
    i.duration = r.readU32();
    i.width = r.readU16();
    i.height = r.readU16();
    i.offsetX = int16_t(r.readU16());
    i.offsetY = int16_t(r.readU16());
    i.displayWidth = r.readU16();
    i.displayHeight = r.readU16();
    i.names.resize(r.readU16());
    for (std::string& name : i.names)
        name = r.readString();
    return i;
}

}  // namespace

std::string sha256(const void* data, size_t size) {
    const std::optional<std::string> sum =
        crypto::sumSha256(std::string_view(static_cast<const char*>(data), size), false);
    if (!sum || sum->size() != kSumSize)
        throw std::runtime_error("SHA-256 cannot be computed");
    return *sum;
}

void ProcessedCache::load(const fs::path& output, std::string& problem) {
    _output = output;
    _entries.clear();
    problem.clear();
    // Read no further than a cache can be, and never through a link: a
    // publication in place whose cache is a link to a device is told.
    const bundle_writer::PlacedFile placed =
        bundle_writer::readPlacedFile(output / bundle_writer::kProcessedCacheFile, kLargestCache);
    if (placed.status == bundle_writer::PlacedRead::Missing)
        return;
    if (placed.status == bundle_writer::PlacedRead::Refused) {
        problem = "cannot be read (" + placed.reason + "): every file is processed anew";
        return;
    }
    if (placed.status == bundle_writer::PlacedRead::TooLarge) {
        problem = "of " + std::to_string(placed.size) + " bytes, larger than a cache a publication writes: every "
                  "file is processed anew";
        return;
    }
    const std::string& bytes = placed.bytes;
    const size_t body = bytes.size() >= kMagic.size() + kSumSize ? bytes.size() - kSumSize : 0;
    if (body == 0 || bytes.compare(0, kMagic.size(), kMagic) != 0) {
        problem = "of another version: every file is processed anew";
        return;
    }
    if (sha256(bytes.data(), body) != bytes.substr(body)) {
        problem = "damaged (its SHA-256 fails): every file is processed anew";
        return;
    }
    const std::span<const uint8_t> content(reinterpret_cast<const uint8_t*>(bytes.data()) + kMagic.size(),
                                           body - kMagic.size());
    bundle::BinaryReader r(content);
    std::map<std::pair<std::string, std::string>, Entry> entries;
    uint32_t count = r.readU32();
    for (; count > 0 && !r.atEnd(); --count) {
        const std::string how = r.readString();
        const std::string path = r.readString();
        Entry entry;
        entry.sum = r.readString();
        entry.items.resize(r.readU16());
        for (Item& item : entry.items) {
            item.record = readItem(r);
            item.fileSum = r.readString();
        }
        entries[{how, path}] = std::move(entry);
    }
    // Every field read, none past the end: a cache written whole.
    if (count != 0 || r.position() != content.size()) {
        problem = "damaged (it ends before or after its entries): every file is processed anew";
        return;
    }
    _entries = std::move(entries);
}

bool ProcessedCache::find(const std::string& how, const std::string& path, const std::string& sum,
                          std::vector<bundle_writer::BundleItem>& items) {
    const auto entry = _entries.find({how, path});
    // An entry of no items is none: every processing gives at least one.
    if (entry == _entries.end() || entry->second.sum != sum || entry->second.items.empty())
        return false;
    std::vector<bundle_writer::BundleItem> found;
    for (const Item& item : entry->second.items) {
        bundle_writer::BundleItem i = item.record;
        // The item's content file as the publication holds it, with the
        // bytes the cache says; anything else is processed anew.
        const bundle_writer::PlacedFile placed =
            bundle_writer::readPlacedFile(_output / i.cacheName(), kLargestContentFile);
        const std::string& file = placed.bytes;
        if (placed.status != bundle_writer::PlacedRead::Read || file.empty() ||
            sha256(file.data(), file.size()) != item.fileSum)
            return false;
        i.built.assign(file.begin(), file.end());
        found.push_back(std::move(i));
    }
    items = std::move(found);
    ++_taken;
    return true;
}

void ProcessedCache::note(const std::string& how, const std::string& path, const std::string& sum, size_t first,
                          size_t end) {
    _noted.push_back({how, path, sum, first, end});
}

bundle_writer::PublishedFile ProcessedCache::file(const bundle_writer::BundleFile& bundle,
                                                  const std::vector<bundle_writer::PublishedFile>& files) const {
    std::map<std::string, const bundle_writer::PublishedFile*> byName;
    for (const bundle_writer::PublishedFile& file : files)
        byName[file.name] = &file;
    bundle_writer::ByteWriter w;
    w.u32(uint32_t(_noted.size()));
    for (const Noted& noted : _noted) {
        w.str(noted.how).str(noted.path).str(noted.sum).count16(noted.end - noted.first);
        for (size_t i = noted.first; i < noted.end; ++i) {
            const bundle_writer::BundleItem& item = bundle.items.at(i);
            const auto file = byName.find(item.cacheName());
            if (file == byName.end())
                throw std::logic_error("no content file of the item '" + item.name + "' to note in the cache");
            writeItem(w, item);
            w.str(sha256(file->second->bytes.data(), file->second->bytes.size()));
        }
    }
    std::vector<uint8_t> bytes(kMagic.begin(), kMagic.end());
    bytes.insert(bytes.end(), w.bytes.begin(), w.bytes.end());
    const std::string sum = sha256(bytes.data(), bytes.size());
    bytes.insert(bytes.end(), sum.begin(), sum.end());
    return {bundle_writer::kProcessedCacheFile, std::move(bytes)};
}

}  // namespace game_bundle
