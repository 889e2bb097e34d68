/*
 * Enciphers and deciphers data in place, in blocks of two 32-bit words under a key of four. The
 * Pcbc functions split the data into blocks, chain them and call the block functions for each one.
 * Both directions need the same key, cycle count and starting chain words, or the plain text does
 * not come back.
 */
#include "board/memory/xtea_pcbc.h"

#include <cstring>
#include <stdexcept>

namespace board::xtea {
namespace {

constexpr uint32_t kDelta = 0x9E3779B9;

}  // namespace

void encipherBlock(uint32_t& v0, uint32_t& v1, const Key& key, int cycles) {
    uint32_t sum = 0;
    for (int i = 0; i < cycles; ++i) {
        v0 += (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + key[sum & 3]);
        sum += kDelta;
        v1 += (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + key[(sum >> 11) & 3]);
    }
}

void decipherBlock(uint32_t& v0, uint32_t& v1, const Key& key, int cycles) {
    // The sum that encipherBlock ends with, modulo 2^32; from there each step is undone in reverse
    // order.
    uint32_t sum = kDelta * static_cast<uint32_t>(cycles);
    for (int i = 0; i < cycles; ++i) {
        v1 -= (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + key[(sum >> 11) & 3]);
        sum -= kDelta;
        v0 -= (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + key[sum & 3]);
    }
}

namespace {

void checkLength(std::span<uint8_t> data) {
    // An empty span passes; a length of 12 throws before any byte has changed.
    if (data.size() % 8 != 0)
        throw std::invalid_argument("xtea: length not a multiple of 8");
}

uint32_t word(const uint8_t* at) {
    uint32_t value;
    std::memcpy(&value, at, 4);
    return value;
}

void putWord(uint8_t* at, uint32_t value) { std::memcpy(at, &value, 4); }

}  // namespace

void encipherPcbc(std::span<uint8_t> data, const Key& key, uint32_t chainA, uint32_t chainB) {
    checkLength(data);
    for (size_t at = 0; at < data.size(); at += 8) {
        const uint32_t plainA = word(&data[at]), plainB = word(&data[at + 4]);
        uint32_t a = plainA ^ chainA, b = plainB ^ chainB;
        encipherBlock(a, b, key, kPcbcCycles);
        putWord(&data[at], a);
        putWord(&data[at + 4], b);
        // Plain and cipher text of this block both enter the next, which is why the plain words
        // were copied before the write.
        chainA = plainA ^ a;
        chainB = plainB ^ b;
    }
}

void decipherPcbc(std::span<uint8_t> data, const Key& key, uint32_t chainA, uint32_t chainB) {
    checkLength(data);
    for (size_t at = 0; at < data.size(); at += 8) {
        const uint32_t cipherA = word(&data[at]), cipherB = word(&data[at + 4]);
        uint32_t a = cipherA, b = cipherB;
        decipherBlock(a, b, key, kPcbcCycles);
        a ^= chainA;
        b ^= chainB;
        putWord(&data[at], a);
        putWord(&data[at + 4], b);
        // By now a is the plain word, so this is the chain value encipherPcbc used.
        chainA = a ^ cipherA;
        chainB = b ^ cipherB;
    }
}

}  // namespace board::xtea
