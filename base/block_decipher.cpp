#include "base/block_decipher.h"

#include <stdexcept>

namespace base {

namespace {

inline uint32_t mix(uint32_t x) { return ((x << 4) ^ (x >> 5)) + x; }

inline uint32_t loadWord(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline void storeWord(uint8_t* p, uint32_t w) {
    p[0] = uint8_t(w);
    p[1] = uint8_t(w >> 8);
    p[2] = uint8_t(w >> 16);
    p[3] = uint8_t(w >> 24);
}

// The whole blocks of `data`, after the checks every call makes.
std::span<uint8_t> wholeBlocks(std::span<uint8_t> data, std::span<const uint32_t> constants, BlockTail tail) {
    if (data.size() % 8 != 0 && tail == BlockTail::Refused)
        throw std::invalid_argument("block cipher data length is not a multiple of 8");
    if (constants.empty())
        throw std::invalid_argument("block cipher needs at least one constant");
    return data.first(data.size() / 8 * 8);
}

}  // namespace

// Half-rounds 1..N in order; index i holds the constant of half-round i + 1,
// so an even index is an odd half-round.
void decipherBlock(uint32_t& a, uint32_t& b, std::span<const uint32_t> constants) {
    for (size_t i = 0; i < constants.size(); ++i) {
        if (i % 2 == 0)
            b -= mix(a) ^ constants[i];
        else
            a -= mix(b) ^ constants[i];
    }
}

void encipherBlock(uint32_t& a, uint32_t& b, std::span<const uint32_t> constants) {
    for (size_t i = constants.size(); i-- > 0;) {
        if (i % 2 == 0)
            b += mix(a) ^ constants[i];
        else
            a += mix(b) ^ constants[i];
    }
}

void blockDecipher(std::span<uint8_t> text, std::span<const uint32_t> constants, uint32_t chainA, uint32_t chainB,
                   BlockTail tail) {
    const std::span<uint8_t> data = wholeBlocks(text, constants, tail);
    for (size_t offset = 0; offset < data.size(); offset += 8) {
        uint8_t* block = data.data() + offset;
        const uint32_t cipherA = loadWord(block);
        const uint32_t cipherB = loadWord(block + 4);
        uint32_t a = cipherA;
        uint32_t b = cipherB;
        decipherBlock(a, b, constants);
        const uint32_t plainA = a ^ chainA;
        const uint32_t plainB = b ^ chainB;
        storeWord(block, plainA);
        storeWord(block + 4, plainB);
        chainA = plainA ^ cipherA;
        chainB = plainB ^ cipherB;
    }
}

void blockEncipher(std::span<uint8_t> text, std::span<const uint32_t> constants, uint32_t chainA, uint32_t chainB,
                   BlockTail tail) {
    const std::span<uint8_t> data = wholeBlocks(text, constants, tail);
    for (size_t offset = 0; offset < data.size(); offset += 8) {
        uint8_t* block = data.data() + offset;
        const uint32_t plainA = loadWord(block);
        const uint32_t plainB = loadWord(block + 4);
        uint32_t a = plainA ^ chainA;
        uint32_t b = plainB ^ chainB;
        encipherBlock(a, b, constants);
        storeWord(block, a);
        storeWord(block + 4, b);
        chainA = plainA ^ a;
        chainB = plainB ^ b;
    }
}

void blockDecipher(std::span<uint8_t> data, const BlockCipherParams& params) {
    blockDecipher(data, params.constants, params.initA, params.initB);
}

void blockEncipher(std::span<uint8_t> data, const BlockCipherParams& params) {
    blockEncipher(data, params.constants, params.initA, params.initB);
}

}  // namespace base
