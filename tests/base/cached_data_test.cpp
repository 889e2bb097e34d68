#include "base/cached_data.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/cached_item_builder.h"
#include "tests/support/zlib_stream.h"

namespace {

constexpr uint64_t kKey = 0x0123456789ABCDEFull;

std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<uint8_t> patternBytes(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t((i * 7) % 23);
    return bytes;
}

using test_support::zlibCompress;

void appendWord(std::vector<uint8_t>& out, uint32_t w) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(w >> (8 * i)));
}

void appendKey(std::vector<uint8_t>& out, uint64_t key) {
    appendWord(out, uint32_t(key));
    appendWord(out, uint32_t(key >> 32));
}

// A deciphered item laid out by hand, so that trailers the builder would
// never make can be tried: body, U (when given), flag, padding of `padCount`
// bytes 0xEE, the pad count byte, the key.
std::vector<uint8_t> plainItem(const std::vector<uint8_t>& body, std::optional<uint32_t> uncompressedSize, uint8_t flag,
                               uint8_t padCount, uint64_t key = kKey) {
    std::vector<uint8_t> item = body;
    if (uncompressedSize)
        appendWord(item, *uncompressedSize);
    item.push_back(flag);
    item.insert(item.end(), padCount, 0xEE);
    item.push_back(padCount);
    appendKey(item, key);
    return item;
}

std::vector<uint8_t> enciphered(std::vector<uint8_t> plain, uint64_t key = kKey) {
    base::encipherCachedItem(plain, key);
    return plain;
}

// A deflated layout of `stream` with U = `uncompressedSize`, padded to a
// multiple of 8; deflatedItem enciphers it.
std::vector<uint8_t> deflatedPlain(const std::vector<uint8_t>& stream, uint32_t uncompressedSize, uint8_t flag = 1) {
    const size_t unpadded = stream.size() + 4 + 1 + 1 + 8;
    return plainItem(stream, uncompressedSize, flag, uint8_t((8 - unpadded % 8) % 8));
}

std::vector<uint8_t> deflatedItem(const std::vector<uint8_t>& stream, uint32_t uncompressedSize, uint8_t flag = 1) {
    return enciphered(deflatedPlain(stream, uncompressedSize, flag));
}

TEST(DecodeCachedData, GivesBackWhatTheBuilderStored) {
    for (bool deflate : {false, true}) {
        for (size_t size : {0u, 1u, 5u, 6u, 7u, 8u, 9u, 100u, 5000u}) {
            const std::vector<uint8_t> payload = patternBytes(size);
            std::vector<uint8_t> data = base::buildCachedItem(payload, kKey, deflate);
            ASSERT_EQ(data.size() % 8, 0u);
            EXPECT_EQ(base::decodeCachedData(data, kKey), 1) << size << (deflate ? " deflated" : " stored");
            EXPECT_EQ(data, payload) << size << (deflate ? " deflated" : " stored");
        }
    }
}

TEST(DecodeCachedData, RejectsLengthsThatAreNoItemWithoutTouchingThem) {
    for (size_t size : {0u, 1u, 8u, 15u, 20u, 23u, 33u}) {
        const std::vector<uint8_t> original = patternBytes(size);
        std::vector<uint8_t> data = original;
        EXPECT_EQ(base::decodeCachedData(data, kKey), -1) << size;
        EXPECT_EQ(data, original) << size;
    }
}

// Keys close to the right one matter most: chaining straight from the key's
// halves let every one of these pass with a corrupted payload.
TEST(DecodeCachedData, RejectsEveryOtherKey) {
    const uint64_t wrongKeys[] = {kKey + 1, kKey - 1, kKey ^ 1, kKey ^ (1ull << 31), kKey ^ (1ull << 32),
                                  kKey ^ (1ull << 63), ~kKey, 0, 0xFFFFFFFFFFFFFFFFull, kKey ^ 0xFF000000FFull};
    for (bool deflate : {false, true}) {
        for (size_t size : {0u, 7u, 30u, 200u}) {
            const std::vector<uint8_t> item = base::buildCachedItem(patternBytes(size), kKey, deflate);
            for (uint64_t wrong : wrongKeys) {
                std::vector<uint8_t> data = item;
                int result = 0;
                try {
                    result = base::decodeCachedData(data, wrong);
                } catch (const std::runtime_error& e) {
                    ADD_FAILURE() << "the key check let the item through to inflate: " << e.what();
                }
                EXPECT_EQ(result, -1) << std::hex << wrong << std::dec << ", " << size
                                      << (deflate ? " deflated" : " stored");
            }
        }
    }
}

