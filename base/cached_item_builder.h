#pragma once
// Makes enciphered cached items as decodeCachedData reads them, for the tools
// that publish bundles and cache files and for test fixtures.
#include <cstdint>
#include <span>
#include <vector>

#include "base/block_decipher.h"

namespace base {

// Lays out `payload` as a cached item (deflated with zlib when `deflate` is
// set, with U = payload size and flag 1; otherwise stored with flag 0; zero
// padding up to a multiple of 8) and enciphers it under `key`.
// A payload too large to be decoded again is refused with std::invalid_argument.
std::vector<uint8_t> buildCachedItem(std::span<const uint8_t> payload, uint64_t key, bool deflate,
                                     const BlockCipherParams& params = defaultCachedDataCipherParams());

// Enciphers an item that is already laid out (any trailer, valid or not) in
// place under `key`; its length must be a multiple of 8 (std::invalid_argument).
void encipherCachedItem(std::span<uint8_t> item, uint64_t key,
                        const BlockCipherParams& params = defaultCachedDataCipherParams());

}  // namespace base
