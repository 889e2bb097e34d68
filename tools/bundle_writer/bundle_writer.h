#pragma once
// The writer of compiled bundles and item content files, in the format (and
// with the cipher) the collector reads: what publishes the demo's bundle and
// what the tests make their bundles with.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bundle_writer {

// Little-endian fields and 16-bit-counted strings.
class ByteWriter {
public:
    // The most a 16-bit count holds: the bytes of a string, the entries of a list.
    static constexpr size_t kMaxCount = 65535;

    ByteWriter& u8(uint8_t v);
    ByteWriter& u16(uint16_t v);
    ByteWriter& u32(uint32_t v);
    ByteWriter& u64(uint64_t v);
    // The text after its length; std::length_error for a text over
    // kMaxCount bytes, which the reader would take cut.
    ByteWriter& str(const std::string& text);
    // The number of entries of a list that follows; std::length_error over kMaxCount.
    ByteWriter& count16(size_t count);
    std::vector<uint8_t> bytes;
};

struct BundleItem {
    std::string name;  // the full lookup name
    uint64_t nameHash = 0;
    std::string content;  // the plain content
    int8_t block = 1;
    uint8_t kind = 6;
    std::vector<std::string> names;
    bool deflate = false;
    uint32_t duration = 0;  // kind 2
    uint16_t width = 0;     // kind 1: the stored size
    uint16_t height = 0;
    int16_t offsetX = 0;    // kind 1: where the stored image lies in its frame
    int16_t offsetY = 0;
    uint16_t displayWidth = 0;   // kind 1: the frame's size; 0 = the stored size
    uint16_t displayHeight = 0;
    // The content file whole, as an earlier publication wrote it from the
    // same input; empty when it is made from `content`.
    std::vector<uint8_t> built;

    // The enciphered content file (`built` when there is one) and its size
    // as the bundle lists it.
    std::vector<uint8_t> cacheFile() const;
    std::string cacheName() const;  // "<16 hex digits>.1"
};

// A file of a publication: its name in the output folder and its bytes.
struct PublishedFile {
    std::string name;
    std::vector<uint8_t> bytes;
};

struct BundleFile {
    std::string mainScript;
    std::vector<std::pair<std::string, std::string>> scripts;  // "/" path -> text
    std::vector<BundleItem> items;
    std::string mainScriptSrv;

    std::vector<uint8_t> plain() const;
    std::vector<uint8_t> enciphered(uint64_t key) const;
    // The enciphered bundle under `bundleName`, then every item's content
    // file under its cache name, each item deflated once. An item the
    // format cannot hold throws std::runtime_error naming the item.
    std::vector<PublishedFile> files(const std::string& bundleName, uint64_t key) const;
    // Writes files() into `folder`, each as <folder>/<name>.
    void writeFiles(const std::string& folder, const std::string& bundleName, uint64_t key) const;

private:
    std::vector<uint8_t> plain(const std::vector<std::vector<uint8_t>>& cacheFiles) const;
};

// Host file helpers. A file that cannot be written whole throws
// std::runtime_error naming its path and the system's reason.
void writeHostFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> readHostFile(const std::string& path);

}  // namespace bundle_writer
