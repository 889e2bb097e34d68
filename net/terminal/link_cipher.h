#pragma once
// The link cipher of terminal packets: XTEA (base/xtea.h) cut to four
// cycles, chained block to block as the shared block cipher chains. All
// peers of a link share one 128-bit key; it is set once before any session
// starts (the network service does it from the parameter store) and only
// read afterwards, from any thread.
#include <array>
#include <cstdint>
#include <span>

namespace vek::int_network {

using LinkKey = std::array<uint32_t, 4>;

inline constexpr int kLinkCipherCycles = 4;

// The key of every peer that was given no other.
LinkKey builtInLinkKey();
// The key in use; the built-in one until setLinkKey.
LinkKey linkKey();
void setLinkKey(const LinkKey& key);

// In place over the whole 8-byte blocks of `bytes` (a shorter tail is left
// as it is), each block two little-endian words, PCBC-chained from the
// start value (chainY, chainZ).
void encipherChained(std::span<uint8_t> bytes, const LinkKey& key, uint32_t chainY, uint32_t chainZ);
void decipherChained(std::span<uint8_t> bytes, const LinkKey& key, uint32_t chainY, uint32_t chainZ);

}  // namespace vek::int_network
