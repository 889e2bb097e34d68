#pragma once
// Compiled script bundles and cache files are stored enciphered under a 64-bit
// key. Deciphered, an item of L bytes (L >= 16, a multiple of 8, p = pad count)
// reads:
//   payload              L-10-p bytes stored, or L-14-p bytes of zlib stream
//   uncompressed size U  4 bytes little-endian, deflated items only, U <= 50000000
//   flag                 1 byte at L-10-p: 0 stored, anything else deflated
//   padding              p bytes of any value
//   pad count p          1 byte at L-9, 0 to 7
//   key                  8 bytes little-endian at L-8, proving the key was right
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/block_decipher.h"

namespace base {

// The largest uncompressed size a deflated item may declare.
constexpr uint32_t kMaxCachedDataSize = 50000000;
// Items are enciphered with this many half-rounds, chaining from their key.
constexpr size_t kCachedDataHalfRounds = 4;

// The chaining words an item of `key` is enciphered from: the two halves of
// the key put through a 64-bit mixing step. Chaining straight from the key's
// halves would not prove the key: with this chaining a different start word
// XORs one fixed difference into every deciphered block, so the key copy at
// the end would decipher to whatever key was asked for, and an item read
// under the wrong key would pass with a corrupted payload.
struct CachedDataChain {
    uint32_t a;
    uint32_t b;
};
CachedDataChain cachedDataChainWords(uint64_t key);

// Refuses a parameter set without exactly kCachedDataHalfRounds constants
// (std::invalid_argument): a misconfigured set is an error of its own rather
// than a stream of items that all look damaged.
void requireCachedDataCipher(const BlockCipherParams& params);

// Deciphers `data` in place and leaves the bare payload in it: 1 on success,
// -1 when the item is rejected (wrong length: `data` untouched; wrong key or a
// trailer that does not fit: `data` holds the deciphered bytes). A damaged
// zlib stream, or one that does not end within U bytes, throws the
// std::runtime_error of inflateBuffer. Only the constants of `params` are
// used; the chaining words come from `key` (cachedDataChainWords).
int decodeCachedData(std::vector<uint8_t>& data, uint64_t key,
                     const BlockCipherParams& params = defaultCachedDataCipherParams());

}  // namespace base
