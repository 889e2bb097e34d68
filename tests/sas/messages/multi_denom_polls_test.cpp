// The multi-denomination and game information long polls B0-B5: their
// frames, the texts and the meter of run-time width, the optional fields of
// B5, and what their handlers ask of the connector.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sas/codec/errors.h"
#include "sas/messages/multi_denom_polls.h"
#include "tests/sas/messages/frame_cases.h"
#include "tests/sas/messages/whole_message_recorder.h"

namespace {

using namespace sas_test;

// The size is the number of BCD bytes the meter takes in the frame, and it is set apart from the
// value. A size of 0 leaves the meter out, while 12345 with size 4 goes out as 00 01 23 45.
void fill_b4(sas::sas_data_t& m, const char* payback, uint8_t size, uint64_t meter) {
    auto& r = dynamic_cast<sas::send_wager_category_info_response_B4_t&>(m);
    r.game_number = 1;
    r.wager_category = 2;
    r.payback_percentage = payback;
    r.coin_in_meter_size = size;
    r.coin_in_meter_value = meter;
}

// The optional fields are added front to back: 0 sets none, 1 the game name, 2 also the pay table
// name, 3 also the categories. The pay table name is set to an empty text, which differs from
// being unset: it still takes a length byte of 00 in the frame.
void fill_b5(sas::sas_data_t& m, int optionals) {
    auto& r = dynamic_cast<sas::send_ext_game_info_response_B5_t&>(m);
    r.game_number = 5;
    // Packed as BCD, so 250 becomes 02 50. The progressive levels below are binary with the low
    // byte first: 3 becomes 03 00 00 00.
    r.max_bet = 250;
    r.progressive_group = 1;
    r.progressive_levels = 0x00000003;
    if (optionals > 0)
        r.game_name = "POKER";
    if (optionals > 1)
        r.paytable_name = "";
    if (optionals > 2)
        r.wager_categories = 12;
}

TEST(SasMultiDenomFrames, PackAndUnpackAsQuoted) {
    // Where a frame has a length byte, it counts what lies between itself and the CRC. A B4 answer
    // without meter has 2 + 2 + 4 + 1 = 9 bytes; a meter of nine bytes makes it 18, written 12 in
    // hex. The full B5 answer comes to 9 + 6 + 1 + 2 = 18 as well.
    const std::vector<frame_case_t> cases = {
        {"B0 poll carrying a 2F poll", 0xB0, false,
         [](auto& m) {
             auto& p = dynamic_cast<sas::multi_denom_preamble_B0_t&>(m);
             p.denomination = 1;
             p.base_command = 0x2F;
             // The length must be given, because the data holds a zero byte: without it the string
             // would end after the 03. The frame's length byte is then 1 + 1 + 5 = 7.
             p.data_varies = std::string("\x03\x00\x01\x0C\x0D", 5);
         },
         with_crc("01 B0 07 01 2F 03 00 01 0C 0D")},
        {"B0 poll without data", 0xB0, false,
         [](auto& m) { dynamic_cast<sas::multi_denom_preamble_B0_t&>(m).base_command = 0x1A; },
         with_crc("01 B0 02 00 1A")},
        {"B0 answer", 0xB0, true,
         [](auto& m) {
             auto& r = dynamic_cast<sas::multi_denom_preamble_response_B0_t&>(m);
             r.denomination = 2;
             r.base_command = 0x1A;
             // Begins with a zero byte, so without the explicit length of 4 the string would be
             // empty.
             r.data_varies = std::string("\x00\x00\x15\x00", 4);
         },
         with_crc("01 B0 06 02 1A 00 00 15 00")},
        {"B1 poll", 0xB1, false, [](auto&) {}, "01 B1"},
        {"B1 answer", 0xB1, true,
         [](auto& m) { dynamic_cast<sas::current_player_denomination_response_B1_t&>(m).current_player_denomination = 3; },
         with_crc("01 B1 03")},
        {"B2 answer, three codes", 0xB2, true,
         [](auto& m) {
             auto& r = dynamic_cast<sas::enabled_player_donominations_response_B2_t&>(m);
             // The count is an ordinary field and is not derived from the codes. Whoever fills the
             // message must keep the two in step; the next case packs a count of 9 with no codes
             // at all.
             r.number_of_denominations = 3;
             r.player_denomination = "\x01\x02\x03";
         },
         with_crc("01 B2 04 03 01 02 03")},
        {"B2 answer, count and codes apart", 0xB2, true,
         [](auto& m) { dynamic_cast<sas::enabled_player_donominations_response_B2_t&>(m).number_of_denominations = 9; },
         with_crc("01 B2 01 09")},
        {"B3 poll", 0xB3, false, [](auto&) {}, "01 B3"},
        {"B3 answer", 0xB3, true,
         [](auto& m) { dynamic_cast<sas::token_denomination_response_B3_t&>(m).token_denomination = 0x17; },
         with_crc("01 B3 01 17")},
        {"B4 poll", 0xB4, false,
         [](auto& m) {
             auto& p = dynamic_cast<sas::send_wager_category_info_B4_t&>(m);
             p.game_number = 1;
             p.wager_category = 2;
         },
         with_crc("01 B4 00 01 00 02")},
        {"B4 answer without meter", 0xB4, true, [](auto& m) { fill_b4(m, "9550", 0, 0); },
         with_crc("01 B4 09 00 01 00 02 39 35 35 30 00")},
        {"B4 answer, meter of four bytes", 0xB4, true, [](auto& m) { fill_b4(m, "9550", 4, 12345); },
         with_crc("01 B4 0D 00 01 00 02 39 35 35 30 04 00 01 23 45")},
        {"B4 answer, meter of nine bytes", 0xB4, true, [](auto& m) { fill_b4(m, "0875", 9, 123456789012345678); },
         with_crc("01 B4 12 00 01 00 02 30 38 37 35 09 12 34 56 78 90 12 34 56 78")},
        {"B5 poll", 0xB5, false, [](auto& m) { dynamic_cast<sas::send_ext_game_info_B5_t&>(m).game_number = 5; },
         with_crc("01 B5 00 05")},
        {"B5 answer without optional fields", 0xB5, true, [](auto& m) { fill_b5(m, 0); },
         with_crc("01 B5 09 00 05 02 50 01 03 00 00 00")},
        {"B5 answer with a game name", 0xB5, true, [](auto& m) { fill_b5(m, 1); },
         with_crc("01 B5 0F 00 05 02 50 01 03 00 00 00 05 50 4F 4B 45 52")},
        {"B5 answer with all three", 0xB5, true, [](auto& m) { fill_b5(m, 3); },
         with_crc("01 B5 12 00 05 02 50 01 03 00 00 00 05 50 4F 4B 45 52 00 00 12")},
    };
    for (const frame_case_t& c : cases)
        check_frame_case(c);
}

// The limits come from different layers: the width of a single field, the length byte in front of
// a text, and the length byte of the whole frame. The expected texts tell them apart, so B0 data
// of 254 bytes fails on the frame and 256 on the field.
TEST(SasMultiDenomFrames, WhatPackingRefuses) {
    struct Case {
        const char* what;
        uint8_t code;
        std::function<void(sas::sas_data_t&)> fill;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"B4 percentage of three characters", 0xB4, [](auto& m) { fill_b4(m, "955", 0, 0); },
         "parameter 'payback_percentage' write ascii, min length 4<>3"},
        {"B4 percentage of five characters", 0xB4, [](auto& m) { fill_b4(m, "95500", 0, 0); }, "write ascii, length"},
        {"B4 meter of ten bytes", 0xB4, [](auto& m) { fill_b4(m, "9550", 10, 1); }, "BCD size X"},
        {"B5 game name of 21 characters", 0xB5,
         [](auto& m) { dynamic_cast<sas::send_ext_game_info_response_B5_t&>(m).game_name = std::string(21, 'G'); },
         "write ascii, length"},
        {"B5 pay table name of 256 characters", 0xB5,
         [](auto& m) {
             auto& r = dynamic_cast<sas::send_ext_game_info_response_B5_t&>(m);
             r.game_name = "";
             // 256 is one more than the length byte in front of the text can hold, so the error is
             // an overflow of that byte and not a limit of the field.
             r.paytable_name = std::string(256, 'P');
         },
         "positive overflow"},
        {"B2 with 128 codes", 0xB2,
         [](auto& m) {
             // 128 characters of value 1, that is, one code per character.
             dynamic_cast<sas::enabled_player_donominations_response_B2_t&>(m).player_denomination = std::string(128, 1);
         },
         "write ascii, length"},
        {"B0 data that the length byte cannot count", 0xB0,
         [](auto& m) { dynamic_cast<sas::multi_denom_preamble_response_B0_t&>(m).data_varies = std::string(254, 'D'); },
         "pack length"},
        {"B0 data beyond the field", 0xB0,
         [](auto& m) { dynamic_cast<sas::multi_denom_preamble_response_B0_t&>(m).data_varies = std::string(256, 'D'); },
         "write ascii, length"},
    };
    for (const Case& c : cases) {
        const auto answer = make(c.code, true);
        // The expected texts are compared whole, so a refusal for some other reason fails the case
        // too.
        c.fill(*answer);
        std::vector<uint8_t> frame;
        EXPECT_EQ(error_text([&] { answer->pack(frame); }), c.error) << c.what;
    }
    // The largest B0 data that fits: denomination and base command take 2 bytes, and 2 + 253 = 255
    // fills the length byte exactly. One byte more is the refused case above.
    const auto fits = make(0xB0, true);
    as<sas::multi_denom_preamble_response_B0_t>(fits).data_varies = std::string(253, 'D');
    std::vector<uint8_t> frame;
    fits->pack(frame);
    EXPECT_EQ(frame[2], 255);
}

