#pragma once
// XTEA with 32 cycles and the standard delta, in PCBC mode: each plain block
// is XORed with the chaining words before it is enciphered, and the next
// chaining words are that plain block XOR its cipher block. Blocks are two
// little-endian uint32 words.
#include <array>
#include <cstdint>
#include <span>

namespace board::xtea {

using Key = std::array<uint32_t, 4>;

inline constexpr int kPcbcCycles = 32;

// One block of two words with the standard delta and `cycles` cycles.
void encipherBlock(uint32_t& v0, uint32_t& v1, const Key& key, int cycles);
void decipherBlock(uint32_t& v0, uint32_t& v1, const Key& key, int cycles);

// In place; the length must be a multiple of 8 (std::invalid_argument otherwise).
void encipherPcbc(std::span<uint8_t> data, const Key& key, uint32_t chainA, uint32_t chainB);
void decipherPcbc(std::span<uint8_t> data, const Key& key, uint32_t chainA, uint32_t chainB);

}  // namespace board::xtea
