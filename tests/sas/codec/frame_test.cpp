// The frame around the fields: address, command, length byte and CRC as
// pack writes them and unpack checks them, and the one-byte answer. The
// message classes here are the tests' own, one per frame shape.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sas/codec/crc16.h"
#include "sas/codec/data_connector.h"
#include "sas/codec/errors.h"
#include "sas/codec/sas_data.h"
#include "tests/sas/codec/frame_bytes.h"

namespace {

using sas_test::bytes;
using sas_test::error_text;
using sas_test::hex;

// Address and command only.
struct ReadPoll : sas::sas_data_pool_t {
    // The arguments are the command, whether a CRC follows and whether a length byte is sent. With
    // both flags off the frame is two bytes long.
    ReadPoll() : sas_data_pool_t(0x1A, false, false) {}
};

// Two fixed fields and a CRC.
struct FixedPoll : sas::sas_data_pool_t {
    // The command can be chosen so that a test can build a frame of the same shape that another
    // FixedPoll must refuse.
    explicit FixedPoll(uint8_t command = 0x40) : sas_data_pool_t(command, true, false) {}
    // Packing and unpacking both run this one method, so the order of the calls is the order of
    // the bytes, and changing it changes the frame.
    void serialize(sas::data_serial_t& v) override {
        v.bin8("a", a);
        v.bcd2("b", b);
    }
    uint64_t a = 0;
    uint64_t b = 0;
};

// A length byte and one text of any length.
struct TextAnswer : sas::sas_data_response_t {
    explicit TextAnswer(bool crc = true) : sas_data_response_t(0x6F, crc, true) {}
    // The max of 400 lies above what a length byte can state, so a text of 256 gets past the field
    // and is refused by pack itself.
    void serialize(sas::data_serial_t& v) override { v.ascii("text", text, 400, 0); }
    std::string text;
};

struct Ack : sas::sas_data_responce_ack_nack_t {
    Ack() : sas_data_responce_ack_nack_t(0x03) {}
};

std::vector<uint8_t> packed(sas::sas_data_t& message) {
    std::vector<uint8_t> out;
    message.pack(out);
    return out;
}

// Gives the error text, or "" on success. The message keeps what was read before an error, which
// the test of a wrong command relies on.
std::string unpack_error(sas::sas_data_t& message, const std::vector<uint8_t>& frame) {
    sas::unpack_buffer_t in{frame, 0};
    return error_text([&] { message.unpack(in); });
}

TEST(SasFrame, ReadPollIsAddressAndCommand) {
    ReadPoll poll;
    poll.address = 0x01;
    EXPECT_EQ(hex(packed(poll)), "01 1A");
    ReadPoll read;
    // The two FF bytes after the command are ignored, as this poll has neither fields nor a CRC to
    // check.
    EXPECT_EQ(unpack_error(read, bytes("07 1A FF FF")), "");
    EXPECT_EQ(read.address, 0x07);
}

TEST(SasFrame, FixedFrameEndsInItsCrcLowByteFirst) {
    FixedPoll poll;
    poll.address = 0x01;
    poll.a = 0xAB;
    poll.b = 1234;
    const std::vector<uint8_t> frame = packed(poll);
    // Address, command, one byte for a, two for b and two for the CRC make 7. The assertion stops
    // the test before the indexing below could run past a shorter frame.
    ASSERT_EQ(frame.size(), 7u);
    EXPECT_EQ(hex({frame.begin(), frame.begin() + 5}), "01 40 AB 12 34");
    const uint16_t crc = sas::crc16(frame.data(), 5);
    EXPECT_EQ(frame[5], crc & 0xFF);
    EXPECT_EQ(frame[6], crc >> 8);

    FixedPoll read;
    EXPECT_EQ(unpack_error(read, frame), "");
    EXPECT_EQ(read.address, 0x01);
    EXPECT_EQ(read.a, 0xABu);
    EXPECT_EQ(read.b, 1234u);
}

TEST(SasFrame, LengthByteCountsTheFieldBytes) {
    // 0 and 255 are the ends of what one length byte can hold.
    for (const size_t length : {size_t(0), size_t(1), size_t(200), size_t(255)}) {
        TextAnswer answer;
        answer.address = 0x02;
        answer.text.assign(length, 'x');
        const std::vector<uint8_t> frame = packed(answer);
        // The five extra bytes are address, command, the length byte and the CRC; the length byte
        // counts none of them.
        ASSERT_EQ(frame.size(), length + 5);
        EXPECT_EQ(frame[2], length);
        EXPECT_EQ(sas::crc16(frame.data(), frame.size()), 0);
        TextAnswer read;
        EXPECT_EQ(unpack_error(read, frame), "") << length;
        EXPECT_EQ(read.text, answer.text);
    }
}

// A length byte of 251 in a frame of 256 bytes: the sum is not taken in
// eight bits.
TEST(SasFrame, LongestFrameStatesItsLengthInFull) {
    TextAnswer answer;
    answer.text.assign(251, 'y');
    const std::vector<uint8_t> frame = packed(answer);
    ASSERT_EQ(frame.size(), 256u);
    TextAnswer read;
    EXPECT_EQ(unpack_error(read, frame), "");
}

TEST(SasFrame, BodyThatCannotStateItsLengthIsRefused) {
    TextAnswer answer;
    answer.text.assign(256, 'z');
    EXPECT_EQ(error_text([&] { packed(answer); }), "pack length");
}

TEST(SasFrame, LengthWithoutCrcIsThreeMore) {
    TextAnswer answer(false);
    answer.text = "abc";
    const std::vector<uint8_t> frame = packed(answer);
    EXPECT_EQ(hex(frame), "00 6F 03 61 62 63");
    TextAnswer read(false);
    EXPECT_EQ(unpack_error(read, frame), "");
    EXPECT_EQ(read.text, "abc");
}

TEST(SasFrame, BrokenFramesAreRefusedWithTheirReason) {
    TextAnswer sample;
    sample.text = "abc";
    std::vector<uint8_t> good = packed(sample);

    std::vector<uint8_t> long_length = good;
    // Stating 4 means a frame of 4 + 5 = 9 bytes, but it has 8. With the CRC made right, only the
    // length check can refuse it.
    long_length[2] = 4;  // one too large; the CRC is made right again
    long_length.resize(long_length.size() - 2);
    const uint16_t crc = sas::crc16(long_length.data(), long_length.size());
    long_length.push_back(uint8_t(crc));
    long_length.push_back(uint8_t(crc >> 8));

    std::vector<uint8_t> flipped = good;
    // Turns 0x61 into 0x60. The length still agrees, so the stale CRC is the one thing wrong.
    flipped[3] ^= 0x01;

    struct Case {
        const char* what;
        std::vector<uint8_t> frame;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"length byte one too large", long_length, "len"},
        {"a changed field byte", flipped, "crc"},
        {"cut in the length byte", bytes("00 6F"), "vector"},
        {"empty", {}, "vector"},
    };
    for (const Case& c : cases) {
        TextAnswer read;
        const std::string error = unpack_error(read, c.frame);
        // The wording differs between standard libraries, so just the word is looked for.
        if (std::string(c.error) == "vector")  // std::vector::at's own text
            EXPECT_NE(error.find("vector"), std::string::npos) << c.what << ": " << error;
        else
            EXPECT_EQ(error, c.error) << c.what;
    }
    TextAnswer read;
    sas::unpack_buffer_t empty;
    EXPECT_THROW(read.unpack(empty), std::out_of_range);
}

