/*
 * Prepares the scripts and items of a bundle and hands the finished set of files to publishFiles.
 * publishedImage and publishedSound start from publishedItem, which takes the identity from
 * itemIdentity; that number later keys and names the item's content file. addScripts fills a
 * BundleFile from a folder, passing each text through scriptText. publicationFiles gathers
 * everything in memory, so publishFolder reaches publishFiles only once the inputs have been read
 * and built.
 */
#include "tools/bundle_writer/bundle_items.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "base/murmur_hash.h"
#include "bundle/compiled_bundle.h"
#include "tools/bundle_writer/publication.h"

namespace bundle_writer {

std::string readWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    // Inserting an empty file's buffer sets the fail bit of `text` alone; str() still gives the
    // empty string.
    text << in.rdbuf();
    return text.str();
}

// With root /a and folder /a/lib, the file /a/lib/x/y.lua is keyed "/lib/x/y.lua". The scripts are
// appended in the order the directory iterator meets them, which the standard leaves unspecified.
void addScripts(BundleFile& out, const std::filesystem::path& root, const std::filesystem::path& folder) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().extension() == ".lua")
            out.scripts.emplace_back("/" + std::filesystem::relative(entry.path(), root).generic_string(),
                                     scriptText(readWholeFile(entry.path())));
}

std::string scriptText(std::string text) {
    // The terminal takes a script that is empty (after a byte-order mark)
    // for one that is missing: an empty module goes in as a line feed, which
    // runs the same.
    if (text.empty() || text == "\xEF\xBB\xBF")
        text += '\n';
    return text;
}

std::vector<PublishedFile> publicationFiles(const BundleFile& bundle, const std::filesystem::path& source,
                                            const std::string& bundleName, uint64_t key,
                                            const std::vector<std::string>& besideTheBundle) {
    // The bundle comes first, then the items' content files, then the files beside it in the order
    // given.
    std::vector<PublishedFile> files = bundle.files(bundleName, key);
    for (const std::string& name : besideTheBundle) {
        const std::string text = readWholeFile(source / name);
        files.push_back({name, std::vector<uint8_t>(text.begin(), text.end())});
    }
    return files;
}

void publishFolder(const BundleFile& bundle, const std::filesystem::path& source, const std::filesystem::path& output,
                   const std::string& bundleName, uint64_t key, const std::vector<std::string>& besideTheBundle) {
    publishFiles(source, output, publicationFiles(bundle, source, bundleName, key, besideTheBundle));
}

uint64_t itemIdentity(const std::string& name, const std::string& content) {
    // The content is hashed in runs that an int counts (an item holds at
    // most 50,000,000 bytes, but the hash takes any length).
    uint64_t contentHash = bundle::compiledNameKey(name + "#");
    // `at == 0` lets empty content through for one round with a run of 0 bytes. Each run's hash
    // seeds the next, so the run length is part of the identity: another length would rename the
    // content files of items over 1 GiB.
    for (size_t at = 0; at < content.size() || at == 0; at += size_t(1) << 30) {
        const size_t run = std::min(content.size() - at, size_t(1) << 30);
        contentHash = base::MurmurHash64B(content.data() + at, int(run), contentHash);
    }
    // A name hash of 0x12345678 and a content hash ending in 9abcdef0 give 0x123456789abcdef0: the
    // upper half is what itemFilePrefix prints.
    return uint64_t(bundle::compiledNameKey(name)) << 32 | (contentHash & 0xFFFFFFFFu);
}

std::string itemFilePrefix(const std::string& name) {
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(bundle::compiledNameKey(name)));
    return hex;
}

BundleItem publishedItem(const std::string& name, uint8_t kind, std::string content) {
    BundleItem i;
    i.name = name;
    // Hashed before the move below empties `content`. Whoever changes the item's content
    // afterwards must compute this again.
    i.nameHash = itemIdentity(name, content);
    i.content = std::move(content);
    // The loader reports block 0 as ready once all of it has arrived: a game
    // builds its scene then.
    i.block = 0;
    i.kind = kind;
    i.deflate = true;
    return i;
}

BundleItem publishedImage(const std::string& name, std::string content, int width, int height) {
    // Checked before the casts to 16 bits below, where a side of 65,536 would become 0.
    if (width < 1 || height < 1 || width > kMaxPictureSide || height > kMaxPictureSide)
        throw std::runtime_error("a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                                 " pixels: the bundle holds pictures of 1 to " + std::to_string(kMaxPictureSide) +
                                 " pixels a side");
    BundleItem i = publishedItem(name, bundle::kResKindImage, std::move(content));
    i.width = uint16_t(width);
    i.height = uint16_t(height);
    return i;
}

BundleItem publishedSound(const std::string& name, std::string oggBytes) {
    BundleItem i = publishedItem(name, bundle::kResKindSound, std::move(oggBytes));
    // Read from the item, since `oggBytes` has been moved from by now.
    i.duration = oggDurationMs(i.content);
    return i;
}

uint32_t oggDurationMs(const std::string& bytes) {
    const size_t id = bytes.find("\x01vorbis");
    const size_t last = bytes.rfind("OggS");
    // The offsets count from the packet type byte 1 before "vorbis": the sample rate takes bytes
    // 12 to 15. In a page header the granule position takes bytes 6 to 13 after the start of
    // "OggS". Both fields must lie wholly inside the file.
    if (id == std::string::npos || last == std::string::npos || id + 16 > bytes.size() || last + 14 > bytes.size())
        return 0;
    const auto u8 = [&](size_t at) { return uint64_t(uint8_t(bytes[at])); };
    const uint64_t rate = u8(id + 12) | u8(id + 13) << 8 | u8(id + 14) << 16 | u8(id + 15) << 24;
    uint64_t granule = 0;
    // The position is stored low byte first, so it is put together from its top byte down.
    for (int b = 7; b >= 0; --b)
        granule = granule << 8 | u8(last + 6 + size_t(b));
    // A last granule of 96,000 at 48,000 Hz gives 2,000 ms.
    return rate ? uint32_t(granule * 1000 / rate) : 0;
}

}  // namespace bundle_writer
