/*
 * Pins down an in-place block cipher working on 8-byte blocks: its arithmetic on hand-worked
 * numbers, its built-in constant sets against stored enciphered texts, and its handling of
 * chaining, tails and bad input. The two directions use the same constants in opposite order, and
 * the same chaining words must be given to both, so most cases encipher a buffer, decipher it and
 * compare with the plain bytes. As both calls overwrite their buffer, the cases keep a separate
 * copy of whatever they compare with or need again.
 */
#include "base/block_decipher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// The standard fixes the sequence mt19937 gives for a seed, so a size and seed yield the same
// bytes on each run and a failure can be repeated. Each byte is the low 8 bits of one 32-bit
// output.
std::vector<uint8_t> randomBytes(size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::vector<uint8_t> bytes(size);
    for (auto& b : bytes)
        b = uint8_t(generator());
    return bytes;
}

TEST(BlockDecipher, OneHalfRoundSubtractsTheMixOfAFromB) {
    // a = 1, b = 3: F(1) = (16 ^ 0) + 1 = 17, 17 ^ 0x10 = 1, so b becomes 2.
    std::vector<uint8_t> block = {1, 0, 0, 0, 3, 0, 0, 0};
    const uint32_t constant[] = {0x10};
    // Each word is read low byte first, so {3, 0, 0, 0} is 3. Zero chaining words leave the
    // half-round's own result visible in the block.
    base::blockDecipher(block, constant, 0, 0);
    EXPECT_EQ(block, (std::vector<uint8_t>{1, 0, 0, 0, 2, 0, 0, 0}));
}

