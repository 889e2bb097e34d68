// Feeds arbitrary bytes to the sealed side files of flat-memory images
// three ways: as a file that load_file reads from the data folder (the
// length and trailer checks), as the deciphered contents of a file whose
// trailer is made valid (the pad byte and inner hash checks), and as a text
// that must come back unchanged from its own sealed file.
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/block_decipher.h"
#include "base/murmur_hash.h"
#include "base/params_settings.h"
#include "data/flat/sealed_file.h"
#include "data/flat/storage_item.h"
#include "engine/fs/file.h"

namespace {

constexpr uint32_t kKey = 0x5EA1ED01;

// The data folder of the run, removed when the fuzzer ends.
struct DataFolder {
    DataFolder() {
        char pattern[] = "/tmp/flat-load-file-fuzz-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        if (!made)
            __builtin_trap();
        path = std::string(made) + "/";
        engine::file::getWritableFileSystem().setPath(path.c_str());
    }
    ~DataFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

const std::string& dataFolder() {
    static const DataFolder folder;
    return folder.path;
}

// A file whose enciphered part deciphers to `plain` and whose trailer holds.
std::string fileDecipheringTo(std::string plain, const base::SealedFileParams& params) {
    std::array<uint32_t, 10> constants = params.rounds;
    std::reverse(constants.begin(), constants.end());
    base::blockEncipher({reinterpret_cast<uint8_t*>(plain.data()), plain.size()}, constants, params.chainWord, kKey);
    uint8_t trailer[4];
    base::MurmurHash3_x86_32(plain.data(), static_cast<int>(plain.size()), params.trailerSeed, trailer);
    return plain + std::string(reinterpret_cast<const char*>(trailer), 4);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const base::SealedFileParams& params = base::defaultSealedFileParams();
    static const auto image = [] {
        dataFolder();
        return flat_memory::StorageItem::get("fuzz");
    }();

    std::ofstream(dataFolder() + "fuzz-side", std::ios::binary | std::ios::trunc) << bytes;
    const std::string loaded = image->loadFile("side", kKey);
    // The text, at least five bytes of padding and check, and the trailer.
    if (!loaded.empty() && bytes.size() < loaded.size() + 9)
        __builtin_trap();

    if (size >= 8 && size % 8 == 0) {
        const auto text = flat_memory::unsealText(fileDecipheringTo(bytes, params), kKey, params);
        if (text && text->size() >= size)
            __builtin_trap();
    }

    if (size > 0) {
        const auto back = flat_memory::unsealText(flat_memory::sealText(bytes, kKey, params), kKey, params);
        if (!back || *back != bytes)
            __builtin_trap();
    }
    return 0;
}
