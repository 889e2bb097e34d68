// The bill, coin and hopper polls: which meter each single-meter answer
// carries, the frames, the hopper's optional level, and what the answers ask
// of the connector.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sas/codec/data_connector.h"
#include "sas/codec/errors.h"
#include "sas/messages/bill_meter_polls.h"
#include "tests/sas/messages/frame_cases.h"
#include "tests/sas/messages/message_probe.h"

namespace {

using sas_test::bytes;
using sas_test::error_text;
using sas_test::make;
using sas_test::with_crc;
using Calls = std::vector<std::string>;

// Checks the bill, coin and hopper messages from two sides: what an answer asks of its connector,
// and the bytes it packs to or reads from. The connector here extends the shared recorder with
// overrides for 48, 4F and 50; they log the call, and those that load also set a field. The log is
// one list in call order, so tests compare whole sequences. Frame tests set the fields directly
// and need no connector. Setting an answer's connector to null is how its error path is reached.
struct bill_connector_t : sas_test::recording_connector_t {
    using sas_test::recording_connector_t::read;
    using sas_test::recording_connector_t::write;
    void read(sas::last_accept_bill_info_48_t& m) override {
        calls.push_back("read 48");
        m.bill_meter = 12;
    }
    void write(sas::last_accept_bill_info_48_t&) override { calls.push_back("write 48"); }
    void exchange(sas::current_hopper_status_response_4F_t& m) override {
        calls.push_back("exchange 4F");
        m.full = 50;
    }
    void read(sas::send_validation_meters_response_50_t& m) override {
        calls.push_back("read 50");
        m.total_validations = 3;
    }
    void write(sas::send_validation_meters_response_50_t&) override { calls.push_back("write 50"); }
};

// Each row plants 1234 in a single meter, then reads and writes through the answer the table
// builds for the code. A code tied to another meter shows up as a different number in the log.
TEST(SasBillMeters, EachCodeCarriesItsOwnMeter) {
    // Not in meter order: 36 is the $50.00 meter, 3A $200.00, 3B $25.00.
    const std::vector<std::pair<uint8_t, uint32_t>> meters = {
        {0x31, 0x40}, {0x32, 0x41}, {0x33, 0x42}, {0x34, 0x43}, {0x35, 0x44}, {0x36, 0x46},
        {0x37, 0x47}, {0x38, 0x4A}, {0x39, 0x4B}, {0x3A, 0x48}, {0x3B, 0x45}, {0x3C, 0x4C},
        {0x3E, 0x4D}, {0x3F, 0x4E}, {0x40, 0x4F}, {0x41, 0x50}, {0x42, 0x51}, {0x43, 0x52},
        {0x44, 0x53}, {0x45, 0x49}, {0x46, 0x0B}, {0x47, 0x08}, {0x49, 0x3E}, {0x4A, 0x3F},
    };
    for (const auto& [code, meter] : meters) {
        bill_connector_t connector;
        connector.meters[meter] = 1234;
        const auto answer = sas::get_command_table()[code].response_factory(connector);
        answer->read_connector();
        answer->write_connector();
        const std::string m = std::to_string(meter);
        // The log holds the meter number in decimal: code 31 with meter 0x40 must give "read_meter
        // 64 0 4", then "write_meter 64 0 1234 4".
        EXPECT_EQ(connector.calls, (Calls{"read_meter " + m + " 0 4", "write_meter " + m + " 0 1234 4"})) << int(code);
        answer->address = 1;
        std::vector<uint8_t> frame;
        answer->pack(frame);
        // Six bytes print as 6 * 2 digits plus 5 spaces, 17 characters, so the cut leaves the CRC
        // out of the comparison.
        EXPECT_EQ(sas_test::hex(frame).substr(0, 17), sas_test::hex({0x01, code, 0x00, 0x00, 0x12, 0x34}))
            << int(code);
        // Done last, because the calls and the frame above use this same answer.
        answer->connector = nullptr;
        EXPECT_EQ(error_text([&] { answer->read_connector(); }), "data = null");
        EXPECT_EQ(error_text([&] { answer->write_connector(); }), "data = null");
    }
}

// A meter goes out as eight decimal digits, two to a byte, so 1234 becomes 00 00 12 34. The nine
// digits of 123456789 lose the leading 1, and those bytes can't give the value back; that case
// alone carries the extra false.
TEST(SasBillMeters, FramesAsQuoted) {
    // Goes through the base class that the single-meter answers share, so one helper fills both 31
    // and 45. The value is captured by copy because the returned function outlives this call.
    const auto meter = [](uint64_t value) {
        return [=](sas::sas_data_t& m) { dynamic_cast<sas::meter_fields_response_t&>(m).values[0] = value; };
    };
    // An absent level packs no bytes and a length of 02; a present one adds four bytes and makes
    // it 06, even when the level is 0. Full is binary (50 is 32 in hex), while the level is
    // decimal digits (1500 is 00 00 15 00).
    const auto hopper = [](uint8_t status, uint8_t full, std::optional<uint32_t> level) {
        return [=](sas::sas_data_t& m) {
            auto& r = dynamic_cast<sas::current_hopper_status_response_4F_t&>(m);
            r.status = status;
            r.full = full;
            r.level = level;
        };
    };
    sas_test::check_frame_cases({
        {"31 poll", 0x31, false, [](auto&) {}, "01 31"},
        {"48 poll", 0x48, false, [](auto&) {}, "01 48"},
        {"4F poll", 0x4F, false, [](auto&) {}, "01 4F"},
        {"31 answer", 0x31, true, meter(1234), "01 31 00 00 12 34 38 0A"},
        {"eight digits kept", 0x45, true, meter(123456789), with_crc("01 45 23 45 67 89"), false},
        {"48 answer", 0x48, true,
         [](auto& m) {
             auto& r = dynamic_cast<sas::last_accept_bill_info_48_t&>(m);
             r.country_code = 1;
             r.denomination_code = 5;
             r.bill_meter = 12;
         },
         "01 48 01 05 00 00 00 12 B9 89"},
        {"4F without level", 0x4F, true, hopper(0, 50, std::nullopt), "01 4F 02 00 32 23 08"},
        {"4F with level", 0x4F, true, hopper(0, 50, 1500), "01 4F 06 00 32 00 00 15 00 03 E8"},
        {"4F with level 0", 0x4F, true, hopper(7, 100, 0), with_crc("01 4F 06 07 64 00 00 00 00")},
        {"50 poll", 0x50, false, [](auto&) {}, "01 50 00 2B 89"},
        {"50 answer", 0x50, true,
         [](auto& m) {
             auto& r = dynamic_cast<sas::send_validation_meters_response_50_t&>(m);
             r.total_validations = 3;
             // Packed as decimal digits, so the frame ends in 12 50 before its CRC; binary would
             // give 04 E2.
             r.cumulative_amount = 1250;
         },
         with_crc("01 50 00 00 00 00 03 00 00 00 12 50")},
    });
}

TEST(SasBillMeters, HopperLevelIsReadOnlyWhenItsBytesAreThere) {
    auto read = sas::create<sas::current_hopper_status_response_4F_t>(sas::default_connector);
    sas::unpack_buffer_t in{bytes("01 4F 02 00 32 23 08"), 0};
    read->unpack(in);
    EXPECT_EQ(read->full, 50);
    EXPECT_EQ(read->level, std::nullopt);
    // A new answer, so that nothing from the first frame can pass for the result of the second.
    read = sas::create<sas::current_hopper_status_response_4F_t>(sas::default_connector);
    in = {bytes("01 4F 06 00 32 00 00 15 00 03 E8"), 0};
    read->unpack(in);
    EXPECT_EQ(read->level, std::optional<uint32_t>(1500));
    // Bytes that are no whole level are the reader's error.
    in = {bytes(with_crc("01 4F 04 00 32 00 15")), 0};
    // Length 04 covers status, full and only two bytes of level where four are needed. The two CRC
    // bytes that follow would make up the number, so this also shows that reading stops where the
    // length byte says.
    EXPECT_EQ(error_text([&] { read->unpack(in); }), "read eof, parameter: Level");
}

TEST(SasBillMeters, AnswersHandThemselvesToTheConnector) {
    bill_connector_t connector;
    for (const uint8_t code : {0x48, 0x4F, 0x50}) {
        const auto answer = sas::get_command_table()[code].response_factory(connector);
        answer->read_connector();
        answer->write_connector();
        answer->connector = nullptr;
        EXPECT_EQ(error_text([&] { answer->read_connector(); }), "data = null");
        EXPECT_EQ(error_text([&] { answer->write_connector(); }), "data = null");
    }
    // One connector serves the whole loop, hence six entries. 48 and 50 have separate read and
    // write calls, while 4F uses the same exchange call in both directions.
    EXPECT_EQ(connector.calls, (Calls{"read 48", "write 48", "exchange 4F", "exchange 4F", "read 50", "write 50"}));
    const std::string not_implemented = sas::error_not_implemented().what();
    // With no connector passed to make, loading must raise the not-implemented error instead of
    // quietly leaving the fields as they were.
    for (const uint8_t code : {0x31, 0x48, 0x4F, 0x50})
        EXPECT_EQ(error_text([&] { make(code, true)->read_connector(); }), not_implemented) << int(code);
}

}  // namespace