TEST(SasMultiDenomFrames, OptionalFieldsAreReadOnlyWhileBytesAreLeft) {
    // A pay table name without a game name comes back as the game name: on
    // the wire only the last fields can be missing.
    const auto answer = make(0xB5, true);
    // Leaves the game name unset, so the pay table name set next is the first text after the fixed
    // fields.
    fill_b5(*answer, 0);
    as<sas::send_ext_game_info_response_B5_t>(answer).paytable_name = "TABLE";
    std::vector<uint8_t> frame;
    answer->address = 1;
    answer->pack(frame);
    const auto read = make(0xB5, true);
    // The second member is the position where reading starts.
    sas::unpack_buffer_t in{frame, 0};
    read->unpack(in);
    auto& r = as<sas::send_ext_game_info_response_B5_t>(read);
    // The reader has no marker for a skipped field. It finds bytes left, takes the first text as
    // the game name, and then has nothing left for the other two.
    EXPECT_EQ(r.game_name, std::optional<std::string>("TABLE"));
    EXPECT_FALSE(r.paytable_name);
    EXPECT_FALSE(r.wager_categories);

    const auto bad = make(0xB5, true);
    // The text announces 0x15 = 21 characters and carries them all, and the frame length 0x1F = 9
    // + 1 + 21 agrees. The one thing wrong is that the name is too long for its field.
    sas::unpack_buffer_t long_name{bytes(with_crc("01 B5 1F 00 05 02 50 01 03 00 00 00 15 41 41 41 41 41 41 41 41 41 41 41 "
                                                "41 41 41 41 41 41 41 41 41 41")),
                                   0};
    EXPECT_EQ(error_text([&] { bad->unpack(long_name); }), "read ascii n, length");
}