TEST(SasFrame, OtherCommandIsRefusedEvenWithAGoodCrc) {
    FixedPoll other(0x41);
    other.address = 0x09;
    const std::vector<uint8_t> frame = packed(other);
    FixedPoll read;
    EXPECT_EQ(unpack_error(read, frame), "unserial command");
    // The address is stored before the command is compared, so it is set even though the frame was
    // refused.
    EXPECT_EQ(read.address, 0x09);
}

// A frame with its own CRC leaves the register at 0, so only a frame
// without one shows that the CRC runs over everything in the vector.
TEST(SasFrame, SecondFrameInTheSameVectorCoversTheFirst) {
    ReadPoll first;
    first.address = 1;
    FixedPoll second;
    second.address = 2;
    std::vector<uint8_t> out;
    first.pack(out);
    second.pack(out);
    // Two bytes of the first frame and seven of the second. The CRC comes to 0 over all nine but
    // not over the last seven, so a frame that must stand alone needs an empty vector.
    ASSERT_EQ(out.size(), 9u);
    EXPECT_EQ(sas::crc16(out.data(), out.size()), 0);
    EXPECT_NE(sas::crc16(out.data() + 2, 7), 0);
}

// The answer has no command byte. It takes the address from the query when packed and sets the top
// bit for a nack: 0x01 becomes 0x81. Changing the poll afterwards therefore changes the next
// answer to 0x85.
TEST(SasAckAnswer, CarriesThePollAddressWithTheNackBit) {
    ReadPoll poll;
    poll.address = 0x01;
    Ack answer;
    answer.query = &poll;
    EXPECT_EQ(hex(packed(answer)), "01");
    answer.ack = sas::ack_state_t::nack;
    EXPECT_EQ(hex(packed(answer)), "81");
    poll.address = 0x05;
    EXPECT_EQ(hex(packed(answer)), "85");
}

