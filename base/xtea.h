#pragma once
// XTEA, Needham and Wheeler's extended TEA with the standard delta
// 0x9E3779B9, is the block cipher of base/block_decipher.h with the
// constants its key schedule yields: cycle i (from 0, sum(i) = i * delta)
// enciphers with sum(i) + key[sum(i) & 3] and then sum(i + 1) +
// key[(sum(i + 1) >> 11) & 3], the block's first word being XTEA's v0. The
// slot files chain 32 cycles, the board's RAM records take 16 and the
// terminal link 4; all chain their blocks as that cipher does.
#include <array>
#include <cstdint>
#include <vector>

namespace base {

using XteaKey = std::array<uint32_t, 4>;

inline constexpr int kXteaFullCycles = 32;

// The 2 * cycles half-round constants of `cycles` cycles under the key, in
// the order blockDecipher, decipherBlock and their inverses take them.
std::vector<uint32_t> xteaConstants(const XteaKey& key, int cycles);

}  // namespace base
