/*
 * Checks three Murmur hash functions and the lookup of names by their hash. Fixed reference
 * numbers pin the hash results, with verificationValue folding 256 hashes into one number so that
 * a single comparison covers key lengths 0 to 255. Further tests cover the edges of the interface:
 * null empty keys, unaligned memory, 64-bit seeds and negative lengths. The lookup tests build
 * their tables with the murmur3 helper at seed 0, so they show that the lookup hashes names in the
 * same way.
 */
#include "base/murmur_hash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

uint32_t murmur3(const std::string& key, uint32_t seed) {
    uint32_t out = 0;
    base::MurmurHash3_x86_32(key.data(), int(key.size()), seed, &out);
    return out;
}

// The published verification procedure of the reference hash test suite:
// hash the keys {}, {0}, {0,1}, ... {0..254} with seed 256 - length, lay the
// results end to end (native byte order), hash that with seed 0 and read the
// first four bytes of the result as a little-endian number.
using HashInto = std::function<void(const void* key, int len, uint32_t seed, uint8_t* out)>;

// With 4-byte hashes the buffer holds 1024 bytes. Round i = 3 hashes the key {0,1,2} with seed 253
// and writes the result at offset 12.
uint32_t verificationValue(size_t hashBytes, const HashInto& hash) {
    uint8_t key[256];
    std::vector<uint8_t> hashes(hashBytes * 256);
    for (int i = 0; i < 256; ++i) {
        // The byte is stored before the call, but a length of i covers only the bytes before it,
        // so it first counts in the next round.
        key[i] = uint8_t(i);
        hash(key, i, uint32_t(256 - i), &hashes[size_t(i) * hashBytes]);
    }
    // Eight bytes leave room for the widest result, the 64-bit hash, although only the first four
    // are read.
    uint8_t result[8] = {};
    hash(hashes.data(), int(hashes.size()), 0, result);
    return uint32_t(result[0]) | (uint32_t(result[1]) << 8) | (uint32_t(result[2]) << 16) | (uint32_t(result[3]) << 24);
}

TEST(MurmurVerification, MatchesThePublishedValues) {
    EXPECT_EQ(verificationValue(
                  4, [](const void* k, int n, uint32_t s, uint8_t* out) { base::MurmurHash3_x86_32(k, n, s, out); }),
              0xB0F57EE3u);
    EXPECT_EQ(verificationValue(4,
                                [](const void* k, int n, uint32_t s, uint8_t* out) {
                                    // This function returns its hash instead of writing it, so the
                                    // adapter copies the bytes into the slot it was given.
                                    const uint32_t h = base::MurmurHash2(k, n, s);
                                    std::memcpy(out, &h, 4);
                                }),
              0x27864C1Eu);
    EXPECT_EQ(verificationValue(8,
                                [](const void* k, int n, uint32_t s, uint8_t* out) {
                                    const uint64_t h = base::MurmurHash64B(k, n, s);
                                    std::memcpy(out, &h, 8);
                                }),
              0xDD537C05u);
}

TEST(MurmurHash3, GivesKnownValuesForKnownStrings) {
    struct Case {
        std::string key;
        uint32_t seed;
        uint32_t expected;
    };
    // The key of four zero bytes needs an explicit length, since a literal would end at its first
    // zero. The keys "a" to "aaaa" take the hash through tails of one, two and three bytes and
    // then one full four-byte block.
    const Case cases[] = {
        {"", 0, 0},
        {"", 1, 0x514E28B7},
        {"", 0xFFFFFFFF, 0x81F16F39},
        {std::string(4, '\0'), 0, 0x2362F9DE},
        {"a", 0x9747B28C, 0x7FA09EA6},
        {"aa", 0x9747B28C, 0x5D211726},
        {"aaa", 0x9747B28C, 0x283E0130},
        {"aaaa", 0x9747B28C, 0x5A97808A},
        {"Hello, world!", 0x9747B28C, 0x24884CBA},
        {"The quick brown fox jumps over the lazy dog", 0x9747B28C, 0x2FA826CD},
    };
    for (const Case& c : cases)
        EXPECT_EQ(murmur3(c.key, c.seed), c.expected) << '"' << c.key << "\" seed " << c.seed;
}

TEST(MurmurHashes, EmptyKeyWithSeedZeroGivesZero) {
    EXPECT_EQ(base::MurmurHash2(nullptr, 0, 0), 0u);
    EXPECT_EQ(base::MurmurHash64B(nullptr, 0, 0), 0u);
    // Starts as non-zero, so a zero afterwards proves that the function wrote its result even for
    // an empty key.
    uint32_t out = 0xFFFFFFFF;
    base::MurmurHash3_x86_32(nullptr, 0, 0, &out);
    EXPECT_EQ(out, 0u);
}