TEST(SasAckAnswer, RefusesWhatItCannotSay) {
    ReadPoll poll;
    Ack answer;
    answer.query = &poll;
    answer.ack = sas::ack_state_t::undef;
    EXPECT_EQ(error_text([&] { packed(answer); }), "undef ack");
    answer.ack = sas::ack_state_t(7);
    EXPECT_EQ(error_text([&] { packed(answer); }), "undef ack 2");
    // Without a query there is no address to send, and the refusal comes before anything is
    // written.
    Ack unpaired;
    std::vector<uint8_t> out;
    EXPECT_EQ(error_text([&] { unpaired.pack(out); }), "query = null");
    EXPECT_TRUE(out.empty());
}

TEST(SasAckAnswer, ReadsTheNackBitAndTheAddress) {
    struct Case {
        const char* frame;
        sas::ack_state_t ack;
        uint8_t address;
    };
    // The top bit is the state and the other seven are the address: 0x85 is a nack from 5, and
    // 0x7F an ack from 127. A byte after the first is ignored.
    for (const Case& c : {Case{"81", sas::ack_state_t::nack, 1}, Case{"01", sas::ack_state_t::ack, 1},
                          Case{"85 00", sas::ack_state_t::nack, 5}, Case{"7F", sas::ack_state_t::ack, 0x7F}}) {
        Ack answer;
        EXPECT_EQ(unpack_error(answer, bytes(c.frame)), "") << c.frame;
        EXPECT_EQ(answer.ack, c.ack) << c.frame;
        EXPECT_EQ(answer.address, c.address) << c.frame;
    }
    Ack answer;
    sas::unpack_buffer_t empty;
    EXPECT_THROW(answer.unpack(empty), std::out_of_range);
}

TEST(SasMessage, DataExchangeNeedsAConnectorThatProvidesIt) {
    FixedPoll poll;
    EXPECT_THROW(poll.read_connector(), sas::error_not_implemented);
    EXPECT_THROW(poll.write_connector(), sas::error_not_implemented);

    Ack answer;
    // An answer has no connector until one is set, and this error differs from that of a connector
    // which does not provide the operation.
    EXPECT_EQ(error_text([&] { answer.write_connector(); }), "data = null");
    answer.connector = &sas::default_connector;
    EXPECT_THROW(answer.write_connector(), sas::error_not_implemented);

    struct Recorder : sas::data_connector_t {
        void execute_command(unsigned action) override { actions.push_back(action); }
        std::vector<unsigned> actions;
    } recorder;
    answer.connector = &recorder;
    answer.write_connector();
    // The answer passes its own command code, 0x03, to execute_command, once per call.
    EXPECT_EQ(recorder.actions, std::vector<unsigned>{0x03});
}

TEST(SasMessage, FactoryStoresTheConnector) {
    const auto poll = sas::create<FixedPoll>(sas::default_connector);
    EXPECT_EQ(poll->connector, &sas::default_connector);
    EXPECT_EQ(poll->address, 0);
    // The caller is the sole owner; the factory keeps no share of the message.
    EXPECT_EQ(poll.use_count(), 1);
}

}  // namespace
