#pragma once
// The chained 64-bit block cipher of cached data and enciphered ".z"
// configuration files. A block is 8 bytes read as two little-endian words
// (a, b); each half-round r (from 1) with constant Kr deciphers as
//   r odd:  b -= F(a) ^ Kr        r even: a -= F(b) ^ Kr
// with F(x) = ((x << 4) ^ (x >> 5)) + x. Blocks are chained: the plain words
// are the deciphered words XOR the chaining words, and the next chaining words
// are each plain word XOR its enciphered word, so damage anywhere spoils every
// later block, including a check value at the end.
#include <cstdint>
#include <span>
#include <vector>

namespace base {

// One constant per half-round and the initial chaining words. The built-in
// sets are settings defaults; the tools that make enciphered files must use
// the same values. They are secrets of the format: never log them.
struct BlockCipherParams {
    std::vector<uint32_t> constants;
    uint32_t initA = 0;
    uint32_t initB = 0;
};

// Cached items: four half-rounds. Their chaining words come from each item's
// own 64-bit key, so initA and initB of this set are not used.
const BlockCipherParams& defaultCachedDataCipherParams();
// ".z" configuration files: thirty-two half-rounds and two fixed chaining words.
const BlockCipherParams& defaultConfigFileCipherParams();
// The kiosk credit's data blocks: thirty-two half-rounds agreed with the
// kiosk service. Their chaining words come from the terminal's kiosk key
// words and the board serial number, so initA and initB are not used.
const BlockCipherParams& defaultKioskCipherParams();

// Deciphers `data` in place with one half-round per constant, chaining from
// (chainA, chainB). The length must be a multiple of 8 and at least one
// constant is needed; otherwise std::invalid_argument and `data` is unchanged.
void blockDecipher(std::span<uint8_t> data, std::span<const uint32_t> constants, uint32_t chainA, uint32_t chainB);
// The same, chaining from the set's initial words.
void blockDecipher(std::span<uint8_t> data, const BlockCipherParams& params);

// One block of two words alone, without chaining (the game board's packets
// chain their bytes in a way of their own): the half-rounds from the first
// constant to the last when deciphering, from the last to the first when
// enciphering.
void decipherBlock(uint32_t& a, uint32_t& b, std::span<const uint32_t> constants);
void encipherBlock(uint32_t& a, uint32_t& b, std::span<const uint32_t> constants);

// The exact inverses, for the tools and tests that make enciphered fixtures.
void blockEncipher(std::span<uint8_t> data, std::span<const uint32_t> constants, uint32_t chainA, uint32_t chainB);
void blockEncipher(std::span<uint8_t> data, const BlockCipherParams& params);

}  // namespace base