TEST(DecodeCachedData, RejectsAnotherConstantSet) {
    const std::vector<uint8_t> item = base::buildCachedItem(bytesOf("payload"), kKey, false);
    const base::BlockCipherParams other{{1, 2, 3, 4}, 0, 0};
    std::vector<uint8_t> data = item;
    EXPECT_EQ(base::decodeCachedData(data, kKey, other), -1);
    data = base::buildCachedItem(bytesOf("payload"), kKey, false, other);
    EXPECT_EQ(base::decodeCachedData(data, kKey, other), 1);
    EXPECT_EQ(data, bytesOf("payload"));
}

TEST(DecodeCachedData, RejectsItemsWhoseTrailerIsImpossible) {
    std::vector<uint8_t> sevenPadsIn16 = patternBytes(7);  // no room for the flag
    sevenPadsIn16.push_back(7);
    appendKey(sevenPadsIn16, kKey);
    std::vector<uint8_t> deflatedIn16 = {0x11, 0x22, 0x33, 1, 0xEE, 0xEE, 0xEE, 3};  // U would start before 0
    appendKey(deflatedIn16, kKey);
    std::vector<uint8_t> padCount255 = patternBytes(7);
    padCount255.push_back(255);
    appendKey(padCount255, kKey);

    struct Case {
        const char* what;
        std::vector<uint8_t> plain;
    };
    const Case cases[] = {
        {"pad count 8", plainItem(patternBytes(6), std::nullopt, 0, 8)},
        {"pad count 255", padCount255},
        {"16 bytes with pad count 7", sevenPadsIn16},
        {"deflated trailer larger than the item", deflatedIn16},
        {"U of 50000001", deflatedPlain(zlibCompress(bytesOf("abc")), 50000001)},
        {"U of 0xFFFFFFFF", deflatedPlain(zlibCompress(bytesOf("abc")), 0xFFFFFFFF)},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.plain.size() % 8, 0u) << c.what;
        std::vector<uint8_t> data = enciphered(c.plain);
        EXPECT_EQ(base::decodeCachedData(data, kKey), -1) << c.what;
        // A rejected item is left deciphered for the caller to discard.
        EXPECT_EQ(data, c.plain) << c.what;
    }
}

TEST(DecodeCachedData, CutsAStoredItemBeforeItsTrailer) {
    const std::vector<uint8_t> payload = bytesOf("eleven byte");
    std::vector<uint8_t> data = enciphered(plainItem(payload, std::nullopt, 0, 3));
    ASSERT_EQ(data.size(), 24u);
    EXPECT_EQ(base::decodeCachedData(data, kKey), 1);
    EXPECT_EQ(data, payload);

    // The smallest item: a trailer that fills all 16 bytes, nothing before it.
    data = enciphered(plainItem({}, std::nullopt, 0, 6));
    ASSERT_EQ(data.size(), 16u);
    EXPECT_EQ(base::decodeCachedData(data, kKey), 1);
    EXPECT_TRUE(data.empty());
}

TEST(DecodeCachedData, TreatsAnyNonZeroFlagAsDeflated) {
    const std::vector<uint8_t> payload = bytesOf("flagged payload");
    for (uint8_t flag : {uint8_t(1), uint8_t(0x80), uint8_t(0xFF)}) {
        std::vector<uint8_t> data = deflatedItem(zlibCompress(payload), uint32_t(payload.size()), flag);
        EXPECT_EQ(base::decodeCachedData(data, kKey), 1) << int(flag);
        EXPECT_EQ(data, payload) << int(flag);
    }
}