// Fixed enciphered texts: files made by the publishing tools must keep
// deciphering to the same bytes with the built-in sets.
TEST(BlockDecipher, BuiltInSetsDecipherTheFixedVectors) {
    // 32 characters, four whole blocks: the default tail rule throws on a length that is not a
    // multiple of 8.
    const std::vector<uint8_t> plain = bytesOf("The quick brown fox jumps over!!");
    struct Case {
        const char* what;
        const base::BlockCipherParams& params;
        uint32_t chainA, chainB;
        std::vector<uint8_t> enciphered;
    };
    const Case cases[] = {
        {"cached data",
         base::defaultCachedDataCipherParams(),
         0x01234567,
         0x89ABCDEF,
         {0xF9, 0x64, 0xB6, 0x6F, 0x97, 0xC2, 0x70, 0xDA, 0xCA, 0x72, 0x82, 0x0A, 0x0E, 0xE2, 0xD7, 0x94,
          0x84, 0x55, 0x07, 0x66, 0x1A, 0xAA, 0xE0, 0xB8, 0xF2, 0xAC, 0x76, 0x63, 0x17, 0x03, 0xE8, 0xCC}},
        {"configuration files",
         base::defaultConfigFileCipherParams(),
         base::defaultConfigFileCipherParams().initA,
         base::defaultConfigFileCipherParams().initB,
         {0x3F, 0x95, 0xB3, 0x04, 0xE2, 0xB0, 0x19, 0xA9, 0x88, 0xEC, 0x62, 0xBA, 0x7D, 0x2A, 0x2D, 0x4A,
          0x3C, 0x81, 0x87, 0xA8, 0x10, 0x85, 0x73, 0x65, 0x69, 0x81, 0xFD, 0x70, 0x96, 0xB8, 0xA3, 0x75}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> data = c.enciphered;
        base::blockDecipher(data, c.params.constants, c.chainA, c.chainB);
        EXPECT_EQ(data, plain) << c.what;
        // Starting again from the plain text checks enciphering on its own against the stored
        // bytes. A round trip alone would still pass if both directions changed in the same way.
        data = plain;
        base::blockEncipher(data, c.params.constants, c.chainA, c.chainB);
        EXPECT_EQ(data, c.enciphered) << c.what;
    }
}

TEST(BlockDecipher, BuiltInSetsHaveTheirHalfRoundCounts) {
    EXPECT_EQ(base::defaultCachedDataCipherParams().constants.size(), 4u);
    EXPECT_EQ(base::defaultConfigFileCipherParams().constants.size(), 32u);
}

TEST(BlockDecipher, EncipherAndDecipherRoundTrip) {
    // Three constants, an odd count: deciphering starts on b and alternates, so its last
    // half-round is on b too, and enciphering must start there. With an even count enciphering
    // starts on a.
    const base::BlockCipherParams odd{{0xDEADBEEF, 0x12345679, 0x0BADF00D}, 7, 9};
    const base::BlockCipherParams* sets[] = {&base::defaultCachedDataCipherParams(),
                                             &base::defaultConfigFileCipherParams(), &odd};
    for (const base::BlockCipherParams* params : sets) {
        for (size_t size : {0u, 8u, 16u, 64u, 4096u}) {
            const std::vector<uint8_t> plain = randomBytes(size, unsigned(size));
            std::vector<uint8_t> data = plain;
            base::blockEncipher(data, *params);
            // Zero bytes are accepted and stay zero bytes, so the "changed" check would fail for
            // that size.
            if (size > 0) {
                EXPECT_NE(data, plain) << size;
            }
            base::blockDecipher(data, *params);
            EXPECT_EQ(data, plain) << params->constants.size() << " constants, " << size << " bytes";
        }
    }
}

TEST(BlockDecipher, DamageSpoilsItsBlockAndEveryLaterOne) {
    const base::BlockCipherParams& params = base::defaultCachedDataCipherParams();
    const std::vector<uint8_t> plain = randomBytes(64, 3);
    std::vector<uint8_t> enciphered = plain;
    base::blockEncipher(enciphered, params);

    for (size_t block = 0; block < 8; ++block) {
        std::vector<uint8_t> damaged = enciphered;
        // Flips one bit in the block's second word; for block 2 that is byte 21.
        damaged[block * 8 + 5] ^= 0x20;
        base::blockDecipher(damaged, params);
        for (size_t other = 0; other < 8; ++other) {
            const bool same = std::equal(plain.begin() + other * 8, plain.begin() + other * 8 + 8,
                                         damaged.begin() + other * 8);
            // The chain carries damage through to the end, not just into the next block as in CBC.
            // With block 2 damaged, blocks 0 and 1 still match and blocks 2 to 7 must all differ.
            EXPECT_EQ(same, other < block) << "damage in block " << block << ", block " << other;
        }
    }
}

TEST(BlockDecipher, TheChainingWordsMatter) {
    const base::BlockCipherParams& params = base::defaultCachedDataCipherParams();
    const std::vector<uint8_t> plain = randomBytes(32, 4);
    std::vector<uint8_t> data = plain;
    base::blockEncipher(data, params.constants, 1, 2);
    // A copy takes the wrong chain, so the intact enciphered bytes remain for the right pair
    // below, which shows that the second chaining word alone made the difference.
    std::vector<uint8_t> wrongChain = data;
    base::blockDecipher(wrongChain, params.constants, 1, 3);
    EXPECT_NE(wrongChain, plain);
    base::blockDecipher(data, params.constants, 1, 2);
    EXPECT_EQ(data, plain);
}

// The remote configuration's payload and the terminal link leave the bytes
// after the last whole block plain; every other format refuses them.
TEST(BlockDecipher, ATailIsLeftAsItIsWhereTheFormatSaysSo) {
    const base::BlockCipherParams& params = base::defaultCachedDataCipherParams();
    // 21 bytes are two whole blocks and a tail of 5. The first 16, enciphered alone under the
    // strict rule, are the reference: a tail must not alter the blocks before it.
    const std::vector<uint8_t> plain = randomBytes(21, 6);
    std::vector<uint8_t> whole(plain.begin(), plain.begin() + 16);
    base::blockEncipher(whole, params.constants, 3, 4);
    std::vector<uint8_t> data = plain;
    base::blockEncipher(data, params.constants, 3, 4, base::BlockTail::LeftAsItIs);
    EXPECT_TRUE(std::equal(whole.begin(), whole.end(), data.begin()));
    EXPECT_TRUE(std::equal(plain.begin() + 16, plain.end(), data.begin() + 16));
    base::blockDecipher(data, params.constants, 3, 4, base::BlockTail::LeftAsItIs);
    EXPECT_EQ(data, plain);
    // Below 8 bytes there is no whole block, so the entire buffer is tail and stays plain.
    std::vector<uint8_t> shorter(plain.begin(), plain.begin() + 7);
    base::blockEncipher(shorter, params.constants, 3, 4, base::BlockTail::LeftAsItIs);
    EXPECT_TRUE(std::equal(shorter.begin(), shorter.end(), plain.begin()));
}

// A format that names its constants K1, K2 in enciphering order: K1 is the
// first half-round enciphering applies. a = 1, b = 3: a += F(3) ^ K1 with
// F(3) = 48 + 3 = 51 and K1 = 0x33 gives a = 1; then b += F(1) ^ K2 with
// F(1) = 17 and K2 = 0x10 gives b = 4.
TEST(BlockDecipher, ConstantsNamedInEncipheringOrderRunK1First) {
    const std::array<uint32_t, 2> named = {0x33, 0x10};
    // Sets are stored in deciphering order and enciphering walks them from the back, hence the
    // reversal. Without it 0x10 would be applied first and a would become 1 + (51 ^ 16) = 36.
    EXPECT_EQ(base::fromEncipheringOrder(named), (std::array<uint32_t, 2>{0x10, 0x33}));
    std::vector<uint8_t> block = {1, 0, 0, 0, 3, 0, 0, 0};
    base::blockEncipher(block, base::fromEncipheringOrder(named), 0, 0);
    EXPECT_EQ(block, (std::vector<uint8_t>{1, 0, 0, 0, 4, 0, 0, 0}));
}

TEST(BlockDecipher, RefusesPartialBlocksAndEmptyConstantSets) {
    const base::BlockCipherParams& params = base::defaultConfigFileCipherParams();
    for (size_t size : {1u, 7u, 9u, 12u, 15u}) {
        const std::vector<uint8_t> original = randomBytes(size, 5);
        std::vector<uint8_t> data = original;
        EXPECT_THROW(base::blockDecipher(data, params), std::invalid_argument) << size;
        EXPECT_THROW(base::blockEncipher(data, params), std::invalid_argument) << size;
        // A refusal must come before any byte is written. Sizes 9, 12 and 15 show this, since each
        // holds a whole block that could have been processed before the tail was noticed.
        EXPECT_EQ(data, original) << size;
    }
    // A whole block, so the size cannot be what is refused; with no constants there would be no
    // half-rounds to run.
    std::vector<uint8_t> block(8, 1);
    const base::BlockCipherParams none{{}, 0, 0};
    EXPECT_THROW(base::blockDecipher(block, none), std::invalid_argument);
    EXPECT_THROW(base::blockEncipher(block, none), std::invalid_argument);
    EXPECT_EQ(block, std::vector<uint8_t>(8, 1));
}

}  // namespace
