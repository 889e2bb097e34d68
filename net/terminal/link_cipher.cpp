#include "net/terminal/link_cipher.h"

#include <atomic>

#include "base/block_decipher.h"
#include "base/params_settings.h"
#include "base/xtea.h"

namespace vek::int_network {
namespace {

// The key words, each read and written whole: sessions on other threads read
// the key while a test (or the service at start) may set it.
std::atomic<uint32_t>& keyWord(size_t index) {
    static std::atomic<uint32_t> words[4] = {builtInLinkKey()[0], builtInLinkKey()[1], builtInLinkKey()[2],
                                             builtInLinkKey()[3]};
    return words[index];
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

void encipherChained(std::span<uint8_t> bytes, const LinkKey& key, uint32_t chainY, uint32_t chainZ) {
    base::blockEncipher(bytes, base::xteaConstants(key, kLinkCipherCycles), chainY, chainZ, base::BlockTail::LeftAsItIs);
}

void decipherChained(std::span<uint8_t> bytes, const LinkKey& key, uint32_t chainY, uint32_t chainZ) {
    base::blockDecipher(bytes, base::xteaConstants(key, kLinkCipherCycles), chainY, chainZ, base::BlockTail::LeftAsItIs);
}

}  // namespace vek::int_network