TEST(SasMultiDenomFrames, ReadingTakesTheMeterWidthFromTheFrame) {
    const auto answer = make(0xB4, true);
    // The width byte 02 tells the reader to take two BCD bytes, so 12 34 is read as 1234. The
    // frame length is 9 + 2 = 0B.
    sas::unpack_buffer_t in{bytes(with_crc("01 B4 0B 00 01 00 02 39 35 35 30 02 12 34")), 0};
    answer->unpack(in);
    auto& r = as<sas::send_wager_category_info_response_B4_t>(answer);
    EXPECT_EQ(r.coin_in_meter_size, 2);
    EXPECT_EQ(r.coin_in_meter_value, 1234u);
    const auto wide = make(0xB4, true);
    // Announces ten bytes but carries one. The error names the width and not the end of the data,
    // so the width is judged before the meter is read.
    sas::unpack_buffer_t too_wide{bytes(with_crc("01 B4 0A 00 01 00 02 39 35 35 30 0A 12")), 0};
    EXPECT_EQ(error_text([&] { wide->unpack(too_wide); }), "BCD size X");
}

TEST(SasMultiDenomHandlers, AnswersHandThemselvesToTheConnector) {
    for (const uint8_t code : {0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5}) {
        check_hands_itself_over(code);
        // Built without a connector of the test's own, so the calls below meet the default one,
        // which does not serve these messages.
        const auto answer = make(code, true);
        EXPECT_THROW(answer->read_connector(), sas::error_not_implemented) << int(code);
        // A null connector is reported as an error text and not followed.
        answer->connector = nullptr;
        EXPECT_EQ(error_text([&] { answer->write_connector(); }), "data = null") << int(code);
        EXPECT_THROW(make(code, false)->write_connector(), sas::error_not_implemented) << int(code);
    }
}

}  // namespace
