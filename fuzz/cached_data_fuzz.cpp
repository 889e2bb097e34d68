// Feeds arbitrary bytes to the cached-data check two ways: as an enciphered
// item under a fixed key (the wrong-length and wrong-key paths), and as a
// deciphered item whose last 8 bytes give the key, enciphered first so that
// the key check passes and every trailer and inflate path is reached.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "base/cached_data.h"
#include "base/cached_item_builder.h"

namespace {

constexpr uint64_t kFixedKey = 0x0123456789ABCDEFull;

void decode(std::vector<uint8_t> item, uint64_t key) {
    try {
        const int result = base::decodeCachedData(item, key);
        if (result != 1 && result != -1)
            __builtin_trap();
    } catch (const std::runtime_error&) {
        // A damaged zlib stream: the documented error.
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    decode(bytes, kFixedKey);

    if (size >= 16 && size % 8 == 0) {
        uint64_t key = 0;
        for (int i = 0; i < 8; ++i)
            key |= uint64_t(data[size - 8 + i]) << (8 * i);
        std::vector<uint8_t> item = bytes;
        base::encipherCachedItem(item, key);
        decode(item, key);
    }
    return 0;
}
