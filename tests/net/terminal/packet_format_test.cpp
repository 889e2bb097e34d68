// The packet format against independent references: zlib's CRC-32 and the
// XTEA routine as its authors published it, run with the link's cycle count;
// and a fixed vector of chained blocks.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "net/terminal/link_cipher.h"
#include "net/terminal/packet.h"
#include "net/terminal/packet_crc.h"
#include "tests/base/hex_bytes.h"
#include "tests/base/xtea_reference.h"

namespace vek::int_network {
namespace {

uint32_t zlibCrc(const std::string& bytes) {
    return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

uint32_t ourCrc(const std::string& bytes) {
    return packetCrc32({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
}

// Copies the word out, since a field may start at an odd offset where a direct read of a uint32_t
// would not be allowed. The result is in the host's byte order.
uint32_t wordAt(const std::string& bytes, size_t at) {
    uint32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// Takes the id by value, so when 0 is passed the id that sealing picks is not seen by the caller.
std::string sealed(const std::string& payload, uint8_t kind, uint32_t id) {
    std::string packet = makePacketBytes(payload, kind);
    sealPacketBytes(packet, kind, id);
    return packet;
}

// The bytes run 11, 48, 85 and so on modulo 256. As 37 is odd, the pattern repeats only after 256
// bytes, so swapped or shifted blocks show up in a comparison.
std::string payloadOf(size_t size) {
    std::string payload(size, '\0');
    for (size_t i = 0; i < size; ++i)
        payload[i] = static_cast<char>(i * 37 + 11);
    return payload;
}

// Puts the built-in key back after each test, because a test may set another one and sealing and
// opening use the key that is set at the time of the call.
class PacketFormat : public ::testing::Test {
protected:
    void TearDown() override { setLinkKey(builtInLinkKey()); }
};

TEST(PacketCrc, IsZlibsCrc32) {
    // 0xCBF43926 is the well-known check value of CRC-32 for these nine digits, so this line holds
    // without zlib.
    EXPECT_EQ(ourCrc("123456789"), 0xCBF43926u);
    for (const std::string& bytes : {std::string(), std::string(1, '\0'), std::string("\xff\xfe\x80", 3),
                                     payloadOf(13), payloadOf(10240)})
        EXPECT_EQ(ourCrc(bytes), zlibCrc(bytes)) << bytes.size() << " bytes";
}

// A first block, chained from zero, is XTEA as its authors published it, run
// with the link's cycle count.
TEST(LinkCipher, IsPublishedXteaWithTheLinksCycles) {
    const LinkKey keys[] = {{0, 0, 0, 0}, {0x00010203, 0x04050607, 0x08090A0B, 0x0C0D0E0F}, builtInLinkKey(),
                            {0xFFFFFFFF, 0x80000000, 1, 0xDEADBEEF}};
    const uint32_t blocks[][2] = {{0, 0}, {0x41424344, 0x45464748}, {0xFFFFFFFF, 0x12345678}};
    for (const LinkKey& key : keys) {
        for (const auto& block : blocks) {
            uint32_t expected[2] = {block[0], block[1]};
            cipher_test::referenceXteaEncipher(kLinkCipherCycles, expected, key.data());
            uint8_t bytes[8];
            // Both sides start from the same memory image of the two words, so the comparison of
            // bytes below holds whatever the host's byte order.
            std::memcpy(bytes, block, 8);
            encipherChained(bytes, key, 0, 0);
            EXPECT_EQ(cipher_test::hexOf(bytes, 8), cipher_test::hexOf(expected, 8));
            decipherChained(bytes, key, 0, 0);
            EXPECT_EQ(std::memcmp(bytes, block, 8), 0);
        }
    }
}

// Chained blocks under the built-in key, with a tail shorter than a block
// that stays as it is: what peers of earlier builds send and understand.
TEST(LinkCipher, ChainedBlocksGiveTheFixedVector) {
    const std::string plain = "terminal link packet";  // two blocks and four bytes
    std::string bytes = plain;
    // The span points into the string's own buffer, so both calls below work in place and the
    // string must not be resized between them.
    std::span<uint8_t> span(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
    encipherChained(span, builtInLinkKey(), 0x01234567, 0x89ABCDEF);
    // The last four bytes, 636B6574, are "cket" in the clear; the 16 bytes before them are the two
    // chained blocks.
    EXPECT_EQ(cipher_test::hexOf(bytes), "CF78CEC5EED0BCB2F663A0C9DFCBA2F8636B6574");
    decipherChained(span, builtInLinkKey(), 0x01234567, 0x89ABCDEF);
    EXPECT_EQ(bytes, plain);
}

// A packet adds 13 bytes to its payload: size (4), kind (1), id (4) and CRC (4). All but the size
// is enciphered in whole blocks of 8, and the rest stays plain. A payload of 12 gives 25 bytes; 25
// - 4 = 21 holds two blocks and leaves a tail of 5.
TEST_F(PacketFormat, LayoutAndPlainTailFollowTheSize) {
    struct Case {
        size_t payload, size, plainTail;
    };
    for (const Case& c : {Case{0, 13, 1}, Case{3, 16, 4}, Case{7, 20, 0}, Case{12, 25, 5}}) {
        const std::string payload = payloadOf(c.payload);
        std::string plain = makePacketBytes(payload, 1);
        uint32_t id = 77;
        std::string packet = plain;
        sealPacketBytes(packet, 1, id);
        ASSERT_EQ(packet.size(), c.size);
        EXPECT_EQ(wordAt(packet, 0), c.size) << "the size field is plain";
        // The plain packet with id and CRC, to compare the tail with.
        plain[4] = 1;
        std::memcpy(plain.data() + 5, &id, 4);
        // The CRC covers all that comes before it, the size field included, and is taken over the
        // plain bytes, so it has to be computed after kind and id are in place.
        const uint32_t crc = ourCrc(plain.substr(0, c.size - 4));
        std::memcpy(plain.data() + c.size - 4, &crc, 4);
        // With a payload of 12 the tail is the last payload byte and the CRC. With a payload of 7
        // there is no tail, and both substrings are empty.
        EXPECT_EQ(packet.substr(c.size - c.plainTail), plain.substr(c.size - c.plainTail));
        if (c.plainTail < 4)
            EXPECT_NE(packet.substr(4, c.size - 4 - c.plainTail), plain.substr(4, c.size - 4 - c.plainTail));
    }
}

TEST_F(PacketFormat, OpensWhatItSealed) {
    // The last size fills the packet up to the largest one allowed.
    for (size_t size : {size_t(0), size_t(1), size_t(7), size_t(8), size_t(100), kMaxPacketSize - kMinPacketSize}) {
        const std::string payload = payloadOf(size);
        std::string packet = sealed(payload, 2, 0xA1B2C3D4);
        uint8_t kind = 0;
        uint32_t id = 0;
        ASSERT_EQ(openPacket(packet, kind, id), kPacketOpened) << size;
        EXPECT_EQ(kind, 2);
        EXPECT_EQ(id, 0xA1B2C3D4u);
        // openPacket deciphers in place, so the payload is read from the same string that was
        // sealed.
        EXPECT_EQ(packetPayload(packet), payload);
    }
}

// Each call passes id 0 and so gets its own counter value. The id lies in the first enciphered
// block, which makes that block differ although the payloads are equal. The size fields are the
// same, hence the comparison from byte 4.
TEST_F(PacketFormat, EqualPayloadsDifferOnTheWire) {
    const std::string first = sealed("same", 1, 0);
    const std::string second = sealed("same", 1, 0);
    EXPECT_NE(first.substr(4), second.substr(4));
}

TEST_F(PacketFormat, AZeroIdTakesTheNextCounterValueAndAGivenIdStays) {
    std::string packet = makePacketBytes("x", 1);
    uint32_t first = 0;
    sealPacketBytes(packet, 1, first);
    packet = makePacketBytes("x", 1);
    uint32_t second = 0;
    sealPacketBytes(packet, 1, second);
    EXPECT_NE(first, 0u);
    // The counter skips 0 when it wraps, as 0 asks for a new id: after 0xFFFFFFFF comes 1.
    EXPECT_EQ(second, first + 1 == 0 ? 1u : first + 1);
    packet = makePacketBytes("x", 2);
    uint32_t given = 5;
    sealPacketBytes(packet, 2, given);
    EXPECT_EQ(given, 5u);
}

TEST_F(PacketFormat, RefusesShortIncompleteAndDamagedChunks) {
    // One byte less than the smallest packet, which has 13 bytes and an empty payload.
    std::string twelve(12, '\x20');
    uint8_t kind = 9;
    uint32_t id = 9;
    EXPECT_EQ(openPacket(twelve, kind, id), kPacketTooShort);

    // The size field says 27 + 13 = 40 bytes, but only 30 are there.
    std::string incomplete = sealed(payloadOf(27), 1, 0).substr(0, 30);
    EXPECT_EQ(openPacket(incomplete, kind, id), kPacketIncomplete);

    // Here the chunk itself is long enough at 20 bytes; it is the size field that claims less than
    // a packet can have. It must be refused before deciphering, which would change the chunk in
    // place.
    for (uint32_t size = 0; size < 13; ++size) {
        std::string chunk = payloadOf(20);
        std::memcpy(chunk.data(), &size, 4);
        const std::string before = chunk;
        EXPECT_EQ(openPacket(chunk, kind, id), kPacketTooShort) << size;
        EXPECT_EQ(chunk, before) << "nothing deciphered";
    }

    const std::string good = sealed(payloadOf(21), 1, 0);
    // Starts at bit 32, behind the size field, as a changed size could be refused for another
    // reason than the CRC. The packet has 34 bytes, 24 of them enciphered and 6 in the plain tail,
    // so the flips reach both.
    for (size_t bit = 32; bit < good.size() * 8; ++bit) {
        std::string damaged = good;
        damaged[bit / 8] = static_cast<char>(damaged[bit / 8] ^ (1 << (bit % 8)));
        EXPECT_EQ(openPacket(damaged, kind, id), kPacketBadCrc) << "bit " << bit;
    }

    // openPacket expects exactly one packet and does not cut a longer chunk down to its size
    // field. Joined packets have to be separated first, as PacketStream does.
    std::string joined = good + good;
    EXPECT_EQ(openPacket(joined, kind, id), kPacketBadCrc);
    EXPECT_EQ(kind, 9) << "kind and id stay untouched on failure";
    EXPECT_EQ(id, 9u);
}

TEST_F(PacketFormat, AnotherKeyCannotOpenThePacket) {
    std::string packet = sealed("secret", 1, 0);
    // The packet was sealed under the built-in key. A wrong key still deciphers to some bytes, so
    // the CRC is what tells that they are not the packet.
    setLinkKey({1, 2, 3, 4});
    uint8_t kind = 0;
    uint32_t id = 0;
    EXPECT_EQ(openPacket(packet, kind, id), kPacketBadCrc);
}

TEST_F(PacketFormat, LongPacketsChainFromTheirSizeBytes) {
    // The packet has 70013 bytes, 0x1117D, so its third size byte is 1. In a packet below 65536
    // bytes that byte would be 0, and a chain started from zero would pass unnoticed.
    const std::string payload = payloadOf(70000);
    uint32_t id = 3;
    std::string expected = makePacketBytes(payload, 1);
    expected[4] = 1;
    std::memcpy(expected.data() + 5, &id, 4);
    const uint32_t crc = ourCrc(expected.substr(0, expected.size() - 4));
    std::memcpy(expected.data() + expected.size() - 4, &crc, 4);
    ASSERT_EQ(static_cast<uint8_t>(expected[2]), 0x01);
    // Of the 70009 bytes behind the size field, 70008 make whole blocks and one stays plain. The
    // chain starts from 1 and 0, the upper two bytes of the size.
    encipherChained({reinterpret_cast<uint8_t*>(expected.data()) + 4, (expected.size() - 4) / 8 * 8}, builtInLinkKey(),
                    1, 0);
    EXPECT_EQ(sealed(payload, 1, 3), expected);
}

}  // namespace
}  // namespace vek::int_network