TEST(DecodeCachedData, FillsTheRestOfUWithZerosWhenTheStreamEndsEarly) {
    const std::vector<uint8_t> payload = bytesOf("short");
    std::vector<uint8_t> data = deflatedItem(zlibCompress(payload), 15);
    EXPECT_EQ(base::decodeCachedData(data, kKey), 1);
    std::vector<uint8_t> expected = payload;
    expected.resize(15, 0);
    EXPECT_EQ(data, expected);
}

TEST(DecodeCachedData, AcceptsTheLargestDeclaredSize) {
    std::vector<uint8_t> data = deflatedItem(zlibCompress(bytesOf("abc")), 50000000);
    ASSERT_EQ(base::decodeCachedData(data, kKey), 1);
    ASSERT_EQ(data.size(), 50000000u);
    EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.begin() + 3), bytesOf("abc"));
    EXPECT_TRUE(std::all_of(data.begin() + 3, data.end(), [](uint8_t b) { return b == 0; }));

    data = deflatedItem(zlibCompress(bytesOf("abc")), 50000001);
    EXPECT_EQ(base::decodeCachedData(data, kKey), -1);
}

TEST(DecodeCachedData, RaisesTheInflateErrorForBadStreams) {
    const std::vector<uint8_t> payload = patternBytes(300);
    std::vector<uint8_t> badHeader = zlibCompress(payload);
    badHeader[0] ^= 0xFF;
    struct Case {
        const char* what;
        std::vector<uint8_t> item;
    };
    const Case cases[] = {
        {"U smaller than the stream", deflatedItem(zlibCompress(payload), 299)},
        {"U of 0", deflatedItem(zlibCompress(payload), 0)},
        {"damaged stream", deflatedItem(badHeader, 300)},
        {"stored bytes marked deflated", deflatedItem(payload, 300)},
        {"empty stream", enciphered(plainItem({}, 0, 1, 2))},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> data = c.item;
        try {
            base::decodeCachedData(data, kKey);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()).rfind("Exception during zlib decompression: (", 0), 0u)
                << c.what << ": " << e.what();
        }
    }
}

TEST(DecodeCachedData, RejectsAnItemWithAnyByteDamaged) {
    for (bool deflate : {false, true}) {
        const std::vector<uint8_t> item = base::buildCachedItem(bytesOf("a payload of some length"), kKey, deflate);
        for (size_t i = 0; i < item.size(); ++i) {
            for (uint8_t bit : {uint8_t(0x01), uint8_t(0x80)}) {
                std::vector<uint8_t> data = item;
                data[i] ^= bit;
                EXPECT_EQ(base::decodeCachedData(data, kKey), -1)
                    << "byte " << i << (deflate ? " deflated" : " stored");
            }
        }
    }
}

TEST(CachedItemBuilder, RefusesWhatCouldNotBeDecoded) {
    EXPECT_THROW(base::buildCachedItem(std::vector<uint8_t>(size_t(base::kMaxCachedDataSize) + 1), kKey, true),
                 std::invalid_argument);
    std::vector<uint8_t> partial(12);
    EXPECT_THROW(base::encipherCachedItem(partial, kKey), std::invalid_argument);
}

TEST(CachedDataCipher, NeedsExactlyFourConstants) {
    std::vector<uint8_t> data = base::buildCachedItem(bytesOf("x"), kKey, false);
    for (const base::BlockCipherParams& params :
         {base::BlockCipherParams{{1, 2, 3}, 0, 0}, base::BlockCipherParams{{1, 2, 3, 4, 5}, 0, 0},
          base::defaultConfigFileCipherParams()}) {
        std::vector<uint8_t> copy = data;
        EXPECT_THROW(base::decodeCachedData(copy, kKey, params), std::invalid_argument);
        EXPECT_EQ(copy, data);
        EXPECT_THROW(base::buildCachedItem(bytesOf("x"), kKey, false, params), std::invalid_argument);
    }
}

}  // namespace
