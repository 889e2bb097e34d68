// The SL500 frames over a channel in memory: stuffing and checksums of
// requests, the result codes of replies, the operations' own length checks,
// and input left over from an earlier exchange.
#include "devices/rfid/sl500_reader.h"

#include <gtest/gtest.h>

#include "tests/devices/memory_channel.h"
#include "tests/devices/sl500_frames.h"

namespace devices {
namespace {

using testing::MemoryChannel;
using testing::sl500Reply;

// Members initialise in this order: the port comes from the channel and the reader from the port's
// address. The destructor body runs before members are destroyed, so the reader goes while both
// still exist.
struct ReaderFixture : ::testing::Test {
    MemoryChannel channel;
    Sl500Port port = channel.port();
    Sl500Reader* reader = Sl500Reader::create(&port);
    ~ReaderFixture() override { Sl500Reader::destroy(reader); }
};

using Sl500Frames = ReaderFixture;

// The length 0x09 is the four serial bytes plus 5, without the stuffed zero. The checksum covers
// the command and the data, here coming to 0xAB.
TEST_F(Sl500Frames, AnAaInTheDataIsFollowedByAStuffedZeroThatLengthAndChecksumLeaveOut) {
    channel.queue(sl500Reply(0x0203, 0, {}));
    const uint8_t serial[4] = {0xAA, 0x01, 0x02, 0x03};
    EXPECT_EQ(reader->select(4, serial), SL500_OK);
    const uint8_t checksum = 0x03 ^ 0x02 ^ 0xAA ^ 0x01 ^ 0x02 ^ 0x03;
    EXPECT_EQ(channel.sent, (std::vector<uint8_t>{0xAA, 0xBB, 0x09, 0x00, 0x00, 0x00, 0x03, 0x02, 0xAA, 0x00, 0x01,
                                                  0x02, 0x03, checksum}));
}

// The stale reply is itself well formed but carries type 0x4400, so reading it instead of the
// queued one would show up in the type. The type arrives high byte first, while the command in the
// sent frame goes low byte first.
TEST_F(Sl500Frames, InputWaitingBeforeARequestIsDiscarded) {
    channel.stale(sl500Reply(0x0201, 0, {0x44, 0x00}));
    channel.queue(sl500Reply(0x0201, 0, {0x04, 0x00}));
    uint16_t type = 0;
    EXPECT_EQ(reader->request(type), SL500_OK);
    EXPECT_EQ(type, 0x0400);
    EXPECT_EQ(channel.sent[6], 0x01);
    EXPECT_EQ(channel.sent[7], 0x02);
    EXPECT_EQ(channel.sent[8], 0x52);
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores. An empty reply stands for a reader that says nothing.
struct ReplyCase {
    const char* name;
    std::vector<uint8_t> reply;
    uint8_t result;
};

// Works on a copy, so kCard stays intact for the other cases, and leaves the checksum as it was.
std::vector<uint8_t> withByte(std::vector<uint8_t> frame, size_t at, uint8_t value) {
    frame[at] = value;
    return frame;
}

std::vector<uint8_t> truncated(std::vector<uint8_t> frame, size_t size) {
    frame.resize(size);
    return frame;
}

// Twelve bytes: nine up to and including the status, the two type bytes at 9 and 10, and the
// checksum 0x07 at 11. The cases below index into this layout.
const std::vector<uint8_t> kCard = sl500Reply(0x0201, 0, {0x04, 0x00});

class Sl500Replies : public ReaderFixture, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(Sl500Replies, ACardRequestGivesTheResultOfItsReply) {
    channel.queue(GetParam().reply);
    // A value that no reply here carries, so a failed request that wrote to its output would be
    // noticed.
    uint16_t type = 0x1234;
    EXPECT_EQ(reader->request(type), GetParam().result);
    if (GetParam().result != SL500_OK)
        EXPECT_EQ(type, 0x1234);
}

// The mixed cases fix the order of the checks: a wrong checksum is reported before a bad status,
// and a bad status before a wrong data length. Without data the checksum sits at index 9, which is
// why that case overwrites 9. In the unstuffed case index 9 holds AA and index 10 its stuffed
// zero, so putting 0x01 there breaks the frame's format rather than its checksum.
INSTANTIATE_TEST_SUITE_P(
    Frames, Sl500Replies,
    ::testing::Values(ReplyCase{"good", kCard, SL500_OK},
                      ReplyCase{"three_data_bytes", sl500Reply(0x0201, 0, {4, 0, 0}), SL500_UNKNOWN_ERROR},
                      ReplyCase{"no_card", sl500Reply(0x0201, 1, {}), SL500_STATUS_ERROR},
                      ReplyCase{"status_beats_length", sl500Reply(0x0201, 1, {4, 0, 0}), SL500_STATUS_ERROR},
                      ReplyCase{"checksum_beats_status", withByte(sl500Reply(0x0201, 1, {}), 9, 0x77),
                                SL500_CHECKSUM_ERROR},
                      ReplyCase{"bad_checksum", withByte(kCard, 11, kCard[11] ^ 1), SL500_CHECKSUM_ERROR},
                      ReplyCase{"bad_start", withByte(kCard, 0, 0xAB), SL500_BAD_FORMAT},
                      ReplyCase{"bad_second", withByte(kCard, 1, 0xBA), SL500_BAD_FORMAT},
                      ReplyCase{"length_high_byte", withByte(kCard, 3, 1), SL500_BAD_FORMAT},
                      ReplyCase{"length_below_six", withByte(kCard, 2, 5), SL500_BAD_FORMAT},
                      ReplyCase{"aa_not_stuffed", withByte(sl500Reply(0x0201, 0, {0xAA, 0}), 10, 0x01),
                                SL500_BAD_FORMAT},
                      ReplyCase{"aa_stuffed", sl500Reply(0x0201, 0, {0xAA, 0x01}), SL500_OK},
                      ReplyCase{"silent", {}, SL500_UNCOMPLETED},
                      ReplyCase{"cut_mid_frame", truncated(kCard, 7), SL500_UNCOMPLETED},
                      ReplyCase{"garbage", {0x13, 0x37, 0x00}, SL500_BAD_FORMAT}),
    [](const ::testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

TEST_F(Sl500Frames, AFailingChannelGivesReadAndWriteErrors) {
    uint16_t type = 0;
    channel.failWrites = true;
    EXPECT_EQ(reader->request(type), SL500_WRITE_ERROR);
    // Writes must work again here, or the beep would stop at the write and never reach the failing
    // read.
    channel.failWrites = false;
    channel.failReads = true;
    EXPECT_EQ(reader->beep(10), SL500_READ_ERROR);
}

// A status of 1 and silence give a card request two different codes, but these operations fold
// both into the same one. The six-byte serial is one short of the seven needed, and fails the same
// way.
TEST_F(Sl500Frames, AnticollisionAndUltralightSelectGiveOneForEveryFailure) {
    uint8_t serial[4] = {};
    channel.queue(sl500Reply(0x0202, 0, {1, 2, 3, 4}));
    EXPECT_EQ(reader->anticollision(serial), SL500_OK);
    EXPECT_EQ(serial[3], 4);
    channel.queue(sl500Reply(0x0202, 1, {}));
    EXPECT_EQ(reader->anticollision(serial), SL500_UNKNOWN_ERROR);
    // Nothing is queued for this call, so no reply arrives.
    EXPECT_EQ(reader->anticollision(serial), SL500_UNKNOWN_ERROR) << "silence";
    uint8_t ultralight[7] = {};
    channel.queue(sl500Reply(0x0212, 0, {1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(reader->selectUltralight(ultralight), SL500_UNKNOWN_ERROR);
    channel.queue(sl500Reply(0x0212, 0, {1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(reader->selectUltralight(ultralight), SL500_OK);
    EXPECT_EQ(ultralight[6], 7);
}

// The length goes in as the buffer's capacity, 4, and comes out as the model's full length, 6. A
// caller must therefore not take the returned length as the number of bytes copied.
TEST_F(Sl500Frames, TheModelKeepsWhatFitsAndReportsTheWholeLength) {
    channel.queue(sl500Reply(0x0104, 0, {'S', 'L', '5', '0', '0', 'X'}));
    uint8_t buffer[4] = {};
    size_t length = sizeof buffer;
    EXPECT_EQ(reader->getModel(length, buffer), SL500_OK);
    EXPECT_EQ(length, 6u);
    EXPECT_EQ(std::string(buffer, buffer + 4), "SL50");
}

TEST_F(Sl500Frames, BlocksAndPagesCarryTheirNumbersAndData) {
    // The values run from A0 to AF and so include AA at index 10; the reply is stuffed there, and
    // the comparison shows that the reader takes the extra zero out again.
    std::vector<uint8_t> block(16);
    for (int i = 0; i < 16; ++i)
        block[i] = static_cast<uint8_t>(0xA0 + i);
    channel.queue(sl500Reply(0x0208, 0, block));
    uint8_t data[16] = {};
    EXPECT_EQ(reader->readBlock(9, data), SL500_OK);
    EXPECT_EQ(std::vector<uint8_t>(data, data + 16), block);
    channel.queue(sl500Reply(0x0208, 0, {1, 2}));
    EXPECT_EQ(reader->readBlock(9, data), SL500_UNKNOWN_ERROR);
    // Sent bytes pile up over the requests, so the log is emptied before positions in the next
    // frame are checked. Data starts at index 8: the key selector, the block number, then the six
    // key bytes.
    channel.sent.clear();
    channel.queue(sl500Reply(0x0207, 0, {}));
    EXPECT_EQ(reader->authenticate(kSl500KeyB, 4, {1, 2, 3, 4, 5, 6}), SL500_OK);
    EXPECT_EQ(std::vector<uint8_t>(channel.sent.begin() + 8, channel.sent.begin() + 16),
              (std::vector<uint8_t>{0x61, 4, 1, 2, 3, 4, 5, 6}));
    channel.sent.clear();
    channel.queue(sl500Reply(0x0213, 0, {}));
    EXPECT_EQ(reader->writeUltralightPage(5, {9, 8, 7, 6}), SL500_OK);
    // The page number and four page bytes make five, and the length field adds 5 to that.
    EXPECT_EQ(channel.sent[2], 10) << "five data bytes";
}

// A code without a text gives a null name, which callers must check for before printing. The
// exception falls back to a general text instead, and keeps the numeric code beside it.
TEST(Sl500Errors, TheTextsOfResultsAndTheirExceptions) {
    EXPECT_STREQ(sl500_error_name(6), "read version error");
    EXPECT_EQ(sl500_error_name(8), nullptr);
    EXPECT_STREQ(rf_error(7).what(), "RFID:read status error");
    EXPECT_STREQ(rf_error(99).what(), "RFID:unknown error");
    EXPECT_EQ(rf_error(5).code, 5u);
}

}  // namespace
}  // namespace devices
