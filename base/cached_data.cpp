#include "base/cached_data.h"

#include <climits>
#include <stdexcept>

#include "base/block_decipher.h"
#include "base/inflate_buffer.h"

namespace base {

namespace {

constexpr int kRejected = -1;
constexpr int kDecoded = 1;

constexpr size_t kKeySize = 8;
constexpr size_t kPadCountOffsetFromEnd = 9;  // the byte before the key
constexpr size_t kMaxPadCount = 7;
constexpr size_t kStoredTrailerSize = 10;     // flag, pad count, key
constexpr size_t kDeflatedTrailerSize = 14;   // U, flag, pad count, key

uint32_t loadWord(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

uint64_t loadKey(const uint8_t* p) { return uint64_t(loadWord(p)) | (uint64_t(loadWord(p + 4)) << 32); }

}  // namespace

CachedDataChain cachedDataChainWords(uint64_t key) {
    // The 64-bit finalising mix of MurmurHash3: a bijection in which every
    // key bit changes about half of the result bits, so that for two keys K, K'
    // the check can only pass by chance (K ^ mix(K) == K' ^ mix(K')).
    uint64_t h = key;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return {uint32_t(h), uint32_t(h >> 32)};
}

void requireCachedDataCipher(const BlockCipherParams& params) {
    if (params.constants.size() != kCachedDataHalfRounds)
        throw std::invalid_argument("the cached-data cipher needs exactly 4 constants");
}

int decodeCachedData(std::vector<uint8_t>& data, uint64_t key, const BlockCipherParams& params) {
    requireCachedDataCipher(params);
    const size_t length = data.size();
    if (length < 16 || length % 8 != 0)
        return kRejected;

    const CachedDataChain chain = cachedDataChainWords(key);
    blockDecipher(data, params.constants, chain.a, chain.b);

    if (loadKey(data.data() + length - kKeySize) != key)
        return kRejected;

    const size_t padCount = data[length - kPadCountOffsetFromEnd];
    if (padCount > kMaxPadCount)
        return kRejected;
    // Every size below is checked before it is subtracted, so no position can
    // wrap around and point outside the buffer.
    if (length < kStoredTrailerSize + padCount)
        return kRejected;
    const size_t flagOffset = length - kStoredTrailerSize - padCount;

    if (data[flagOffset] == 0) {
        data.resize(flagOffset);
        return kDecoded;
    }

    if (length < kDeflatedTrailerSize + padCount)
        return kRejected;
    const size_t streamLength = length - kDeflatedTrailerSize - padCount;
    const uint32_t uncompressedSize = loadWord(data.data() + streamLength);
    if (uncompressedSize > kMaxCachedDataSize)
        return kRejected;
    // No stream that inflates to at most kMaxCachedDataSize bytes is this long.
    if (streamLength > size_t(INT32_MAX))
        return kRejected;

    std::vector<uint8_t> payload(uncompressedSize, 0);
    inflateBuffer(data.data(), int32_t(streamLength), payload);
    data.swap(payload);
    return kDecoded;
}

}  // namespace base
