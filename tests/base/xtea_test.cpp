// XTEA as the shared block cipher with its key schedule's constants: the
// published test vectors at its full 32 cycles, the authors' routine at the
// shortened cycle counts the formats use, and the chaining.
#include "base/xtea.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/block_decipher.h"
#include "tests/base/xtea_reference.h"

namespace {

// Runs each vector both ways. The two block functions work in place, so deciphering starts from
// the words that enciphering left and has to arrive back at the plain ones.
TEST(Xtea, MatchesThePublishedVectors) {
    struct Row {
        base::XteaKey key;
        uint32_t plain[2], cipher[2];
    };
    const base::XteaKey counting = {0x00010203, 0x04050607, 0x08090A0B, 0x0C0D0E0F};
    const base::XteaKey zero = {0, 0, 0, 0};
    const Row rows[] = {
        {counting, {0x41424344, 0x45464748}, {0x497DF3D0, 0x72612CB5}},
        {counting, {0x41414141, 0x41414141}, {0xE78F2D13, 0x744341D8}},
        {counting, {0x5A5B6E27, 0x8948D77F}, {0x41414141, 0x41414141}},
        {zero, {0x41424344, 0x45464748}, {0xA0390589, 0xF8B8EFA5}},
        {zero, {0x41414141, 0x41414141}, {0xED23375A, 0x821A8C2D}},
        {zero, {0x70E1225D, 0x6E4E7655}, {0x41414141, 0x41414141}},
        {zero, {0, 0}, {0xDEE9D4D8, 0xF7131ED9}},
    };
    for (const Row& row : rows) {
        const std::vector<uint32_t> constants = base::xteaConstants(row.key, base::kXteaFullCycles);
        // Each cycle uses two constants, one for each half of the block, so 32 cycles need 64. A
        // wrong length ends the test here, before the schedule is used.
        ASSERT_EQ(constants.size(), 64u);
        uint32_t a = row.plain[0], b = row.plain[1];
        base::encipherBlock(a, b, constants);
        EXPECT_EQ(a, row.cipher[0]) << std::hex << row.plain[0];
        EXPECT_EQ(b, row.cipher[1]) << std::hex << row.plain[0];
        base::decipherBlock(a, b, constants);
        EXPECT_EQ(a, row.plain[0]);
        EXPECT_EQ(b, row.plain[1]);
    }
}

TEST(Xtea, EveryCycleCountIsTheAuthorsRoutine) {
    // The large key words make the additions wrap at 32 bits. In the last key's first cycle the
    // second half adds key[3] to the sum: 0x9E3779B9 + 0xDEADBEEF leaves 0x7CE538A8.
    const base::XteaKey keys[] = {{0, 0, 0, 0}, {0x00010203, 0x04050607, 0x08090A0B, 0x0C0D0E0F},
                                  {0xFFFFFFFF, 0x80000000, 1, 0xDEADBEEF}};
    const uint32_t blocks[][2] = {{0, 0}, {0x41424344, 0x45464748}, {0xFFFFFFFF, 0x12345678}};
    // A single cycle can be followed by hand: with the zero key and the zero block the first word
    // stays 0 and the second becomes 0x9E3779B9.
    for (const unsigned cycles : {1u, 4u, 16u, 32u}) {
        for (const base::XteaKey& key : keys) {
            // The constants depend on the key and the cycle count but not on the block, so one
            // schedule serves all the blocks below.
            const std::vector<uint32_t> constants = base::xteaConstants(key, int(cycles));
            for (const auto& block : blocks) {
                uint32_t expected[2] = {block[0], block[1]};
                cipher_test::referenceXteaEncipher(cycles, expected, key.data());
                uint32_t a = block[0], b = block[1];
                base::encipherBlock(a, b, constants);
                EXPECT_EQ(a, expected[0]) << cycles << " cycles";
                EXPECT_EQ(b, expected[1]) << cycles << " cycles";
                base::decipherBlock(a, b, constants);
                EXPECT_EQ(a, block[0]);
                EXPECT_EQ(b, block[1]);
            }
        }
    }
}

// Chained from zero, the first block is the plain cipher; each later block
// is enciphered after the XOR with the previous plain and enciphered block.
TEST(Xtea, ChainedBlocksFollowTheSharedChaining) {
    const base::XteaKey key = {0x00010203, 0x04050607, 0x08090A0B, 0x0C0D0E0F};
    const std::vector<uint32_t> constants = base::xteaConstants(key, base::kXteaFullCycles);
    // Both blocks hold the same words. Without chaining they would also come out the same, so the
    // expectations on the second block would fail.
    const uint32_t plain[4] = {0x41424344, 0x45464748, 0x41424344, 0x45464748};
    uint8_t bytes[16];
    std::memcpy(bytes, plain, sizeof bytes);
    base::blockEncipher(bytes, constants, 0, 0);
    uint32_t words[4];
    std::memcpy(words, bytes, sizeof words);
    EXPECT_EQ(words[0], 0x497DF3D0u);
    EXPECT_EQ(words[1], 0x72612CB5u);
    // The two plain blocks are equal and cancel out here, so the routine is given the first
    // enciphered block itself, 0x497DF3D0 and 0x72612CB5. With other plain words their XOR would
    // take part too.
    uint32_t second[2] = {plain[2] ^ plain[0] ^ words[0], plain[3] ^ plain[1] ^ words[1]};
    cipher_test::referenceXteaEncipher(32, second, key.data());
    EXPECT_EQ(words[2], second[0]);
    EXPECT_EQ(words[3], second[1]);
    // Deciphering has to begin from the same two zeros as enciphering, since the first block has
    // no predecessor to take its chaining from.
    base::blockDecipher(bytes, constants, 0, 0);
    EXPECT_EQ(std::memcmp(bytes, plain, sizeof bytes), 0);
}

}  // namespace
