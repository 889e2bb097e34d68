#include "net/terminal/link_cipher.h"

#include <atomic>

#include "base/params_settings.h"

namespace vek::int_network {
namespace {

constexpr uint32_t kDelta = 0x9E3779B9;

// The key words, each read and written whole: sessions on other threads read
// the key while a test (or the service at start) may set it.
std::atomic<uint32_t>& keyWord(size_t index) {
    static std::atomic<uint32_t> words[4] = {builtInLinkKey()[0], builtInLinkKey()[1], builtInLinkKey()[2],
                                             builtInLinkKey()[3]};
    return words[index];
}

uint32_t feistel(uint32_t x) { return ((x << 4) ^ (x >> 5)) + x; }

uint32_t loadWord(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

void storeWord(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

LinkKey builtInLinkKey() { return base::defaultNetLinkKey(); }

LinkKey linkKey() {
    LinkKey key;
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = keyWord(i).load(std::memory_order_relaxed);
    return key;
}

void setLinkKey(const LinkKey& key) {
    for (size_t i = 0; i < key.size(); ++i)
        keyWord(i).store(key[i], std::memory_order_relaxed);
}

void encipherBlock(uint32_t& y, uint32_t& z, const LinkKey& key, int cycles) {
    uint32_t sum = 0;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        y += feistel(z) ^ (sum + key[sum & 3]);
        sum += kDelta;
        z += feistel(y) ^ (sum + key[(sum >> 11) & 3]);
    }
}

void decipherBlock(uint32_t& y, uint32_t& z, const LinkKey& key, int cycles) {
    uint32_t sum = kDelta * static_cast<uint32_t>(cycles);
    for (int cycle = 0; cycle < cycles; ++cycle) {
        z -= feistel(y) ^ (sum + key[(sum >> 11) & 3]);
        sum -= kDelta;
        y -= feistel(z) ^ (sum + key[sum & 3]);
    }
}

void encipherChained(std::span<uint8_t> bytes, const LinkKey& key, uint32_t chainY, uint32_t chainZ) {
    for (size_t block = 0; block + 8 <= bytes.size(); block += 8) {
        uint8_t* at = bytes.data() + block;
        const uint32_t plainY = loadWord(at), plainZ = loadWord(at + 4);
        uint32_t y = plainY ^ chainY, z = plainZ ^ chainZ;
        encipherBlock(y, z, key, kLinkCipherCycles);
        storeWord(at, y);
        storeWord(at + 4, z);
        chainY = y ^ plainY;
        chainZ = z ^ plainZ;
    }
}

void decipherChained(std::span<uint8_t> bytes, const LinkKey& key, uint32_t chainY, uint32_t chainZ) {
    for (size_t block = 0; block + 8 <= bytes.size(); block += 8) {
        uint8_t* at = bytes.data() + block;
        const uint32_t sealedY = loadWord(at), sealedZ = loadWord(at + 4);
        uint32_t y = sealedY, z = sealedZ;
        decipherBlock(y, z, key, kLinkCipherCycles);
        y ^= chainY;
        z ^= chainZ;
        storeWord(at, y);
        storeWord(at + 4, z);
        chainY = sealedY ^ y;
        chainZ = sealedZ ^ z;
    }
}

}  // namespace vek::int_network
