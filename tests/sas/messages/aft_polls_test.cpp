// The AFT messages 72-76 as they travel: which optional fields a frame
// carries and how a reader assigns them, the limits of their texts and
// lists, and the connector operation behind each answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sas/messages/aft_polls.h"
#include "tests/sas/messages/frame_cases.h"
#include "tests/sas/messages/whole_message_recorder.h"

namespace {

using sas_test::error_text;
using sas_test::packed;
using sas_test::unpack_error;
using sas_test::unpacked;
using sas_test::with_crc;

// The length byte 02 covers the transfer code and the transaction index, and excludes the CRC. The
// reader stops filling fields once those two bytes are used up, and packing leaves the empty
// fields out again, which gives back the same frame.
TEST(SasAftTransfer, ShortRequestCarriesOnlyItsLeadingFields) {
    const auto poll = unpacked<sas::aft_transfer_init_72_t>("01 72 02 FF 00 0F 22");
    EXPECT_EQ(poll->address, 1);
    EXPECT_EQ(poll->transfer_code, 0xFF);
    // The index is present with the value 0, which must stay distinct from a field the frame did
    // not carry; comparing with an optional checks both.
    EXPECT_EQ(poll->transaction_index, std::optional<uint8_t>(0));
    EXPECT_FALSE(poll->transfer.transfer_type);
    EXPECT_FALSE(poll->transfer.asset_number);
    EXPECT_FALSE(poll->registration_key);
    EXPECT_FALSE(poll->receipt_data);
    EXPECT_FALSE(poll->lock_timeout);
    EXPECT_EQ(packed(*poll), "01 72 02 FF 00 0F 22");
}

// Every field of the request, the lock timeout last.
sas::aft_transfer_init_72_t& fill_request(sas::aft_transfer_init_72_t& poll, uint8_t flags) {
    poll.address = 1;
    poll.transaction_index = 1;
    poll.transfer.transfer_type = 0;
    poll.transfer.cashable_amount = 100;
    poll.transfer.restricted_amount = 0;
    poll.transfer.nonrestricted_amount = 0;
    // The flags decide whether the lock timeout set below is packed at all, so the callers pass
    // them in.
    poll.transfer.transfer_flags = flags;
    poll.transfer.asset_number = 0x01020304;
    poll.registration_key = std::string(20, 'K');
    poll.transaction_id = "AB";
    // Dates are numbers whose digits read month, day, year; packed as BCD this one becomes 12 31
    // 20 26.
    poll.expiration = 12312026;
    poll.pool_id = 0x0102;
    // An empty receipt is still a field that is set: it travels as a length byte of 00, and the
    // lock timeout can follow it.
    poll.receipt_data = "";
    poll.lock_timeout = 300;
    return poll;
}

// Builds the frame that fill_request's values should give. Amounts are five BCD bytes, so 100 is
// 00 00 00 01 00, while the asset number and the pool ID go low byte first, as 04 03 02 01 and 02
// 01. The caller's length must match the tail it passes: the fields up to the receipt's length
// byte are 53 bytes, 0x35, and a two-byte lock timeout makes them 0x37.
std::string request_frame(const char* length, const char* flags, const char* tail) {
    std::string fields = "00 01 00 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 " + std::string(flags) +
                         " 04 03 02 01";
    for (int i = 0; i < 20; ++i)
        fields += " 4B";
    fields += " 02 41 42 12 31 20 26 02 01 00";
    // The tail is joined on without a separator, so one that is not empty has to begin with a
    // space.
    return with_crc("01 72 " + std::string(length) + " " + fields + tail);
}

TEST(SasAftTransfer, LockTimeoutTravelsOnlyWithItsFlag) {
    auto with_flag = sas::create<sas::aft_transfer_init_72_t>(sas::default_connector);
    // Bit 0x10 of the transfer flags announces the lock timeout; 300 then follows the empty
    // receipt as the BCD bytes 03 00.
    fill_request(*with_flag, 0x10);
    const std::string locked = request_frame("37", "10", " 03 00");
    EXPECT_EQ(packed(*with_flag), locked);
    const auto read = unpacked<sas::aft_transfer_init_72_t>(locked);
    EXPECT_EQ(read->lock_timeout, std::optional<uint16_t>(300));
    EXPECT_EQ(read->transfer.asset_number, std::optional<uint32_t>(0x01020304));
    EXPECT_EQ(read->transaction_id, std::optional<std::string>("AB"));
    // The length byte of 00 is read back as a receipt that is present and empty, not as a missing
    // one.
    EXPECT_EQ(read->receipt_data, std::optional<std::string>(""));

    // Held but not announced by the flags: left out, and a reader does not
    // look for it.
    auto without_flag = sas::create<sas::aft_transfer_init_72_t>(sas::default_connector);
    fill_request(*without_flag, 0x01);
    const std::string unlocked = request_frame("35", "01", "");
    EXPECT_EQ(packed(*without_flag), unlocked);
    EXPECT_FALSE(unpacked<sas::aft_transfer_init_72_t>(unlocked)->lock_timeout);
}

TEST(SasAftTransfer, TextsKeepTheirBounds) {
    // One poll is used for all the bounds, each fault being put right before the next is made.
    // packed() gives the error's text in place of a frame. Fields are checked in frame order, so
    // the short key is reported while the transaction ID is not yet set.
    auto poll = sas::create<sas::aft_transfer_init_72_t>(sas::default_connector);
    poll->transaction_index = 0;
    poll->transfer.transfer_type = 0;
    poll->transfer.cashable_amount = 0;
    poll->transfer.restricted_amount = 0;
    poll->transfer.nonrestricted_amount = 0;
    poll->transfer.transfer_flags = 0;
    poll->transfer.asset_number = 0;
    poll->registration_key = std::string(19, 'K');
    EXPECT_EQ(packed(*poll), "parameter 'registration_key' write ascii, min length 20<>19");
    poll->registration_key = std::string(20, 'K');
    poll->transaction_id = "";
    EXPECT_EQ(packed(*poll), "parameter 'transaction_id' write ascii, min length 1<>0");
    poll->transaction_id = std::string(21, 'T');
    // A text that is too long gives a shorter message than one that is too short: it has neither
    // the parameter's name nor the two lengths.
    EXPECT_EQ(packed(*poll), "write ascii, length");
    poll->transaction_id = "T";
    poll->expiration = 0;
    poll->pool_id = 0;
    poll->receipt_data = std::string(200, 'R');
    const std::string frame = packed(*poll);
    // The frame is 257 bytes, each two digits and a space, less the last space. Three bytes lead,
    // two are the CRC, and the 252 between are the most this request reaches here: 51 bytes up to
    // the pool ID, the receipt's length byte and its 200 characters.
    ASSERT_EQ(frame.size(), 3 * 257 - 1);
    // The receipt's length byte stands at offset 54, after three leading bytes and 51 of fields;
    // times three gives its place in the text.
    EXPECT_EQ(frame.substr(3 * 54, 2), "C8");  // the receipt's own length byte, 200
    EXPECT_EQ(unpacked<sas::aft_transfer_init_72_t>(frame)->receipt_data, poll->receipt_data);
    poll->receipt_data = std::string(201, 'R');
    EXPECT_EQ(packed(*poll), "write ascii, length");

    // A transaction ID of 0 or 21 bytes cannot be read.
    std::string key;
    for (int i = 0; i < 20; ++i)
        key += " 4B";
    // The frame's own length is right, so that the ID is the one thing wrong: 23 bytes up to the
    // asset number, 20 of key and the ID's length byte make 44, 0x2C. The frame below adds 21
    // characters to that, giving 65, 0x41.
    EXPECT_EQ(unpack_error<sas::aft_transfer_init_72_t>(
                  with_crc("01 72 2C 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00" + key + " 00")),
              "read ascii n, length");
    std::string id21 = " 15";
    for (int i = 0; i < 21; ++i)
        id21 += " 54";
    EXPECT_EQ(unpack_error<sas::aft_transfer_init_72_t>(
                  with_crc("01 72 41 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00" + key + id21)),
              "read ascii n, length");
}

// Each meter is a count of bytes followed by that many BCD bytes. A meter of 0 is the count 00
// alone; 1234567 has seven digits and needs four bytes, 04 01 23 45 67.
TEST(SasAftTransfer, AnswerCarriesItsMetersInAsFewBytesAsTheirDigits) {
    auto answer = sas::create<sas::aft_transfer_inter_response_72_t>(sas::default_connector);
    answer->address = 1;
    answer->transaction_buffer_position = 2;
    answer->transfer_status = 0;
    answer->receipt_status = 0;
    answer->transfer.transfer_type = 0;
    answer->transfer.cashable_amount = 1;
    answer->transfer.restricted_amount = 2;
    answer->transfer.nonrestricted_amount = 3;
    answer->transfer.transfer_flags = 0;
    answer->transfer.asset_number = 5;
    answer->transaction_id = "Z";
    answer->transaction_date = 12162026;
    answer->transaction_time = 235959;
    answer->expiration = 0;
    answer->pool_id = 0;
    answer->cumulative_cashable_amount_meter = 0;
    answer->cumulative_restricted_amount_meter = 1234567;
    const std::string frame = with_crc(
        "01 72 2D 02 00 00 00 00 00 00 00 01 00 00 00 00 02 00 00 00 00 03 00 05 00 00 00 01 5A 12 16 20 26 23 59 59 "
        "00 00 00 00 00 00 00 04 01 23 45 67");
    EXPECT_EQ(packed(*answer), frame);
    const auto read = unpacked<sas::aft_transfer_inter_response_72_t>(frame);
    EXPECT_EQ(read->cumulative_cashable_amount_meter, std::optional<uint64_t>(0));
    EXPECT_EQ(read->cumulative_restricted_amount_meter, std::optional<uint64_t>(1234567));
    // The frame ends after the second meter, so the third stays empty; this is different from the
    // first, which was sent as 0.
    EXPECT_FALSE(read->cumulative_nonrestricted_amount_meter);
    EXPECT_EQ(read->transaction_time, std::optional<uint32_t>(235959));

    answer->cumulative_nonrestricted_amount_meter = 1000000000000000000u;  // nineteen digits
    // Nineteen digits need ten BCD bytes, one more than the nine a meter may take.
    EXPECT_EQ(packed(*answer), "parameter 'cumulative_nonrestricted_amount_meter' write BCD, max length 9<>10");
    // The count 0A stands at the second meter. The reader refuses it for its size, although the
    // ten bytes that follow are all zero, and the frame's length of 0x33 does include them.
    EXPECT_EQ(unpack_error<sas::aft_transfer_inter_response_72_t>(with_crc(
                  "01 72 33 02 00 00 00 00 00 00 00 01 00 00 00 00 02 00 00 00 00 03 00 05 00 00 00 01 5A 12 16 20 "
                  "26 23 59 59 00 00 00 00 00 00 00 0A 00 00 00 00 00 00 00 00 00 00")),
              "read BCD n, length");
}

TEST(SasAftTransfer, AnswerEndingAfterItsStatusHoldsNothingElse) {
    // Two bytes of data are the position 05 and the status 40; every later field is optional and
    // stays empty, and packing what was read gives the same short frame.
    const std::string frame = with_crc("01 72 02 05 40");
    const auto read = unpacked<sas::aft_transfer_inter_response_72_t>(frame);
    EXPECT_EQ(read->transaction_buffer_position, 5);
    EXPECT_EQ(read->transfer_status, 0x40);
    EXPECT_FALSE(read->receipt_status);
    EXPECT_FALSE(read->transfer.transfer_type);
    EXPECT_FALSE(read->transaction_id);
    EXPECT_FALSE(read->cumulative_cashable_amount_meter);
    EXPECT_EQ(packed(*read), frame);
}

TEST(SasAftRegistration, ShortRequestAndFullAnswer) {
    // As with the short transfer request, a length of 01 leaves room for the registration code
    // alone.
    const auto poll = unpacked<sas::aft_register_machine_73_t>("01 73 01 FF A7 65");
    EXPECT_EQ(poll->reg_code, 0xFF);
    EXPECT_FALSE(poll->asset_number);
    EXPECT_FALSE(poll->reg_key);
    EXPECT_FALSE(poll->pos_id);
    EXPECT_EQ(packed(*poll), "01 73 01 FF A7 65");

    auto answer = sas::create<sas::aft_register_machine_response_73_t>(sas::default_connector);
    answer->address = 1;
    answer->reg_status = 1;
    answer->asset_number = 0x11223344;
    answer->reg_key = std::string(20, '\x01');
    answer->pos_id = 7;
    std::string key;
    for (int i = 0; i < 20; ++i)
        key += " 01";
    // The length 0x1D is 29: one status byte, four of asset number, twenty of key and four of
    // position ID. Both numbers go low byte first, so 0x11223344 becomes 44 33 22 11.
    const std::string frame = with_crc("01 73 1D 01 44 33 22 11" + key + " 07 00 00 00");
    EXPECT_EQ(packed(*answer), frame);
    EXPECT_EQ(unpacked<sas::aft_register_machine_response_73_t>(frame)->reg_key, answer->reg_key);
    // A fresh answer has no key yet, and the key has no default.
    EXPECT_EQ(packed(*sas::create<sas::aft_register_machine_response_73_t>(sas::default_connector)),
              "parameter 'reg_key' write ascii, min length 20<>0");
}

TEST(SasAftLock, FixedRequestAndItsStatus) {
    auto poll = sas::create<sas::aft_lock_74_t>(sas::default_connector);
    poll->address = 1;
    poll->lock_code = 0xFF;
    // This request has no length byte and no optional fields: a condition and a timeout that were
    // not set still travel, as zeros.
    EXPECT_EQ(packed(*poll), "01 74 FF 00 00 00 1A F9");
    poll->lock_code = 0;
    poll->transfer_condition = 3;
    poll->lock_timeout = 1500;
    // Values other than zero are sent through a round trip, which would show the condition and the
    // timeout being swapped or cut short.
    const auto read = unpacked<sas::aft_lock_74_t>(packed(*poll));
    EXPECT_EQ(read->transfer_condition, 3);
    EXPECT_EQ(read->lock_timeout, 1500);

    auto answer = sas::create<sas::aft_lock_response_74_t>(sas::default_connector);
    answer->address = 1;
    // The fields get different small values so that two of them written in the wrong order would
    // change the frame.
    answer->asset_number = 1;
    answer->lock_status = 0xFF;
    answer->available_transfers = 2;
    answer->host_cashout_status = 3;
    answer->aft_status = 4;
    answer->max_buffer_index = 5;
    answer->current_cashable_amount = 6;
    answer->current_restricted_amount = 7;
    answer->current_nonrestricted_amount = 8;
    // Ten nines fill the five BCD bytes of an amount completely, and the number does not fit into
    // 32 bits.
    answer->gaming_machine_transfer_limit = 9999999999;
    answer->restricted_expiration = 12312026;
    answer->restricted_pool_id = 0x0A0B;
    // The length 0x23 is 35: four bytes of asset number, five single bytes, four amounts of five
    // bytes, four of expiration and two of pool ID, the last again low byte first.
    const std::string frame = with_crc(
        "01 74 23 01 00 00 00 FF 02 03 04 05 00 00 00 00 06 00 00 00 00 07 00 00 00 00 08 99 99 99 99 99 12 31 20 26 "
        "0B 0A");
    EXPECT_EQ(packed(*answer), frame);
    EXPECT_EQ(unpacked<sas::aft_lock_response_74_t>(frame)->gaming_machine_transfer_limit, 9999999999u);
}

TEST(SasAftReceiptAndTicketData, ListsStopAtTheirLimits) {
    auto receipt = sas::create<sas::aft_set_receipt_data_75_t>(sas::default_connector);
    receipt->address = 1;
    // Eleven elements are the most the list takes: they survive the round trip, and the twelfth,
    // added below with an empty text, is refused for the number of elements and not for its size.
    receipt->data_element.assign(11, {0x10, "line"});
    const std::string eleven = packed(*receipt);
    const auto read = unpacked<sas::aft_set_receipt_data_75_t>(eleven);
    EXPECT_EQ(read->data_element, receipt->data_element);
    receipt->data_element.emplace_back(0x11, "");
    EXPECT_EQ(packed(*receipt), "pack vector size");
    // Twelve elements of a code and a zero length are 24 bytes, 0x18, so the frame is well formed
    // and the reader stops at the count alone.
    std::string twelve = "01 75 18";
    for (int i = 0; i < 12; ++i)
        twelve += " 10 00";
    EXPECT_EQ(unpack_error<sas::aft_set_receipt_data_75_t>(with_crc(twelve)), "unpack vector size");
    // The list is back to one element, so the error comes from the length of its text.
    receipt->data_element = {{0x10, std::string(23, 'x')}};
    EXPECT_EQ(packed(*receipt), "write ascii, length");

    auto ticket = sas::create<sas::aft_set_ticket_data_76_t>(sas::default_connector);
    ticket->address = 1;
    ticket->clear_all = 1;
    // Without elements the frame ends after the flag; an empty list adds no byte of its own.
    EXPECT_EQ(packed(*ticket), with_crc("01 76 01 01"));
    // Ticket texts may be longer than receipt texts: 40 characters pass here and 41 fail below,
    // where a receipt line already fails at 23.
    ticket->data_element = {{0x00, std::string(40, 'y')}, {0x02, "ab"}};
    const auto ticket_read = unpacked<sas::aft_set_ticket_data_76_t>(packed(*ticket));
    EXPECT_EQ(ticket_read->clear_all, 1);
    EXPECT_EQ(ticket_read->data_element, ticket->data_element);
    ticket->data_element = {{0x00, std::string(41, 'y')}};
    EXPECT_EQ(packed(*ticket), "write ascii, length");

    auto taken = sas::create<sas::aft_set_ticket_data_response_76_t>(sas::default_connector);
    taken->address = 1;
    // The answer lists bare codes of one byte each, without texts, so the length byte is also the
    // number of codes.
    taken->data_element = {0x00, 0x02, 0x13};
    EXPECT_EQ(packed(*taken), with_crc("01 76 03 00 02 13"));
    EXPECT_EQ(unpacked<sas::aft_set_ticket_data_response_76_t>(with_crc("01 76 03 00 02 13"))->data_element,
              taken->data_element);
    // The limit of the requests' lists holds for the codes too: twelve are refused when packing
    // and when reading.
    taken->data_element.assign(12, 0);
    EXPECT_EQ(packed(*taken), "pack vector size");
    EXPECT_EQ(unpack_error<sas::aft_set_ticket_data_response_76_t>(
                  with_crc("01 76 0C 00 00 00 00 00 00 00 00 00 00 00 00")),
              "unpack vector size");
}

TEST(SasAftHandlers, EachAnswerHasItsConnectorOperation) {
    // Each row gives a message number, whether the connector is read or written, and the call the
    // recorder should note. 0x75 has a write row alone, because reading for that answer is not
    // implemented, as the next test shows.
    sas_test::expect_handlers<sas_test::whole_message_recorder_t>({
        {0x72, true, {"read 72"}},
        {0x72, false, {"write 72"}},
        {0x73, true, {"read 73"}},
        {0x73, false, {"write 73"}},
        {0x74, true, {"read 74"}},
        {0x74, false, {"write 74"}},
        {0x75, false, {"write 75"}},
        {0x76, true, {"read 76"}},
        {0x76, false, {"write 76"}},
    });
    sas_test::expect_polls_without_handlers({0x72, 0x73, 0x74, 0x75, 0x76});
}

TEST(SasAftHandlers, ReceiptDataAcknowledgementAppliesItsPoll) {
    sas_test::whole_message_recorder_t connector;
    auto answer = sas::create<sas::aft_set_receipt_data_response_75_t>(connector);
    // Connector and query are both null here, and the error names the query: it is checked before
    // the connector is used.
    answer->connector = nullptr;
    EXPECT_EQ(error_text([&] { answer->write_connector(); }), "query = null");
    auto other = sas::create<sas::aft_set_ticket_data_76_t>(connector);
    // A query of another type, 76 in place of 75, gives the same error as none at all, so an
    // answer cannot be applied with the data of a foreign poll. The answer gets a plain pointer;
    // the poll stays owned by the variable above.
    answer->query = other.get();
    answer->connector = &connector;
    EXPECT_EQ(error_text([&] { answer->write_connector(); }), "query = null");
    // Both failures came before the connector was called, so nothing was applied halfway.
    EXPECT_TRUE(connector.calls.empty());
    EXPECT_THROW(answer->read_connector(), sas::error_not_implemented);

    // The answer's read fills what the connector gives it.
    auto transfer = sas::create<sas::aft_transfer_inter_response_72_t>(connector);
    transfer->read_connector();
    // The recorder hands back the message's own number as the status, which shows that the value
    // came through the connector.
    EXPECT_EQ(transfer->transfer_status, 0x72);
}

}  // namespace
