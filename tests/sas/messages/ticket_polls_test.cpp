// The ticketing and validation messages as they travel: their fixed frames,
// the texts and lists at their limits, the one known redemption layout, the
// optional ticket texts of 7D, and the connector operation behind each
// answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sas/messages/ticket_polls.h"
#include "tests/sas/messages/frame_cases.h"
#include "tests/sas/messages/whole_message_recorder.h"

namespace {

using sas_test::packed;
using sas_test::unpack_error;
using sas_test::unpacked;
using sas_test::with_crc;

// Sets fields by hand and compares the packed text with whole frames, then reads many of those
// frames back into fresh messages. The helper packed returns the error text in place of a frame
// when packing fails, so limits are checked with the same comparison as good frames. Several tests
// change one field of a message that has just packed well, which ties the failure to that field;
// the order of their steps therefore matters. The last test leaves the bytes aside and checks
// which connector operation runs for each code.
TEST(SasTicketFrames, FixedFramesAsQuoted) {
    auto ticket = sas::create<sas::cash_out_ticket_info_3D_t>(sas::default_connector);
    ticket->address = 1;
    ticket->validation_number = 12345678;
    // Amounts are five bytes of decimal digits, high digits first: 500 becomes 00 00 00 05 00. The
    // last two bytes of the frame are the CRC.
    ticket->ticket_amount = 500;
    EXPECT_EQ(packed(*ticket), "01 3D 12 34 56 78 00 00 00 05 00 3F F1");
    EXPECT_EQ(unpacked<sas::cash_out_ticket_info_3D_t>("01 3D 12 34 56 78 00 00 00 05 00 3F F1")->ticket_amount, 500u);

    auto ids = sas::create<sas::set_secure_validation_4C_t>(sas::default_connector);
    ids->address = 1;
    // Three binary bytes, low byte first: 56 34 12.
    ids->ids.machine_id = 0x123456;
    ids->ids.sequence_number = 1;
    EXPECT_EQ(packed(*ids), "01 4C 56 34 12 01 00 00 72 F6");
    const auto ids_read = unpacked<sas::set_secure_validation_4C_t>("01 4C 56 34 12 01 00 00 72 F6");
    EXPECT_EQ(ids_read->ids.machine_id, 0x123456u);
    EXPECT_EQ(ids_read->ids.sequence_number, 1u);
    // One more than 0xFFFFFF, the largest value three bytes hold.
    ids->ids.machine_id = 0x1000000;
    EXPECT_EQ(packed(*ids), "positive overflow");
    auto ids_answer = sas::create<sas::set_secure_validation_response_4C_t>(sas::default_connector);
    ids_answer->address = 1;
    ids_answer->ids.machine_id = 0x123456;
    ids_answer->ids.sequence_number = 1;
    EXPECT_EQ(packed(*ids_answer), "01 4C 56 34 12 01 00 00 72 F6");

    auto record = sas::create<sas::send_enhanced_validation_response_4D_t>(sas::default_connector);
    record->address = 1;
    record->validation_type = 0x80;
    record->index_number = 3;
    record->date = 12162026;
    // The width of three bytes supplies the leading zero: 10203 becomes 01 02 03.
    record->time = 10203;
    record->validation_number = 1234567890123456;
    record->amount = 2500;
    // Binary with the low byte first, so it travels as 02 01, while expiration below is decimal
    // and 30 travels as 00 00 00 30.
    record->ticket_number = 0x0102;
    record->validation_system_id = 0x99;
    record->expiration = 30;
    record->pool_id = 0xA0B0;
    const std::string record_frame = with_crc(
        "01 4D 80 03 12 16 20 26 01 02 03 12 34 56 78 90 12 34 56 00 00 00 25 00 02 01 99 00 00 00 30 B0 A0");
    EXPECT_EQ(packed(*record), record_frame);
    // 33 bytes and two of CRC, each written as two digits and a space, with no space after the
    // last: 3 * 35 - 1 = 104 characters.
    EXPECT_EQ(record_frame.size(), 3u * 35 - 1);
    const auto record_read = unpacked<sas::send_enhanced_validation_response_4D_t>(record_frame);
    EXPECT_EQ(record_read->validation_number, 1234567890123456u);
    EXPECT_EQ(record_read->validation_system_id, 0x99);
    EXPECT_EQ(record_read->pool_id, 0xA0B0);

    auto number = sas::create<sas::receive_validation_number_58_t>(sas::default_connector);
    number->address = 1;
    // Decimal in this message, so 12 travels as 12. The field of the same name in 4D is a binary
    // byte, where 0x99 travels as 99.
    number->validation_system_id = 12;
    number->validation_number = 9876543210987654;
    const std::string number_frame = with_crc("01 58 12 98 76 54 32 10 98 76 54");
    EXPECT_EQ(packed(*number), number_frame);
    EXPECT_EQ(unpacked<sas::receive_validation_number_58_t>(number_frame)->validation_system_id, 12);

    auto pending = sas::create<sas::pending_cashout_info_response_57_t>(sas::default_connector);
    pending->address = 1;
    pending->cashout_type = 1;
    pending->cashout_amount = 1050;
    EXPECT_EQ(packed(*pending), with_crc("01 57 01 00 00 00 10 50"));

    auto status = sas::create<sas::receive_validation_number_response_58_t>(sas::default_connector);
    status->address = 1;
    status->status = 2;
    EXPECT_EQ(packed(*status), with_crc("01 58 02"));
}

TEST(SasTicketFrames, ValidationDataRunsToTheEndOfTheFrame) {
    auto answer = sas::create<sas::ticket_validation_data_response_70_t>(sas::default_connector);
    answer->address = 1;
    answer->ticket_status = 0;
    answer->ticket_amount = 2000;
    // Empty validation data adds nothing, not even a length of its own. The 7 counts the status,
    // five bytes of amount and one byte left at its default.
    EXPECT_EQ(packed(*answer), with_crc("01 70 07 00 00 00 00 20 00 00"));
    answer->validation_data = std::string(32, '\x07');
    const std::string full = packed(*answer);
    // A byte takes three characters, so the length byte starts at character 6. It is 7 + 32 = 39,
    // or 27 in hex.
    EXPECT_EQ(full.substr(6, 2), "27");
    EXPECT_EQ(unpacked<sas::ticket_validation_data_response_70_t>(full)->validation_data, answer->validation_data);
    answer->validation_data.push_back('\x07');
    EXPECT_EQ(packed(*answer), "write ascii, length");
    // The length 28 is 7 + 33 = 40 and agrees with the bytes that follow, so the read fails on the
    // limit of the text and not on a wrong length.
    std::string long_frame = "01 70 28 00 00 00 00 20 00 00";
    for (int i = 0; i < 33; ++i)
        long_frame += " 07";
    EXPECT_EQ(unpack_error<sas::ticket_validation_data_response_70_t>(with_crc(long_frame)),
              "read ascii, max length 2");
}

TEST(SasTicketFrames, RedemptionKnowsParsingCodeZeroOnly) {
    auto poll = sas::create<sas::redeem_ticket_71_t>(sas::default_connector);
    poll->address = 1;
    poll->transfer_code = 0;
    poll->transfer_amount = 2000;
    // Eighteen digits fill the nine decimal bytes completely. With status, amount, parsing code,
    // expiration and pool the length is 1 + 5 + 1 + 9 + 4 + 2 = 22, or 16 in hex.
    poll->validation_data = 123456789012345678;
    poll->restricted_expiration = 1012027;
    poll->pool_id = 0x0304;
    const std::string poll_frame =
        with_crc("01 71 16 00 00 00 00 20 00 00 12 34 56 78 90 12 34 56 78 01 01 20 27 04 03");
    EXPECT_EQ(packed(*poll), poll_frame);
    const auto poll_read = unpacked<sas::redeem_ticket_71_t>(poll_frame);
    EXPECT_EQ(poll_read->validation_data, 123456789012345678u);
    EXPECT_EQ(poll_read->pool_id, 0x0304);

    auto answer = sas::create<sas::redeem_ticket_response_71_t>(sas::default_connector);
    answer->address = 1;
    answer->machine_status = 0x20;
    answer->transfer_amount = 2000;
    // A short number is padded in front, giving eight zero bytes and then 01.
    answer->validation_data = 1;
    const std::string answer_frame = with_crc("01 71 10 20 00 00 00 20 00 00 00 00 00 00 00 00 00 00 01");
    EXPECT_EQ(packed(*answer), answer_frame);
    EXPECT_EQ(unpacked<sas::redeem_ticket_response_71_t>(answer_frame)->machine_status, 0x20);

    // Everything else stays as it was in the frame that packed, so the parsing code alone causes
    // the error. Poll and answer report it with different texts.
    poll->parsing_code = 1;
    EXPECT_EQ(packed(*poll), "pool 71");
    answer->parsing_code = 1;
    EXPECT_EQ(packed(*answer), "response 71");
    // The good frame with one byte changed: 01 instead of 00 right after the amount.
    EXPECT_EQ(unpack_error<sas::redeem_ticket_71_t>(
                  with_crc("01 71 16 00 00 00 00 20 00 01 12 34 56 78 90 12 34 56 78 01 01 20 27 04 03")),
              "pool 71");
    EXPECT_EQ(unpack_error<sas::redeem_ticket_response_71_t>(
                  with_crc("01 71 10 20 00 00 00 20 00 01 00 00 00 00 00 00 00 00 01")),
              "response 71");
}

TEST(SasTicketFrames, ExtendedValidationStatus) {
    auto poll = sas::create<sas::aft_set_extended_validation_status_7B_t>(sas::default_connector);
    poll->address = 1;
    poll->control_mask = 0x0003;
    poll->status_bit_control_states = 0x0001;
    poll->cashable_ticket_and_receipt_expiration = 30;
    // The largest value that two decimal bytes hold. The two masks above are binary instead, with
    // the low byte first.
    poll->restricted_ticket_default_expiration = 9999;
    const std::string poll_frame = with_crc("01 7B 08 03 00 01 00 00 30 99 99");
    EXPECT_EQ(packed(*poll), poll_frame);
    EXPECT_EQ(unpacked<sas::aft_set_extended_validation_status_7B_t>(poll_frame)->restricted_ticket_default_expiration,
              9999);

    auto answer = sas::create<sas::aft_set_extended_validation_status_response_7B_t>(sas::default_connector);
    answer->address = 1;
    answer->asset_number = 0x000004D2;
    // The highest and the lowest bit are set, so swapped bytes would show: the value travels as 01
    // 80.
    answer->status_bits = 0x8001;
    answer->cashable_ticket_and_receipt_expiration = 7;
    const std::string answer_frame = with_crc("01 7B 0A D2 04 00 00 01 80 00 07 00 00");
    EXPECT_EQ(packed(*answer), answer_frame);
    EXPECT_EQ(unpacked<sas::aft_set_extended_validation_status_response_7B_t>(answer_frame)->status_bits, 0x8001);
}

TEST(SasTicketFrames, ExtendedTicketDataHoldsFiveTexts) {
    auto poll = sas::create<sas::aft_set_extended_ticket_data_7C_t>(sas::default_connector);
    poll->address = 1;
    // Five equal entries also show that a repeated code is kept as an entry of its own. Each takes
    // a code, a length byte and 40 characters, 210 bytes together.
    poll->data_element.assign(5, {0x00, std::string(40, 'L')});
    const auto read = unpacked<sas::aft_set_extended_ticket_data_7C_t>(packed(*poll));
    EXPECT_EQ(read->data_element, poll->data_element);
    // Even an empty text counts as a sixth entry, so the limit is on the number of entries and not
    // on their bytes.
    poll->data_element.emplace_back(0x01, "");
    EXPECT_EQ(packed(*poll), "pack vector size");
    EXPECT_EQ(unpack_error<sas::aft_set_extended_ticket_data_7C_t>(with_crc("01 7C 0C 00 00 01 00 02 00 03 00 04 00 05 00")),
              "unpack vector size");
    // Back to one entry, so that the length of the text is the only limit broken.
    poll->data_element = {{0x00, std::string(41, 'L')}};
    EXPECT_EQ(packed(*poll), "write ascii, length");
    // The text has 41 characters, or 29 in hex, and the code and length byte before it bring the
    // frame's length to 43, or 2B. Both lengths are true, which leaves the limit of 40 as the
    // cause.
    std::string long_text = "01 7C 2B 00 29";
    for (int i = 0; i < 41; ++i)
        long_text += " 4C";
    EXPECT_EQ(unpack_error<sas::aft_set_extended_ticket_data_7C_t>(with_crc(long_text)), "read ascii n, length");

    auto answer = sas::create<sas::aft_set_extended_ticket_data_response_7C_t>(sas::default_connector);
    answer->address = 1;
    answer->ticket_data_status_flag = 1;
    EXPECT_EQ(packed(*answer), with_crc("01 7C 01"));
}

TEST(SasTicketFrames, TicketDataTextsAreEachOptional) {
    auto poll = sas::create<sas::set_ticket_data_long_7D_t>(sas::default_connector);
    poll->address = 1;
    // Four absent fields write nothing at all, so the length is 0.
    EXPECT_EQ(packed(*poll), "01 7D 00 60 1A");
    const auto empty = unpacked<sas::set_ticket_data_long_7D_t>("01 7D 00 60 1A");
    EXPECT_FALSE(empty->host_id);
    EXPECT_FALSE(empty->location_data);
    EXPECT_FALSE(empty->address_1_data);
    EXPECT_FALSE(empty->address_2_data);

    poll->host_id = 0x0201;
    poll->location_data = "Casino";
    // Present but empty, which differs from absent: it must come back as an empty text. Were it
    // lost, the second address would be read in its place.
    poll->address_1_data = "";
    poll->address_2_data = std::string(40, 'A');
    const auto full = unpacked<sas::set_ticket_data_long_7D_t>(packed(*poll));
    EXPECT_EQ(full->host_id, poll->host_id);
    EXPECT_EQ(full->location_data, poll->location_data);
    EXPECT_EQ(full->address_1_data, poll->address_1_data);
    EXPECT_EQ(full->address_2_data, poll->address_2_data);

    // Without the host ID the location comes first, and a reader takes its
    // first two bytes (here its length byte and its one character) for the
    // host ID.
    auto location_only = sas::create<sas::set_ticket_data_long_7D_t>(sas::default_connector);
    location_only->address = 1;
    // Built by count, because the literal "\0" would convert to an empty string.
    location_only->location_data = std::string(1, '\0');
    const std::string frame = with_crc("01 7D 02 01 00");
    EXPECT_EQ(packed(*location_only), frame);
    const auto misread = unpacked<sas::set_ticket_data_long_7D_t>(frame);
    // The bytes 01 00 are read low byte first as 0x0001. Nothing is left after them, so the
    // location counts as absent.
    EXPECT_EQ(misread->host_id, std::optional<uint16_t>(0x0001));
    EXPECT_FALSE(misread->location_data);

    auto answer = sas::create<sas::set_ticket_data_long_response_7D_t>(sas::default_connector);
    answer->address = 1;
    EXPECT_EQ(packed(*answer), with_crc("01 7D 00"));
}

TEST(SasTicketHandlers, EachAnswerHasItsConnectorOperation) {
    // The rows of a code differ in their second value: true expects a read and false a write,
    // except for 4C and 4D, which expect the same exchange both ways.
    sas_test::expect_handlers<sas_test::whole_message_recorder_t>({
        {0x3D, true, {"read 3D"}},
        {0x3D, false, {"write 3D"}},
        {0x4C, true, {"exchange 4C"}},
        {0x4C, false, {"exchange 4C"}},
        {0x4D, true, {"exchange 4D"}},
        {0x4D, false, {"exchange 4D"}},
        {0x57, true, {"read 57"}},
        {0x57, false, {"write 57"}},
        {0x58, true, {"read 58"}},
        {0x58, false, {"write 58"}},
        {0x70, true, {"read 70"}},
        {0x70, false, {"write 70"}},
        {0x71, true, {"read 71"}},
        {0x71, false, {"write 71"}},
        {0x7B, true, {"read 7B"}},
        {0x7B, false, {"write 7B"}},
        {0x7C, true, {"read 7C"}},
        {0x7C, false, {"write 7C"}},
        {0x7D, true, {"read 7D"}},
        {0x7D, false, {"write 7D"}},
    });
    // Names the same ten codes as the table above, so a new code has to be added in both places.
    sas_test::expect_polls_without_handlers({0x3D, 0x4C, 0x4D, 0x57, 0x58, 0x70, 0x71, 0x7B, 0x7C, 0x7D});

    sas_test::whole_message_recorder_t connector;
    auto answer = sas::create<sas::set_ticket_data_long_response_7D_t>(connector);
    answer->read_connector();
    // The flag started at its default, so this value shows that the connector is handed the answer
    // itself and that what it stores there stays.
    EXPECT_EQ(answer->ticket_data_status_flag, 0x7D);
}

}  // namespace