TEST(MurmurHashes, ReadUnalignedKeysLikeAlignedOnes) {
    const std::string text = "an unaligned key of some length";
    // The buffer itself is 8-byte aligned, so offsets 1 to 7 are all misaligned for an 8-byte
    // read. The 31-byte text ends at byte 38 at the latest, and its odd length leaves a tail after
    // the last whole block.
    alignas(8) char buffer[64] = {};
    for (int offset = 1; offset < 8; ++offset) {
        std::memcpy(buffer + offset, text.data(), text.size());
        const char* shifted = buffer + offset;
        const int n = int(text.size());
        EXPECT_EQ(base::MurmurHash2(shifted, n, 7), base::MurmurHash2(text.data(), n, 7)) << offset;
        EXPECT_EQ(base::MurmurHash64B(shifted, n, 7), base::MurmurHash64B(text.data(), n, 7)) << offset;
        uint32_t a = 0, b = 0;
        base::MurmurHash3_x86_32(shifted, n, 7, &a);
        base::MurmurHash3_x86_32(text.data(), n, 7, &b);
        EXPECT_EQ(a, b) << offset;
    }
}

TEST(MurmurHash3, WritesThroughAnUnalignedOutPointer) {
    // The first byte is a guard in front of the result, which fills the other four exactly.
    uint8_t out[5] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    base::MurmurHash3_x86_32("abc", 3, 0, out + 1);
    uint32_t value = 0;
    std::memcpy(&value, out + 1, 4);
    EXPECT_EQ(value, murmur3("abc", 0));
    EXPECT_EQ(out[0], 0xAA);
}

TEST(MurmurHash64B, UsesBothHalvesOfTheSeed) {
    const char key[] = "seed halves";
    // The two seeds hold the same 1 in opposite halves. Merely adding the halves together would
    // make these hashes equal, and dropping the upper half would make the second equal to the one
    // for seed 0.
    const uint64_t low = base::MurmurHash64B(key, 11, 0x00000001);
    const uint64_t high = base::MurmurHash64B(key, 11, 0x100000000ull);
    EXPECT_NE(low, high);
    EXPECT_NE(base::MurmurHash64B(key, 11, 0), high);
}

TEST(MurmurHashes, RefuseANegativeLength) {
    const char key[] = "x";
    uint32_t out = 0;
    EXPECT_THROW(base::MurmurHash2(key, -1, 0), std::invalid_argument);
    EXPECT_THROW(base::MurmurHash64B(key, -4, 0), std::invalid_argument);
    EXPECT_THROW(base::MurmurHash3_x86_32(key, -1, 0, &out), std::invalid_argument);
}

TEST(HashTableFindString, FindsNamesByTheirSeedZeroHash) {
    // The table holds hashes and not the names themselves, so a lookup can succeed only by hashing
    // the name with the same seed.
    const base::HashedNameTable table = {
        {murmur3("/games/poker/main.lua", 0), "main script"},
        {murmur3("img/a.png", 0), "image"},
    };
    std::string text = "unchanged";
    EXPECT_EQ(base::hashTableFindString(table, "/games/poker/main.lua", &text), 1);
    EXPECT_EQ(text, "main script");
    // The text pointer may be left out when only the presence of the name matters.
    EXPECT_EQ(base::hashTableFindString(table, "img/a.png"), 1);

    text = "unchanged";
    EXPECT_EQ(base::hashTableFindString(table, "img/b.png", &text), 0);
    EXPECT_EQ(text, "unchanged");
}

TEST(HashTableFindString, EmptyTableFindsNothingAndLeavesTheTextAlone) {
    const base::HashedNameTable empty;
    std::string text = "unchanged";
    // The empty name hashes to 0 at seed 0, and even that value must not count as found in an
    // empty table.
    EXPECT_EQ(base::hashTableFindString(empty, "", &text), 0);
    EXPECT_EQ(base::hashTableFindString(empty, "anything", &text), 0);
    EXPECT_EQ(text, "unchanged");
}

TEST(HashTableFindString, HashesEveryByteOfTheName) {
    // The length is given so that the zero byte and the "b" belong to the name. A lookup that
    // stopped at the zero byte would hash just "a" and miss this entry.
    const std::string withNul("a\0b", 3);
    const base::HashedNameTable table = {{murmur3(withNul, 0), "with nul"}};
    EXPECT_EQ(base::hashTableFindString(table, withNul), 1);
    EXPECT_EQ(base::hashTableFindString(table, "a"), 0);
}

}  // namespace
