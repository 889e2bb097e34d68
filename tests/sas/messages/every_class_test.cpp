// Every class the command table can make, filled to the full width of its
// fields: its frame has a whole-frame CRC of zero, a length byte equal to
// the field bytes, and unpacks into a fresh object of the class that packs
// to the same bytes.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "sas/codec/crc16.h"
#include "sas/codec/data_connector.h"
#include "sas/messages/command_table.h"
#include "sas/messages/real_time_events.h"
#include "tests/sas/codec/frame_bytes.h"
#include "tests/sas/messages/message_probe.h"

namespace {

using sas_test::error_text;
using sas_test::hex;

// Builds one message of the entry's class, fills it, packs it, checks the frame's length and CRC
// against the message's own flags, then unpacks the frame into a second message and compares the
// bytes of a new packing. The poll is borrowed: an answer keeps a raw pointer to it, so the caller
// must hold it until this returns. A failed ASSERT leaves only this function, so the caller's loop
// still goes on to the next class.
void check_round_trip(const sas::command_info_t& entry, bool answer, sas::sas_data_pool_t* poll) {
    // Both the packed and the read message come from here, so the two have the same query and, for
    // the event answer, the same kind of record. With different records the reader would expect
    // other fields than the frame holds.
    const auto make = [&] {
        auto message = answer ? entry.response_factory(sas::default_connector)
                              : entry.poll_factory(sas::default_connector);
        // Only answers take the poll; for a poll message the cast gives null and the argument goes
        // unused.
        if (auto* response = dynamic_cast<sas::sas_data_response_t*>(message.get()))
            response->query = poll;
        // The event answer's fields are those of its record: give it the
        // record with the most of them.
        if (auto* event = dynamic_cast<sas::event_response_FF_t*>(message.get()))
            event->event_data = sas::make_event_data(0x7C);
        return message;
    };
    const auto message = make();
    message->address = 0x23;
    // The filler is a writing visitor: serialize shows it the message's fields and it leaves its
    // values in them, so this must come before pack.
    sas_test::field_filler_t filler;
    message->serialize(filler);
    std::vector<uint8_t> frame;
    ASSERT_EQ(error_text([&] { message->pack(frame); }), "") << int(entry.command) << " answer " << answer;
    // The table's length counts the whole frame, address and CRC included, and is 0 where the
    // frame carries its own length byte.
    const uint8_t fixed = answer ? entry.response_length : entry.poll_length;
    if (message->has_length) {
        // Without three bytes there is no frame[2] to read, so this check has to stop the
        // function.
        ASSERT_GE(frame.size(), 3u);
        // The length byte leaves out address, command, itself and the CRC: a 10-byte frame with a
        // CRC must say 10 - 3 - 2 = 5.
        EXPECT_EQ(frame[2], frame.size() - 3 - (message->has_crc ? 2 : 0)) << int(entry.command);
        EXPECT_EQ(fixed, 0);
    } else if (!(answer && entry.command == 0xFF)) {
        // (The event answer has no length byte, yet its length is the
        // event's: the table leaves it unmeasured.)
        EXPECT_EQ(frame.size(), fixed) << int(entry.command) << " answer " << answer;
    }
    // The sum runs over the CRC's own two bytes as well, which brings it to 0 when they match the
    // rest.
    if (message->has_crc)
        EXPECT_EQ(sas::crc16(frame.data(), frame.size()), 0) << int(entry.command);

    // No address is set on this object, so for a poll the 0x23 in the second packing can only have
    // come from the frame.
    const auto read = make();
    sas::unpack_buffer_t in{frame, 0};
    ASSERT_EQ(error_text([&] { read->unpack(in); }), "") << int(entry.command) << " answer " << answer;
    std::vector<uint8_t> again;
    read->pack(again);
    // Comparing as hex text makes a failure show both frames byte by byte.
    EXPECT_EQ(hex(again), hex(frame)) << int(entry.command) << " answer " << answer;
}

TEST(SasEveryClass, PacksAndUnpacksItsFullestFrame) {
    int classes = 0;
    // Entries without classes are passed over in silence, which is why the total is checked after
    // the loop.
    for (const sas::command_info_t& entry : sas::get_command_table()) {
        if (!entry.has_classes())
            continue;
        // This poll is the one the answer refers to. It has the same address as the messages under
        // test and stays alive through both checks.
        const auto poll = entry.poll_factory(sas::default_connector);
        poll->address = 0x23;
        check_round_trip(entry, false, dynamic_cast<sas::sas_data_pool_t*>(poll.get()));
        check_round_trip(entry, true, dynamic_cast<sas::sas_data_pool_t*>(poll.get()));
        classes += 2;
    }
    // 119 codes with a poll and an answer each make 238. The count rises even when a check fails,
    // so a wrong total points to the table and not to a frame.
    EXPECT_EQ(classes, 238);
}

// Values a writing visitor leaves in the message are the values packed:
// the filler visits each field once, in the order the frame carries them.
TEST(SasEveryClass, ListsItsFieldsInWireOrder) {
    struct Case {
        uint8_t code;
        bool answer;
        std::vector<std::string> fields;
    };
    // Names are compared exactly, letter case included, as in "Reset_ID" and "Level". The ten
    // empty names of 1B are its filler bytes, and a repeated group such as meter_code and
    // meter_value is one list item after another. In the 6F and AF answers the middle record has a
    // size but no value. Address, command, length byte and CRC are not fields and do not appear.
    const std::vector<Case> cases = {
        {0x08, false, {"bill_denom_0", "bill_denom_1", "bill_denom_2", "bill_denom_3", "bill_flag"}},
        {0x0F, true,
         {"total_cancelled_credits", "total_coin_in_meter", "total_coin_out_meter", "total_drop_meter",
          "total_jackpot_meter", "games_played_meter"}},
        {0x18, true, {"games_since_powerup", "games_since_door_closed"}},
        {0x1C, true,
         {"total_coin_in_meter", "total_coin_out_meter", "total_drop_meter", "total_jackpot_meter",
          "games_played_meter", "games_won_meter", "slot_door_open_meter", "power_reset_meter"}},
        {0x1E, true, {"meter_for_1", "meter_for_5", "meter_for_10", "meter_for_20", "meter_for_50", "meter_for_100"}},
        {0x1B, true,
         {"progressive_group", "level", "amount", "partial_pay_amount", "Reset_ID", "", "", "", "", "", "", "", "",
          "", ""}},
        {0x20, true, {"meter_in_dollars"}},
        {0x2C, true, {"current_hopper_level"}},
        {0x2D, false, {"game_number"}},
        {0x2D, true, {"game_number", "hand_paid_credits"}},
        {0x2E, false, {"delay"}},
        {0x2E, true, {}},
        {0x2F, false, {"game_number", "meter_code", "meter_code", "meter_code"}},
        {0x2F, true,
         {"game_number", "meter_code", "meter_value", "meter_code", "meter_value", "meter_code", "meter_value"}},
        {0x01, false, {}},
        {0x01, true, {}},
        {0x09, false, {"game_number", "enable"}},
        {0x0E, false, {"f_enable"}},
        {0x31, true, {"meter_bill_1"}},
        {0x4A, true, {"meter_bill_1"}},
        {0x48, true, {"country_code", "denomination_code", "bill_meter"}},
        {0x4F, true, {"status", "full", "Level"}},
        {0x50, false, {"validation_type"}},
        {0x50, true, {"validation_type", "total_validations", "cumulative_amount"}},
        {0x51, true, {"number_of_games"}},
        {0x52, false, {"game_number"}},
        {0x52, true, {"game_number", "total_coin_in", "total_coin_out", "total_jackpot", "games_played"}},
        {0x6F, false, {"game_number", "meter_id", "meter_id", "meter_id"}},
        {0xAF, false, {"game_number", "meter_id", "meter_id", "meter_id"}},
        {0x6F, true,
         {"game_number", "meter_code", "meter_size", "meter_value", "meter_code", "meter_size", "meter_code",
          "meter_size", "meter_value"}},
        {0xAF, true,
         {"game_number", "meter_code", "meter_size", "meter_value", "meter_code", "meter_size", "meter_code",
          "meter_size", "meter_value"}},
        {0x7E, true, {"date", "time"}},
        {0x7F, false, {"date", "time"}},
        {0x7F, true, {}},
        {0xFF, false, {}},
    };
    for (const Case& c : cases) {
        // The table is indexed by the command code itself.
        const sas::command_info_t& entry = sas::get_command_table()[c.code];
        const auto message = c.answer ? entry.response_factory(sas::default_connector)
                                      : entry.poll_factory(sas::default_connector);
        // The names pile up in the filler, so each case needs a new one.
        sas_test::field_filler_t filler;
        message->serialize(filler);
        EXPECT_EQ(filler.fields, c.fields) << int(c.code) << " answer " << c.answer;
    }
}

}  // namespace
