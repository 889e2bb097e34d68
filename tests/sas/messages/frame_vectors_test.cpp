// Frames of the catalogue's classes as they travel: each case fills a
// message made by the command table's factory, packs it and compares the
// bytes; then the same bytes are unpacked into a fresh message of the class
// and packed again.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sas/codec/crc16.h"
#include "sas/codec/data_connector.h"
#include "sas/codec/data_serial_pack.h"
#include "sas/messages/bill_config_08.h"
#include "sas/messages/command_table.h"
#include "sas/messages/meter_polls.h"
#include "tests/sas/codec/frame_bytes.h"
#include "tests/sas/messages/frame_cases.h"
#include "tests/sas/messages/message_probe.h"

namespace {

using sas_test::bytes;
using sas_test::error_text;
using sas_test::hex;
using sas_test::make;
using sas_test::with_crc;

// Each row is packed, compared, unpacked and packed again by check_frame_case. The two 08 polls
// quote their CRC in full, which checks crc16 itself; with_crc works its bytes out with that same
// function. The refusal is the address with its top bit set, 0x01 becoming 0x81. The single meter
// row passes false for fields_kept: 123456789 has nine digits, the frame keeps 23 45 67 89, and
// the message read back cannot equal the one packed.
TEST(SasFrameVectors, PackAndUnpackAsQuoted) {
    const std::vector<sas_test::frame_case_t> vectors = {
        {"08 poll, all zero", 0x08, false, [](auto&) {}, "01 08 00 00 00 00 00 8D BE"},
        {"08 poll, first byte and flag", 0x08, false,
         [](auto& m) {
             // The first denomination byte comes right after the command and the flag comes last,
             // with the three untouched bytes between them.
             auto& p = dynamic_cast<sas::config_bill_den_08_t&>(m);
             p.bill_denom[0] = 0xFF;
             p.bill_flag = 1;
         },
         "01 08 FF 00 00 00 01 5E 5A"},
        {"08 acknowledgement", 0x08, true, [](auto&) {}, "01"},
        {"08 refusal", 0x08, true,
         [](auto& m) { dynamic_cast<sas::sas_data_responce_ack_nack_t&>(m).ack = sas::ack_state_t::nack; }, "81"},
        {"read poll", 0x1A, false, [](auto&) {}, "01 1A"},
        {"0F poll", 0x0F, false, [](auto&) {}, "01 0F"},
        {"single meter keeps eight digits", 0x10, true,
         [](auto& m) { dynamic_cast<sas::meter_fields_response_t&>(m).values[0] = 123456789; },
         with_crc("01 10 23 45 67 89"), false},
        {"current credits", 0x1A, true,
         [](auto& m) { dynamic_cast<sas::meter_fields_response_t&>(m).values[0] = 1500; },
         with_crc("01 1A 00 00 15 00")},
        {"18 answer, two BCD bytes each", 0x18, true,
         [](auto& m) {
             // Two digits go into each byte: 3456 gives 34 56, and 7 is padded to 00 07.
             auto& r = dynamic_cast<sas::meter_fields_response_t&>(m);
             r.values[0] = 3456;
             r.values[1] = 7;
         },
         with_crc("01 18 34 56 00 07")},
        {"19 answer", 0x19, true,
         [](auto& m) {
             auto& r = dynamic_cast<sas::meter_fields_response_t&>(m);
             // Each meter holds its own place number, so meters packed out of order would show.
             for (int i = 0; i < 5; ++i)
                 r.values[i] = uint64_t(i + 1);
         },
         with_crc("01 19 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05")},
        {"1B answer with its filler", 0x1B, true,
         [](auto& m) {
             // The two amounts differ in width: 1234567890 fills five BCD bytes, while 99 takes
             // two as 00 99. Ten zero bytes of filler follow the reset id.
             auto& r = dynamic_cast<sas::handpay_info_1B_t&>(m);
             r.progressive_group = 2;
             r.level = 3;
             r.amount = 1234567890;
             r.partial_pay_amount = 99;
             r.reset_id = 1;
         },
         with_crc("01 1B 02 03 12 34 56 78 90 00 99 01 00 00 00 00 00 00 00 00 00 00")},
        {"2D poll", 0x2D, false, [](auto& m) { dynamic_cast<sas::total_hand_paid_cancelled_credits_2D_t&>(m).game_number = 12; },
         with_crc("01 2D 00 12")},
        {"2D answer", 0x2D, true,
         [](auto& m) {
             auto& r = dynamic_cast<sas::total_hand_paid_cancelled_credits_response_2D_t&>(m);
             r.game_number = 12;
             // Eight digits are written whatever the value, so 500 becomes 00 00 05 00.
             r.hand_paid_credits = 500;
         },
         with_crc("01 2D 00 12 00 00 05 00")},
        {"2E delay low byte first", 0x2E, false, [](auto& m) { dynamic_cast<sas::delay_game_2E_t&>(m).delay = 0x1234; },
         with_crc("01 2E 34 12")},
        {"2E acknowledgement", 0x2E, true, [](auto&) {}, "01"},
        {"2F poll without codes", 0x2F, false,
         [](auto& m) { dynamic_cast<sas::meters_for_game_2F_t&>(m).game_number = 1; }, with_crc("01 2F 02 00 01")},
        {"2F poll with codes", 0x2F, false,
         [](auto& m) {
             auto& p = dynamic_cast<sas::meters_for_game_2F_t&>(m);
             p.game_number = 1;
             // The length byte is 2 for the game number plus one for each code, here 5. The poll
             // does not look its codes up: 3A passes here, though an answer that carries it is
             // refused.
             p.meter_codes = {0x00, 0x3A, 0x0D};
         },
         with_crc("01 2F 05 00 01 00 3A 0D")},
        {"2F answer without records", 0x2F, true,
         [](auto& m) { dynamic_cast<sas::meters_for_game_response_2F_t&>(m).game_number = 1; },
         with_crc("01 2F 02 00 01")},
        {"2F answer, each value as wide as its meter", 0x2F, true,
         [](auto& m) {
             auto& r = dynamic_cast<sas::meters_for_game_response_2F_t&>(m);
             r.game_number = 1;
             // The width of a value depends on its code: four bytes for 00 and five for 0D. The
             // length is 2 + (1 + 4) + (1 + 5) = 13, or 0D.
             r.meters = {{0x00, 100}, {0x0D, 123456789}};
         },
         with_crc("01 2F 0D 00 01 00 00 00 01 00 0D 01 23 45 67 89")},
    };
    sas_test::check_frame_cases(vectors);
}

// The filler bytes are accepted with any content on reading, but their values are dropped: 11 to
// AA come in and ten zeros go out.
TEST(SasFrameVectors, HandpayFillerIsNeverKept) {
    const auto read = make(0x1B, true);
    sas::unpack_buffer_t in{bytes(with_crc("01 1B 02 03 12 34 56 78 90 00 99 01 11 22 33 44 55 66 77 88 99 AA")), 0};
    read->unpack(in);
    std::vector<uint8_t> out;
    read->pack(out);
    EXPECT_EQ(hex(out), with_crc("01 1B 02 03 12 34 56 78 90 00 99 01 00 00 00 00 00 00 00 00 00 00"));

    // A source of values that gives the filler a value fills all ten bytes.
    struct Filler : sas::data_serial_pack_t {
        using data_serial_pack_t::data_serial_pack_t;
        // The value is a reference, so changing it before the base class call changes the byte
        // written. Only nameless fields are touched; the others pass through as they are.
        data_serial_t& bin8(const char* name, uint64_t& value) override {
            if (*name == '\0')
                value = 7;
            return data_serial_pack_t::bin8(name, value);
        }
    };
    std::vector<uint8_t> body;
    Filler writer(body);
    // Running serialize on its own writes the fields alone, so the body has no address, command or
    // CRC. The ten 07 bytes show that the visitor is asked for each filler byte separately.
    read->serialize(writer);
    EXPECT_EQ(hex(body), "02 03 12 34 56 78 90 00 99 01 07 07 07 07 07 07 07 07 07 07");
}

// Ten is the largest list allowed, and the limit holds both when packing and when unpacking.
TEST(SasFrameVectors, SelectedMetersStayWithinTen) {
    auto poll = sas::create<sas::meters_for_game_2F_t>(sas::default_connector);
    poll->meter_codes.assign(11, 0x00);
    std::vector<uint8_t> out;
    EXPECT_EQ(error_text([&] { poll->pack(out); }), "pack vector size");
    // A refused pack leaves what it had already written in the buffer. The third byte, the length,
    // is still 0 although two field bytes follow it.
    EXPECT_EQ(hex(out), "00 2F 00 00 00");  // header and game number, nothing of the list

    auto answer = sas::create<sas::meters_for_game_response_2F_t>(sas::default_connector);
    answer->meters.assign(11, {0x00, 1});
    // Drops the five bytes left by the refused poll.
    out.clear();
    EXPECT_EQ(error_text([&] { answer->pack(out); }), "pack vector size");

    // Length 0D is 13, two bytes of game number and eleven codes. Length and CRC are both right,
    // so the size of the list is the only reason to refuse the frame.
    const auto eleven = bytes(with_crc("01 2F 0D 00 01 00 00 00 00 00 00 00 00 00 00 00"));
    auto read = sas::create<sas::meters_for_game_2F_t>(sas::default_connector);
    sas::unpack_buffer_t in{eleven, 0};
    EXPECT_EQ(error_text([&] { read->unpack(in); }), "unpack vector size");

    // One code fewer: 0C is 12, or 2 + 10, which is exactly at the limit.
    const auto ten = bytes(with_crc("01 2F 0C 00 01 00 00 00 00 00 00 00 00 00 00"));
    read = sas::create<sas::meters_for_game_2F_t>(sas::default_connector);
    in = {ten, 0};
    EXPECT_EQ(error_text([&] { read->unpack(in); }), "");
    EXPECT_EQ(read->meter_codes.size(), 10u);
}

// The frame has no size beside a value, so its width has to come from the meter's code. With an
// unknown code the reader could not tell where the value ends, and the writer could not tell how
// many digits to write.
TEST(SasFrameVectors, AnswerWithAMeterTheDictionaryLacksIsRefused) {
    auto read = sas::create<sas::meters_for_game_response_2F_t>(sas::default_connector);
    // The frame is sound in itself: length 07 covers the game number, the code 3A and four value
    // bytes.
    sas::unpack_buffer_t in{bytes(with_crc("01 2F 07 00 01 3A 00 00 00 01")), 0};
    EXPECT_EQ(error_text([&] { read->unpack(in); }), "meter not found");
    auto answer = sas::create<sas::meters_for_game_response_2F_t>(sas::default_connector);
    // Packing needs the same lookup and fails with the same text.
    answer->meters = {{0x3A, 1}};
    std::vector<uint8_t> out;
    EXPECT_EQ(error_text([&] { answer->pack(out); }), "meter not found");
}

// Calls add up on the same poll. The denominations 1, 100 and 1000000 stay on and give three bits,
// two in the first byte (81) and one in the third (80); the flag byte stays 0.
TEST(SasFrameVectors, BillDenominationsSetTheirBits) {
    auto poll = sas::create<sas::config_bill_den_08_t>(sas::default_connector);
    poll->address = 0x01;
    sas::set_bill_denom(*poll, 1, true);
    sas::set_bill_denom(*poll, 200, true);
    sas::set_bill_denom(*poll, 1000000, true);
    // Switching 200 off again clears its bit alone and leaves those of 1 and 1000000 set.
    sas::set_bill_denom(*poll, 200, false);
    sas::set_bill_denom(*poll, 100, true);
    // 3 is not a known denomination. The call fails and leaves the poll as it was, as the bytes
    // below show.
    EXPECT_EQ(error_text([&] { sas::set_bill_denom(*poll, 3, true); }), "bad value");
    std::vector<uint8_t> out;
    poll->pack(out);
    EXPECT_EQ(hex(out), with_crc("01 08 81 00 80 00 00"));
}

}  // namespace
