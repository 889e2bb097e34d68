/*
 * Computes three MurmurHash variants over a byte range and uses the third to look up texts by
 * name. Each hash refuses a negative length, mixes whole blocks, folds in the bytes left over and
 * ends with shifts and multiplications that spread the last input across the result. Nothing is
 * kept between calls, so a result depends only on the key's bytes, its length and the seed.
 */
#include "base/murmur_hash.h"

#include <climits>
#include <cstring>
#include <stdexcept>

namespace base {

namespace {

constexpr uint32_t kMurmur2Multiplier = 0x5bd1e995;
constexpr int kMurmur2Shift = 24;

// Byte-wise so that unaligned keys are safe and big-endian hosts agree.
inline uint32_t loadLittleEndian32(const uint8_t* p) {
    // The bytes 78 56 34 12 give 0x12345678. Each byte is widened to unsigned first, since a
    // promoted int shifted by 24 could reach the sign bit.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// r must stay within 1 to 31, because r = 0 would shift by the full 32 bits, which is undefined.
inline uint32_t rotateLeft32(uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }

// Must run before any length arithmetic: for -1, len & 3 is 3, so a tail switch would read three
// bytes. Zero is accepted.
void requireValidLength(int len) {
    if (len < 0)
        throw std::invalid_argument("hash key length is negative");
}

// The block step shared by the MurmurHash2 family.
inline uint32_t murmur2MixBlock(uint32_t k) {
    k *= kMurmur2Multiplier;
    k ^= k >> kMurmur2Shift;
    k *= kMurmur2Multiplier;
    return k;
}

// Every step can be undone, so two different inputs never merge into one result here.
inline uint32_t murmur3Finalize(uint32_t h) {
    h ^= h >> 16;
    h *= 0x85ebca6b;
    h ^= h >> 13;
    h *= 0xc2b2ae35;
    h ^= h >> 16;
    return h;
}

}  // namespace

uint32_t MurmurHash2(const void* key, int len, uint32_t seed) {
    requireValidLength(len);
    const auto* data = static_cast<const uint8_t*>(key);
    // With the length in the start value, keys that differ only by trailing zero bytes start from
    // different states.
    uint32_t h = seed ^ uint32_t(len);

    while (len >= 4) {
        h *= kMurmur2Multiplier;
        h ^= murmur2MixBlock(loadLittleEndian32(data));
        data += 4;
        len -= 4;
    }
    // len is now 0 to 3; a key of 11 bytes leaves 3 after two blocks. The cases fall through so
    // that the multiplication happens once, and not at all when nothing is left.
    switch (len) {
        case 3: h ^= uint32_t(data[2]) << 16; [[fallthrough]];
        case 2: h ^= uint32_t(data[1]) << 8; [[fallthrough]];
        case 1: h ^= uint32_t(data[0]); h *= kMurmur2Multiplier;
    }

    h ^= h >> 13;
    h *= kMurmur2Multiplier;
    h ^= h >> 15;
    return h;
}

uint64_t MurmurHash64B(const void* key, int len, uint64_t seed) {
    requireValidLength(len);
    const auto* data = static_cast<const uint8_t*>(key);
    // The seed's low half and the length start the first lane, the high half the second.
    uint32_t h1 = uint32_t(seed) ^ uint32_t(len);
    uint32_t h2 = uint32_t(seed >> 32);

    while (len >= 8) {
        h1 *= kMurmur2Multiplier;
        h1 ^= murmur2MixBlock(loadLittleEndian32(data));
        h2 *= kMurmur2Multiplier;
        h2 ^= murmur2MixBlock(loadLittleEndian32(data + 4));
        data += 8;
        len -= 8;
    }
    // A leftover whole word goes to the first lane and the last one to three bytes to the second:
    // 15 bytes split into 8, 4 and 3.
    if (len >= 4) {
        h1 *= kMurmur2Multiplier;
        h1 ^= murmur2MixBlock(loadLittleEndian32(data));
        data += 4;
        len -= 4;
    }
    switch (len) {
        case 3: h2 ^= uint32_t(data[2]) << 16; [[fallthrough]];
        case 2: h2 ^= uint32_t(data[1]) << 8; [[fallthrough]];
        case 1: h2 ^= uint32_t(data[0]); h2 *= kMurmur2Multiplier;
    }

    // Each line uses the lane the previous one just changed, so the order is part of the result
    // and both halves come to depend on the whole key.
    h1 ^= h2 >> 18;
    h1 *= kMurmur2Multiplier;
    h2 ^= h1 >> 22;
    h2 *= kMurmur2Multiplier;
    h1 ^= h2 >> 17;
    h1 *= kMurmur2Multiplier;
    h2 ^= h1 >> 19;
    h2 *= kMurmur2Multiplier;

    return (uint64_t(h1) << 32) | h2;
}

void MurmurHash3_x86_32(const void* key, int len, uint32_t seed, void* out) {
    requireValidLength(len);
    constexpr uint32_t c1 = 0xcc9e2d51;
    constexpr uint32_t c2 = 0x1b873593;
    const auto* data = static_cast<const uint8_t*>(key);
    const int blockCount = len / 4;
    uint32_t h1 = seed;

    for (int i = 0; i < blockCount; ++i) {
        uint32_t k1 = loadLittleEndian32(data + 4 * i);
        k1 *= c1;
        k1 = rotateLeft32(k1, 15);
        k1 *= c2;
        h1 ^= k1;
        h1 = rotateLeft32(h1, 13);
        h1 = h1 * 5 + 0xe6546b64;
    }

    const uint8_t* tail = data + 4 * blockCount;
    // The tail is gathered into one word and scrambled like a block, but h1 skips the rotate and
    // add step that follows a full block.
    uint32_t k1 = 0;
    switch (len & 3) {
        case 3: k1 ^= uint32_t(tail[2]) << 16; [[fallthrough]];
        case 2: k1 ^= uint32_t(tail[1]) << 8; [[fallthrough]];
        case 1:
            k1 ^= uint32_t(tail[0]);
            k1 *= c1;
            k1 = rotateLeft32(k1, 15);
            k1 *= c2;
            h1 ^= k1;
    }

    h1 = murmur3Finalize(h1 ^ uint32_t(len));
    // A native-order word, as the published code stores it; memcpy because the
    // out pointer need not be aligned.
    std::memcpy(out, &h1, sizeof h1);
}

int hashTableFindString(const HashedNameTable& table, std::string_view name, std::string* text) {
    if (name.size() > size_t(INT_MAX))
        throw std::invalid_argument("name too long to hash");
    uint32_t hash = 0;
    // An empty name reads no bytes and, with seed 0, hashes to 0, so it finds whatever entry has
    // key 0.
    MurmurHash3_x86_32(name.data(), int(name.size()), 0, &hash);
    auto found = table.find(hash);
    if (found == table.end())
        return 0;
    if (text)
        *text = found->second;
    return 1;
}

}  // namespace base
