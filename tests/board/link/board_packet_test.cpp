// Packets, their cipher and CRC, records and SAS groups.
#include <gtest/gtest.h>

#include <random>

#include "base/params_settings.h"
#include "board/link/board_packet.h"
#include "sas/codec/crc16.h"

namespace board::packet {
namespace {

// Encoding and decoding must use the same round constants, so the cases that go through whole
// messages take them from here. The fixed-vector case brings its own, so its expected bytes don't
// depend on the default parameters.
const Rounds& rounds() { return base::defaultBoardLinkParams().packetRounds; }

TEST(BoardPacket, HeartbeatAndOutputsMakeNineteenBytesWithAZeroCrcOverAll) {
    std::vector<uint8_t> area;
    appendRecord(area, kHeartbeat, std::vector<uint8_t>(8, 7));
    appendRecord(area, kOutputs, std::vector<uint8_t>{1, 2, 3});
    // Each record costs a type byte and a length byte besides its payload: 2 + 8 for the heartbeat
    // and 2 + 3 for the outputs.
    ASSERT_EQ(area.size(), 15u);
    const auto message = encode(area, rounds());
    // One length byte, the 15 area bytes padded to 16, and two CRC bytes. The length byte keeps
    // the unpadded 15, which is how the receiver knows to drop the padding.
    EXPECT_EQ(message.size(), 19u);
    EXPECT_EQ(message[0], 15);
    // Running the CRC on over its own stored bytes leaves zero, so a receiver can check a message
    // in one pass.
    EXPECT_EQ(sas::crc16(message.data(), message.size()), 0);
}

TEST(BoardPacket, EveryAreaLengthComesBackAsItWent) {
    // The fixed seed makes each run repeat the same areas. A one-byte area could encipher to
    // itself by chance, and the inequality below would then fail at random.
    std::mt19937 random(23);
    for (size_t length = 0; length <= 200; ++length) {
        std::vector<uint8_t> area(length);
        for (auto& b : area)
            b = uint8_t(random());
        auto message = encode(area, rounds());
        if (length > 0)
            ASSERT_NE(std::vector<uint8_t>(message.begin() + 1, message.begin() + 1 + long(length)), area) << length;
        std::span<const uint8_t> back;
        ASSERT_TRUE(decode(message, rounds(), back));
        EXPECT_EQ(std::vector<uint8_t>(back.begin(), back.end()), area) << length;
    }
}

// The board deciphers with its own firmware: the bytes of a known area under
// known constants must stay what they are.
TEST(BoardPacket, CipherGivesTheBoardsBytes) {
    const Rounds k{0x01234567u, 0x89ABCDEFu, 0xDEADBEEFu, 0x0BADF00Du};
    std::vector<uint8_t> area(24);
    for (size_t i = 0; i < area.size(); ++i)
        area[i] = uint8_t(i * 7 + 1);
    const std::vector<uint8_t> plain = area;
    encipherArea(area, k);
    const std::vector<uint8_t> expected = {0xB4, 0x1E, 0x13, 0xA8, 0x88, 0x30, 0x79, 0xF6, 0x79, 0xD7, 0x1E, 0x95,
                                           0x04, 0xD5, 0x3D, 0x71, 0xF9, 0x88, 0x1D, 0x9F, 0x5D, 0x8F, 0xAD, 0xF1};
    EXPECT_EQ(area, expected);
    decipherArea(area, k);
    EXPECT_EQ(area, plain);
}

TEST(BoardPacket, AnyFlippedBitFailsTheCrc) {
    std::vector<uint8_t> area(20, 0x42);
    const auto good = encode(area, rounds());
    // Covers the length byte and the CRC bytes as well as the area. Bit 13, for example, is mask
    // 0x20 in byte 1.
    for (size_t bit = 0; bit < good.size() * 8; ++bit) {
        auto bad = good;
        bad[bit / 8] ^= uint8_t(1u << (bit % 8));
        std::span<const uint8_t> back;
        EXPECT_FALSE(decode(bad, rounds(), back)) << bit;
    }
}

TEST(BoardPacket, ShortRepliesAndOverlongLengthsStayInsideTheBytes) {
    std::span<const uint8_t> back;
    // Three bytes is the least a message can have: a zero length and the CRC, as the empty area
    // below shows.
    std::vector<uint8_t> two = {0, 0};
    EXPECT_FALSE(decode(two, rounds(), back));
    auto empty = encode({}, rounds());
    ASSERT_EQ(empty.size(), 3u);
    ASSERT_TRUE(decode(empty, rounds(), back));
    EXPECT_TRUE(back.empty());
    // A length byte that claims more than was sent gives only what came.
    std::vector<uint8_t> area(8, 1);
    auto message = encode(area, rounds());
    message[0] = 200;
    // The CRC is made again over the changed length, low byte first, so decoding gets past the CRC
    // check and the length limit itself is tested.
    const uint16_t crc = sas::crc16(message.data(), message.size() - 2);
    message[message.size() - 2] = uint8_t(crc);
    message[message.size() - 1] = uint8_t(crc >> 8);
    ASSERT_TRUE(decode(message, rounds(), back));
    EXPECT_EQ(back.size(), 8u);
}

TEST(BoardPacket, RecordsStopAtOneThatRunsPastTheArea) {
    std::vector<uint8_t> area;
    appendRecord(area, kInputs, std::vector<uint8_t>{1, 2, 3});
    appendRecord(area, kCounters, std::vector<uint8_t>{});
    // This record claims 9 payload bytes but only one follows. The walk returns false, yet the two
    // whole records before it, one of them empty, have already been handed over.
    area.insert(area.end(), {kSas, 9, 1});
    std::vector<uint8_t> types;
    EXPECT_FALSE(forEachRecord(area, [&](uint8_t type, std::span<const uint8_t>) { types.push_back(type); }));
    EXPECT_EQ(types, (std::vector<uint8_t>{kInputs, kCounters}));
}

struct RoomCase {
    unsigned credit;
    size_t room;
};

TEST(SasGroups, RoomFollowsTheCredit) {
    // Each group of up to eight items needs one flag byte more: credit 9 takes 9 + 2 = 11 bytes.
    // The room stops at 18, two full groups, however large the credit.
    for (const RoomCase c : {RoomCase{0, 0}, {1, 2}, {5, 6}, {8, 9}, {9, 11}, {15, 17}, {16, 18}, {20, 18}, {255, 18}})
        EXPECT_EQ(sasRoom(c.credit), c.room) << c.credit;
}

TEST(SasGroups, CreditsOfFiveAndTwentyFillOneAndTwoGroups) {
    std::deque<uint16_t> items;
    for (uint16_t i = 0; i < 30; ++i)
        items.push_back(uint16_t(i | (i % 3 == 0 ? 0x100 : 0)));
    // Packing takes the items off the front of the queue, so the next call goes on with item 5.
    auto five = packSasGroups(items, sasRoom(5));
    EXPECT_EQ(five.size(), 6u);
    EXPECT_EQ(five[0], 0b01001);  // items 0 and 3 carry the wake-up bit
    auto twenty = packSasGroups(items, sasRoom(20));
    EXPECT_EQ(twenty.size(), 18u);
    EXPECT_EQ(items.size(), 30u - 5 - 16);
    std::deque<uint16_t> back;
    // Unpacking appends to the queue, so the groups must be unpacked in the order they were
    // packed.
    unpackSasGroups(five, back);
    unpackSasGroups(twenty, back);
    ASSERT_EQ(back.size(), 21u);
    for (uint16_t i = 0; i < 21; ++i)
        EXPECT_EQ(back[i], uint16_t(i | (i % 3 == 0 ? 0x100 : 0))) << i;
}

TEST(SasGroups, NoGroupStartsWithLessThanTwoBytesLeft) {
    std::deque<uint16_t> items(20, 0x55);
    // 10 bytes of room: one full group of 9; the byte left starts none.
    EXPECT_EQ(packSasGroups(items, 10).size(), 9u);
    // The full group took eight of the 20 items.
    EXPECT_EQ(items.size(), 12u);
    // 11 bytes: a second group of a flag and one byte.
    EXPECT_EQ(packSasGroups(items, 11).size(), 11u);
    // Nine more are gone: eight in the full group and one beside the second flag byte.
    EXPECT_EQ(items.size(), 3u);
}

}  // namespace
}  // namespace board::packet
