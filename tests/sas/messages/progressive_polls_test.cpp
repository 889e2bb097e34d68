// The progressive long polls 80 and 83-87: their frames, the limits of the
// level lists of 86 and 87 and the count of 87, and what their handlers ask
// of the connector.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sas/codec/errors.h"
#include "sas/messages/progressive_polls.h"
#include "tests/sas/messages/frame_cases.h"
#include "tests/sas/messages/whole_message_recorder.h"

namespace {

using namespace sas_test;
using sas::code_value_records_t;

// Builds n records with codes from 1 and distinct values: levels(3) is {1, 5}, {2, 1005}, {3,
// 2005}. With n = 0 the list is empty.
code_value_records_t levels(int n) {
    code_value_records_t records;
    for (int i = 0; i < n; ++i)
        records.emplace_back(uint8_t(i + 1), uint64_t(1000 * i + 5));
    return records;
}

TEST(SasProgressiveFrames, PackAndUnpackAsQuoted) {
    const std::vector<frame_case_t> cases = {
        {"80 poll", 0x80, false,
         [](auto& m) {
             // Group and level are binary, so 12 becomes 0C, while the amount is BCD in five
             // bytes: 123456 becomes 00 00 12 34 56. This poll has a fixed size and carries no
             // length byte.
             auto& p = dynamic_cast<sas::receive_progressive_amount_80_t&>(m);
             p.group = 12;
             p.level = 3;
             p.amount = 123456;
         },
         with_crc("01 80 0C 03 00 00 12 34 56")},
        {"80 acknowledgement", 0x80, true, [](auto&) {}, "01"},
        {"80 refusal", 0x80, true,
         [](auto& m) { dynamic_cast<sas::sas_data_responce_ack_nack_t&>(m).ack = sas::ack_state_t::nack; }, "81"},
        {"83 poll", 0x83, false,
         [](auto& m) { dynamic_cast<sas::send_cumulative_progressive_wins_83_t&>(m).game_number = 42; },
         with_crc("01 83 00 42")},
        {"83 answer", 0x83, true,
         [](auto& m) {
             // The game number takes two BCD bytes and the wins take four, so the eight digits
             // here fill the field.
             auto& r = dynamic_cast<sas::send_cumulative_progressive_wins_response_83_t&>(m);
             r.game_number = 42;
             r.cumulative_progressive_wins = 98765432;
         },
         with_crc("01 83 00 42 98 76 54 32")},
        {"84 poll, address and command only", 0x84, false, [](auto&) {}, "01 84"},
        {"84 answer, ten digits of amount", 0x84, true,
         [](auto& m) {
             auto& r = dynamic_cast<sas::send_progressive_win_amount_84_t&>(m);
             r.group = 1;
             r.level = 2;
             r.amount = 1234567890;
         },
         with_crc("01 84 01 02 12 34 56 78 90")},
        {"85 poll", 0x85, false, [](auto&) {}, "01 85"},
        {"85 answer", 0x85, true,
         [](auto& m) {
             // 0xFF and 32 show that group and level are plain bytes: 32 goes out as 20, where BCD
             // would give 32.
             auto& r = dynamic_cast<sas::send_sas_progressive_win_response_85_t&>(m);
             r.group = 0xFF;
             r.level = 32;
             r.amount = 5;
         },
         with_crc("01 85 FF 20 00 00 00 00 05")},
        {"86 poll without records", 0x86, false,
         [](auto& m) { dynamic_cast<sas::receive_multiple_progressive_amount_86_t&>(m).group = 7; },
         with_crc("01 86 01 07")},
        {"86 poll with two records", 0x86, false,
         [](auto& m) {
             // A record is one code byte and five BCD bytes, so the length is 1 + 2 * 6 = 13,
             // written 0D. The poll carries no count; its length byte tells the reader where the
             // list ends.
             auto& p = dynamic_cast<sas::receive_multiple_progressive_amount_86_t&>(m);
             p.group = 7;
             p.levels = {{1, 100}, {2, 2500}};
         },
         with_crc("01 86 0D 07 01 00 00 00 01 00 02 00 00 00 25 00")},
        {"86 acknowledgement", 0x86, true, [](auto&) {}, "01"},
        {"87 poll", 0x87, false, [](auto&) {}, "01 87"},
        {"87 answer with two records", 0x87, true,
         [](auto& m) {
             // Unlike 86, this answer writes a count before the records. It is taken from the size
             // of the list, so there is no field to set, and the length grows to 1 + 1 + 12 = 14.
             auto& r = dynamic_cast<sas::send_multiple_sas_prog_win_response_87_t&>(m);
             r.group = 3;
             r.wins = {{1, 100}, {2, 2500}};
         },
         with_crc("01 87 0E 03 02 01 00 00 00 01 00 02 00 00 00 25 00")},
        {"87 answer without records", 0x87, true,
         [](auto& m) { dynamic_cast<sas::send_multiple_sas_prog_win_response_87_t&>(m).group = 3; },
         with_crc("01 87 02 03 00")},
    };
    for (const frame_case_t& c : cases)
        check_frame_case(c);
}

// Eleven is the last size that packs and twelve the first that is refused, for the poll's list and
// for the answer's alike.
TEST(SasProgressiveFrames, ElevenLevelsAtMost) {
    auto poll = make(0x86, false);
    as<sas::receive_multiple_progressive_amount_86_t>(poll).levels = levels(11);
    std::vector<uint8_t> frame;
    poll->pack(frame);
    // One group byte and eleven records of six bytes: 1 + 66 = 67. Address, code and length byte
    // in front and two CRC bytes behind make 72.
    EXPECT_EQ(frame[2], 67);
    EXPECT_EQ(frame.size(), 72u);

    as<sas::receive_multiple_progressive_amount_86_t>(poll).levels = levels(12);
    // A fresh buffer, so that what is left in it after the error is what this call wrote before it
    // stopped.
    std::vector<uint8_t> refused;
    EXPECT_EQ(error_text([&] { poll->pack(refused); }), "pack vector size");
    // The bytes are the unset address, the code, the length byte still at 0 and the group. A
    // caller that catches the error holds a started frame, which must not be sent.
    EXPECT_EQ(hex(refused), "00 86 00 00") << "nothing of the list is written";

    auto answer = make(0x87, true);
    as<sas::send_multiple_sas_prog_win_response_87_t>(answer).wins = levels(12);
    std::vector<uint8_t> out;
    EXPECT_EQ(error_text([&] { answer->pack(out); }), "pack vector size");
    // The last byte is the group, as above. The size is tested before the count goes out.
    EXPECT_EQ(hex(out), "00 87 00 00") << "not even the count";
}

// Frames built by hand: a body of group, count and records, sealed with
// its length byte and CRC.
std::vector<uint8_t> frame_of(uint8_t code, uint8_t group, int count, int records) {
    std::vector<uint8_t> body = {group};
    // A negative count leaves the count byte out, which is the form of 86. For 87 the count is
    // given apart from the number of records, so that a frame can contradict itself.
    if (count >= 0)
        body.push_back(uint8_t(count));
    // Levels are numbered from 0 here, not from 1 as in levels, and each amount is 1.
    for (int i = 0; i < records; ++i)
        body.insert(body.end(), {uint8_t(i), 0x00, 0x00, 0x00, 0x00, 0x01});
    std::vector<uint8_t> frame = {0x01, code, uint8_t(body.size())};
    frame.insert(frame.end(), body.begin(), body.end());
    // Must come last, since the CRC covers all the bytes before it.
    seal(frame);
    return frame;
}

// Returns an empty text when the frame is read without error.
std::string unpack_error(uint8_t code, bool answer, const std::vector<uint8_t>& frame) {
    auto message = make(code, answer);
    sas::unpack_buffer_t in{frame, 0};
    return error_text([&] { message->unpack(in); });
}

TEST(SasProgressiveFrames, ReadingRefusesWhatTheListCannotHold) {
    struct Case {
        const char* what;
        uint8_t code;
        bool answer;
        std::vector<uint8_t> frame;
        std::string error;
    };
    // The count and the list limit are checked separately. Three counted and two carried leaves
    // one record missing, the 1 in "unpack map size 1". Twelve are refused even though the count
    // and the records agree.
    const std::vector<Case> cases = {
        {"86 with eleven records", 0x86, false, frame_of(0x86, 1, -1, 11), ""},
        {"86 with twelve records", 0x86, false, frame_of(0x86, 1, -1, 12), "unpack vector size"},
        {"86 with a record cut short", 0x86, false,
         [] {
             auto f = frame_of(0x86, 1, -1, 1);
             f.erase(f.begin() + 4);  // the level byte goes, the frame is resealed
             // Length and CRC are both renewed, so the short record is the only fault left: the
             // old CRC is cut off and seal adds a new one. Of the five bytes that remain, the
             // first is taken as the level, which leaves four for a value of five.
             f[2] -= 1;
             f.resize(f.size() - 2);
             seal(f);
             return f;
         }(),
         "read eof, parameter: value"},
        {"87 with as many records as counted", 0x87, true, frame_of(0x87, 1, 2, 2), ""},
        {"87 counting three, carrying two", 0x87, true, frame_of(0x87, 1, 3, 2), "unpack map size 1"},
        {"87 counting and carrying twelve", 0x87, true, frame_of(0x87, 1, 12, 12), "unpack vector size"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(unpack_error(c.code, c.answer, c.frame), c.error) << c.what;
}

TEST(SasProgressiveFrames, CountedRecordsAreAllThatIsRead) {
    auto answer = make(0x87, true);
    sas::unpack_buffer_t in{frame_of(0x87, 9, 2, 2), 0};
    answer->unpack(in);
    auto& r = as<sas::send_multiple_sas_prog_win_response_87_t>(answer);
    EXPECT_EQ(r.group, 9);
    // The codes 0 and 1, each with the value 1, are what frame_of wrote.
    EXPECT_EQ(r.wins, (code_value_records_t{{0, 1}, {1, 1}}));
    // The visitor meets the count inside the list, after the group, which is also its place in the
    // frame.
    EXPECT_EQ(dump(*answer), (std::vector<std::string>{"group=9", "data_element[", "count=2", "#0", "key=0",
                                                       "value=1", "#1", "key=1", "value=1", "]"}));
}

TEST(SasProgressiveHandlers, AnswersHandThemselvesToTheConnector) {
    for (const uint8_t code : {0x83, 0x84, 0x85, 0x87})
        check_hands_itself_over(code);
    whole_message_recorder_t connector;
    // The connector is declared first and so outlives the message that works with it.
    const auto answer = make(0x84, true, connector);
    answer->read_connector();
    // The recorder's mark for 84 is the decimal number 84, not 0x84. Finding it in the answer
    // shows that the handler passed the answer itself and not a copy.
    EXPECT_EQ(as<sas::send_progressive_win_amount_84_t>(answer).amount, 84u);
}

// An acknowledgement has no data of its own: what it writes to the connector is the poll it
// answers. The test therefore compares the address of the last message with the poll.
TEST(SasProgressiveHandlers, AcknowledgementsApplyTheirPoll) {
    for (const uint8_t code : {0x80, 0x86}) {
        whole_message_recorder_t connector;
        const auto poll = make(code, false);
        const auto ack = make(code, true, connector);
        // Stores the address of the poll, so the poll must live until write_connector has run.
        as<sas::sas_data_response_t>(ack).query = &as<sas::sas_data_pool_t>(poll);
        ack->write_connector();
        EXPECT_EQ(connector.calls, (std::vector<std::string>{"write " + std::string(code == 0x80 ? "80" : "86")}));
        EXPECT_EQ(connector.last, poll.get());
        // Nothing can be read into an acknowledgement, even with a poll and a connector in place.
        EXPECT_THROW(ack->read_connector(), sas::error_not_implemented);
    }
}

TEST(SasProgressiveHandlers, WhatEachHandlerNeedsFirst) {
    // The query is tested before the connector, and must be a poll of the
    // acknowledgement's own code.
    for (const uint8_t code : {0x80, 0x86}) {
        whole_message_recorder_t connector;
        const auto ack = make(code, true, connector);
        // The connector is present here, so the missing poll is the only cause.
        EXPECT_EQ(error_text([&] { ack->write_connector(); }), "query = null") << int(code);
        ack->connector = nullptr;
        EXPECT_EQ(error_text([&] { ack->write_connector(); }), "query = null") << int(code);
        // 80 and 86 swap roles: both carry progressive amounts, but the handler does not take one
        // for the other.
        const auto other = make(code == 0x80 ? 0x86 : 0x80, false);
        as<sas::sas_data_response_t>(ack).query = &as<sas::sas_data_pool_t>(other);
        EXPECT_EQ(error_text([&] { ack->write_connector(); }), "query = null") << int(code);
        const auto own = make(code, false);
        as<sas::sas_data_response_t>(ack).query = &as<sas::sas_data_pool_t>(own);
        // The connector has been null since the second step. It is reported only now that the
        // right poll is paired.
        EXPECT_EQ(error_text([&] { ack->write_connector(); }), "data = null") << int(code);
        EXPECT_TRUE(connector.calls.empty());
    }
    for (const uint8_t code : {0x83, 0x84, 0x85, 0x87}) {
        const auto answer = make(code, true);
        // The default connector refuses both directions. Once the connector is null, the error
        // changes to "data = null", so its absence is noticed before any call on it.
        EXPECT_THROW(answer->read_connector(), sas::error_not_implemented) << int(code);
        EXPECT_THROW(answer->write_connector(), sas::error_not_implemented) << int(code);
        answer->connector = nullptr;
        EXPECT_EQ(error_text([&] { answer->read_connector(); }), "data = null") << int(code);
        EXPECT_EQ(error_text([&] { answer->write_connector(); }), "data = null") << int(code);
    }
    for (const uint8_t code : {0x80, 0x83, 0x84, 0x86, 0x87}) {
        const auto poll = make(code, false);
        // The polls do no connector work in either direction; applying one is left to its
        // acknowledgement.
        EXPECT_THROW(poll->read_connector(), sas::error_not_implemented) << int(code);
        EXPECT_THROW(poll->write_connector(), sas::error_not_implemented) << int(code);
    }
}

}  // namespace
