#pragma once
// The chained 64-bit block cipher of every format of the terminal: cached
// data, enciphered ".z" configuration files, the kiosk credit's data blocks,
// the sealed flat-memory files, the back-office messages, the game board's
// packets, the remote configuration's payload and the cookie file; with the
// constants of XTEA's key schedule (base/xtea.h) also the slot files, the
// board's RAM and the terminal link. A block is 8 bytes read as two
// little-endian words (a, b); each half-round r (from 1) with constant Kr
// deciphers as
//   r odd:  b -= F(a) ^ Kr        r even: a -= F(b) ^ Kr
// with F(x) = ((x << 4) ^ (x >> 5)) + x, and enciphers with the same
// half-rounds undone from the last to the first. Blocks are chained: the plain
// words are the deciphered words XOR the chaining words, and the next
// chaining words are each plain word XOR its enciphered word, so damage
// anywhere spoils every later block, including a check value at the end.
// Each format differs only in its constants, its chaining start and what it
// does with a tail shorter than a block.
#include <array>
#include <cstddef>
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

// What a text whose length is no multiple of 8 means to a format.
enum class BlockTail {
    Refused,     // std::invalid_argument, the text unchanged
    LeftAsItIs,  // the bytes after the last whole block stay plain
};

// Deciphers `data` in place with one half-round per constant, chaining from
// (chainA, chainB). At least one constant is needed, and unless the tail is
// left as it is the length must be a multiple of 8; otherwise
// std::invalid_argument and `data` is unchanged.
void blockDecipher(std::span<uint8_t> data, std::span<const uint32_t> constants, uint32_t chainA, uint32_t chainB,
                   BlockTail tail = BlockTail::Refused);
// The same, chaining from the set's initial words.
void blockDecipher(std::span<uint8_t> data, const BlockCipherParams& params);

// One block of two words alone, without chaining (the game board's packets
// chain their bytes in a way of their own): the half-rounds from the first
// constant to the last when deciphering, from the last to the first when
// enciphering.
void decipherBlock(uint32_t& a, uint32_t& b, std::span<const uint32_t> constants);
void encipherBlock(uint32_t& a, uint32_t& b, std::span<const uint32_t> constants);

// The exact inverses.
void blockEncipher(std::span<uint8_t> data, std::span<const uint32_t> constants, uint32_t chainA, uint32_t chainB,
                   BlockTail tail = BlockTail::Refused);
void blockEncipher(std::span<uint8_t> data, const BlockCipherParams& params);

// The constants of a format that names them in the order enciphering applies
// them (its K1 the first half-round of enciphering), as the functions above
// take them: the same list backwards.
template <size_t N>
std::array<uint32_t, N> fromEncipheringOrder(const std::array<uint32_t, N>& constants) {
    std::array<uint32_t, N> out{};
    for (size_t i = 0; i < N; ++i)
        out[i] = constants[N - 1 - i];
    return out;
}

}  // namespace base
