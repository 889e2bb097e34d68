// The event answer FF: the exception code chooses the record, each record's
// fields in wire order, and what cannot be written or read.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sas/codec/data_connector.h"
#include "sas/codec/errors.h"
#include "sas/messages/real_time_events.h"
#include "tests/sas/messages/frame_cases.h"
#include "tests/sas/messages/message_probe.h"

namespace {

using sas_test::bytes;
using sas_test::error_text;
using sas_test::with_crc;

// Exercises the event answer from both sides: records set by hand must pack to given frames, and
// frames must bring back a record of the right class. The helper here turns a fill function for
// one record class into one that takes a general message, which lets a single table hold rows for
// different records. The other tests go through make_event_data and unpack, and check who owns the
// record, what a failed read leaves behind and which codes have a record at all.
template <class Record>
std::function<void(sas::sas_data_t&)> event(std::function<void(Record&)> fill) {
    // Captures fill by copy, because the parameter is gone by the time a table row runs. Each call
    // makes its own record, so two messages never share one.
    return [=](sas::sas_data_t& m) {
        auto record = std::make_shared<Record>();
        fill(*record);
        // A cast to a reference throws std::bad_cast when a row names a code of another class, so
        // a wrong row cannot pass unnoticed.
        dynamic_cast<sas::event_response_FF_t&>(m).event_data = record;
    };
}

TEST(SasRealTimeEvents, FramesAsQuoted) {
    using namespace sas;
    // Each row gives a name, the code, true for the answer or false for the poll, the fill
    // function and the expected frame. The record class is spelled out in event<...> because it
    // cannot be deduced from a lambda.
    sas_test::check_frame_cases({
        {"bill accepted", 0xFF, true, event<event_response_FF_4F_t>([](auto& r) {
             r.country_code = 1;
             r.denomination_code = 5;
             // Written as decimal digits, so 10 travels as 00 00 00 10 and not as 0A.
             r.number_of_accepted_bills = 10;
         }),
         with_crc("01 FF 4F 01 05 00 00 00 10")},
        {"legacy bonus", 0xFF, true, event<event_response_FF_7C_t>([](auto& r) {
             r.multiplier = 2;
             r.multiplied_win = 1000;
             r.tax_status = 1;
             r.bonus = 25;
         }),
         with_crc("01 FF 7C 02 00 00 10 00 01 00 00 00 25")},
        {"game started", 0xFF, true, event<event_response_FF_7E_t>([](auto& r) {
             r.credits_wagered = 5;
             r.total_coin_in_meter = 12345678;
             r.wager_type = 3;
             r.progressive_group = 0xFE;
         }),
         with_crc("01 FF 7E 00 05 12 34 56 78 03 FE")},
        {"game ended", 0xFF, true, event<event_response_FF_7F_t>([](auto& r) { r.game_win = 1234; }),
         with_crc("01 FF 7F 00 00 12 34")},
        {"reel stopped", 0xFF, true, event<event_response_FF_88_t>([](auto& r) {
             r.reel_number = 2;
             // A binary byte, so 17 travels as 11, unlike recall_index below, whose 12 travels as
             // 00 12.
             r.physical_stop = 17;
         }),
         with_crc("01 FF 88 02 11")},
        {"game recall", 0xFF, true, event<event_response_FF_8A_t>([](auto& r) {
             r.game_number = 3;
             r.recall_index = 12;
         }),
         with_crc("01 FF 8A 00 03 00 12")},
        {"card held", 0xFF, true, event<event_response_FF_8B_t>([](auto& r) { r.card = 0x41; }),
         with_crc("01 FF 8B 41")},
        {"game selected", 0xFF, true, event<event_response_FF_8C_t>([](auto& r) { r.game_number = 42; }),
         with_crc("01 FF 8C 00 42")},
        {"placeholder poll", 0xFF, false, [](auto&) {}, "01 00"},
    });
}

TEST(SasRealTimeEvents, TheCodeChoosesTheRecord) {
    auto read = sas::create<sas::event_response_FF_t>(sas::default_connector);
    sas::unpack_buffer_t in{bytes(with_crc("01 FF 7F 00 00 12 34")), 0};
    read->unpack(in);
    auto* ended = dynamic_cast<sas::event_response_FF_7F_t*>(read->event_data.get());
    // The cast gives null for any other record class, and the assertion stops the test before the
    // pointer is used.
    ASSERT_NE(ended, nullptr);
    EXPECT_EQ(ended->except_code, 0x7F);
    EXPECT_EQ(ended->game_win, 1234u);

    // A second frame replaces the record; one whose code has no record class
    // (7B is an exception without data here) fails and keeps it.
    const std::weak_ptr<sas::event_data_response_FF_XX_t> first = read->event_data;
    in = {bytes(with_crc("01 FF 4F 01 05 00 00 00 10")), 0};
    // The old record is freed here, so ended must not be used after this call. The expired weak
    // pointer shows that the answer was its last owner.
    read->unpack(in);
    EXPECT_TRUE(first.expired());
    auto* bill = dynamic_cast<sas::event_response_FF_4F_t*>(read->event_data.get());
    ASSERT_NE(bill, nullptr);
    EXPECT_EQ(bill->number_of_accepted_bills, 10u);
    for (const char* frame : {"01 FF 51 00", "01 FF 7B", "01 FF 00"}) {
        in = {bytes(with_crc(frame)), 0};
        // The same pointer after each failure means that the code is looked up before the held
        // record is given up.
        EXPECT_EQ(error_text([&] { read->unpack(in); }), "undef event exception code") << frame;
        EXPECT_EQ(read->event_data.get(), bill) << frame;
    }
    // A record cut short is the reader's error.
    in = {bytes(with_crc("01 FF 7F 00 00")), 0};
    // game_win takes four bytes and the frame has two before its CRC. Counting the two CRC bytes
    // as data would make four, so this error also shows that they are kept out of the fields.
    EXPECT_EQ(error_text([&] { read->unpack(in); }), "read eof, parameter: game_win");
}

TEST(SasRealTimeEvents, AnAnswerWithoutRecordCannotBeWritten) {
    auto answer = sas::create<sas::event_response_FF_t>(sas::default_connector);
    std::vector<uint8_t> out;
    EXPECT_EQ(error_text([&] { answer->pack(out); }), "no event data");
    sas_test::field_filler_t filler;
    EXPECT_EQ(error_text([&] { answer->serialize(filler); }), "no event data");
    // Not even except_code was visited: the missing record is noticed before the first field.
    EXPECT_TRUE(filler.fields.empty());
    // No connector operation serves events.
    const std::string not_implemented = sas::error_not_implemented().what();
    EXPECT_EQ(error_text([&] { answer->read_connector(); }), not_implemented);
    EXPECT_EQ(error_text([&] { answer->write_connector(); }), not_implemented);
}

TEST(SasRealTimeEvents, EveryRecordListsItsFieldsAfterItsCode) {
    struct Case {
        uint8_t code;
        std::vector<std::string> fields;
    };
    const std::vector<Case> cases = {
        {0x4F, {"except_code", "country_code", "denomination_code", "number_of_accepted_bills"}},
        {0x7C, {"except_code", "multiplier", "multiplied_win", "tax_status", "bonus"}},
        {0x7E, {"except_code", "credits_wagered", "total_coin_in_meter", "wager_type", "progressive_group"}},
        {0x7F, {"except_code", "game_win"}},
        {0x88, {"except_code", "reel_number", "physical_stop"}},
        {0x8A, {"except_code", "game_number", "recall_index"}},
        {0x8B, {"except_code", "card"}},
        {0x8C, {"except_code", "game_number"}},
    };
    int codes = 0;
    // Tries every possible code, so a record class added to make_event_data fails the count until
    // it gets a row above.
    for (int code = 0; code < 256; ++code)
        codes += sas::make_event_data(uint8_t(code)) != nullptr;
    EXPECT_EQ(codes, int(cases.size()));
    for (const Case& c : cases) {
        auto answer = sas::create<sas::event_response_FF_t>(sas::default_connector);
        answer->address = 1;
        // The new record already carries its code, which the filler must leave alone for the check
        // of the third byte to hold.
        answer->event_data = sas::make_event_data(c.code);
        ASSERT_NE(answer->event_data, nullptr) << int(c.code);
        sas_test::field_filler_t filler;
        answer->serialize(filler);
        EXPECT_EQ(filler.fields, c.fields) << int(c.code);
        // The filler's widest values come back from the frame.
        std::vector<uint8_t> frame;
        answer->pack(frame);
        // This answer has no length byte, so the exception code comes right after the address and
        // FF.
        EXPECT_EQ(frame[2], c.code);
        // Starts without a record, so unpack has to choose the class from the frame alone.
        auto read = sas::create<sas::event_response_FF_t>(sas::default_connector);
        sas::unpack_buffer_t in{frame, 0};
        read->unpack(in);
        std::vector<uint8_t> again;
        read->pack(again);
        EXPECT_EQ(sas_test::hex(again), sas_test::hex(frame)) << int(c.code);
    }
}

}  // namespace
