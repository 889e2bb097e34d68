#include "base/cached_item_builder.h"

#include <zlib.h>

#include <stdexcept>
#include <string>

#include "base/block_decipher.h"
#include "base/cached_data.h"

namespace base {

namespace {

void appendWord(std::vector<uint8_t>& out, uint32_t w) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(w >> (8 * i)));
}

std::vector<uint8_t> deflatePayload(std::span<const uint8_t> payload) {
    uLongf size = compressBound(uLong(payload.size()));
    std::vector<uint8_t> stream(size);
    const int result = compress2(stream.data(), &size, payload.data(), uLong(payload.size()), Z_BEST_COMPRESSION);
    if (result != Z_OK)
        throw std::runtime_error("compressing a cached item failed with zlib code " + std::to_string(result));
    stream.resize(size);
    return stream;
}

}  // namespace

std::vector<uint8_t> buildCachedItem(std::span<const uint8_t> payload, uint64_t key, bool deflate,
                                     const BlockCipherParams& params) {
    requireCachedDataCipher(params);
    if (deflate && payload.size() > kMaxCachedDataSize)
        throw std::invalid_argument("payload too large for a deflated cached item");

    std::vector<uint8_t> item;
    if (deflate) {
        item = deflatePayload(payload);
        appendWord(item, uint32_t(payload.size()));
    } else {
        item.assign(payload.begin(), payload.end());
    }
    item.push_back(deflate ? 1 : 0);

    // The pad count and the key follow the padding: 9 bytes.
    const size_t padCount = (8 - (item.size() + 9) % 8) % 8;
    item.insert(item.end(), padCount, 0);
    item.push_back(uint8_t(padCount));
    appendWord(item, uint32_t(key));
    appendWord(item, uint32_t(key >> 32));

    encipherCachedItem(item, key, params);
    return item;
}

void encipherCachedItem(std::span<uint8_t> item, uint64_t key, const BlockCipherParams& params) {
    requireCachedDataCipher(params);
    const CachedDataChain chain = cachedDataChainWords(key);
    blockEncipher(item, params.constants, chain.a, chain.b);
}

}  // namespace base
