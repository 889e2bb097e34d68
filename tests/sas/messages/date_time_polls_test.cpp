// Date and time: the frames of 7E and 7F, and what their answers ask of the
// connector.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sas/codec/data_connector.h"
#include "sas/codec/errors.h"
#include "sas/messages/date_time_polls.h"
#include "tests/sas/messages/frame_cases.h"
#include "tests/sas/messages/message_probe.h"

namespace {

using sas_test::error_text;
using sas_test::make;
using sas_test::with_crc;
using Calls = std::vector<std::string>;

// Checks the date and time messages: the bytes of 7E and 7F, and the calls their answers make on
// this connector. The connector supplies a date and time when a 7E answer loads, and logs the
// values whenever a 7E answer or a 7F poll is written. A 7E answer hands over itself, while a 7F
// acknowledgement hands over the poll it replies to. That poll must be attached first, and it is
// checked before the connector.
struct clock_connector_t : sas_test::recording_connector_t {
    using sas_test::recording_connector_t::read;
    using sas_test::recording_connector_t::write;
    void read(sas::send_current_date_time_response_7E_t& m) override {
        calls.push_back("read 7E");
        m.date = 12312023;
        m.time = 235959;
    }
    void write(sas::send_current_date_time_response_7E_t& m) override {
        calls.push_back("write 7E " + std::to_string(m.date) + " " + std::to_string(m.time));
    }
    void write(sas::receive_date_and_time_7F_t& poll) override {
        calls.push_back("write 7F " + std::to_string(poll.date) + " " + std::to_string(poll.time));
    }
};

// One helper fills both the 7E answer and the 7F poll, since both have the same two fields. The
// reference cast throws if the message is not a T.
template <class T>
std::function<void(sas::sas_data_t&)> date_time(uint32_t date, uint32_t time) {
    return [=](sas::sas_data_t& m) {
        auto& message = dynamic_cast<T&>(m);
        message.date = date;
        message.time = time;
    };
}

// A date or time wider than its digits is no date: refused, never cut.
TEST(SasDateTime, WiderValuesAreRefused) {
    const auto answer = make(0x7E, true);
    date_time<sas::send_current_date_time_response_7E_t>(123456789, 0)(*answer);
    // For a message that can't be packed, the helper's result is the error text. Nine digits are
    // one too many here, whereas a bill meter drops the extra leading digit.
    EXPECT_EQ(sas_test::packed(*answer), "parameter 'date' write BCD, 123456789 has more than 8 digits");
    // Puts a date of eight digits back first, so the error can only be about the time.
    date_time<sas::send_current_date_time_response_7E_t>(12312023, 1000000)(*answer);
    EXPECT_EQ(sas_test::packed(*answer), "parameter 'time' write BCD, 1000000 has more than 6 digits");
}

// Month, day and year, then hours, minutes and seconds, as decimal digits. 3122024 has only seven
// digits and is padded to 03 12 20 24.
TEST(SasDateTime, FramesAsQuoted) {
    using answer_t = sas::send_current_date_time_response_7E_t;
    sas_test::check_frame_cases({
        {"7E poll", 0x7E, false, [](auto&) {}, "01 7E"},
        {"7E answer", 0x7E, true, date_time<answer_t>(3122024, 140509), with_crc("01 7E 03 12 20 24 14 05 09")},
        {"7F poll", 0x7F, false, date_time<sas::receive_date_and_time_7F_t>(12312023, 235959),
         with_crc("01 7F 12 31 20 23 23 59 59")},
        {"7F acknowledgement", 0x7F, true, [](auto&) {}, "01"},
    });
}

TEST(SasDateTime, AnswersHandTheirDateAndTimeOver) {
    clock_connector_t connector;
    auto current = sas::create<sas::send_current_date_time_response_7E_t>(connector);
    current->read_connector();
    current->write_connector();
    // The values logged on writing are those set on loading, so the answer carried them from one
    // call to the other.
    EXPECT_EQ(connector.calls, (Calls{"read 7E", "write 7E 12312023 235959"}));
    current->connector = nullptr;
    EXPECT_EQ(error_text([&] { current->read_connector(); }), "data = null");
    EXPECT_EQ(error_text([&] { current->write_connector(); }), "data = null");

    // Emptied so that the check after the next read sees that call alone.
    connector.calls.clear();
    auto ack = sas::create<sas::receive_date_and_time_response_7F_t>(connector);
    ack->read_connector();  // nothing to read, nothing asked
    EXPECT_TRUE(connector.calls.empty());
    EXPECT_EQ(error_text([&] { ack->write_connector(); }), "query = null");
    const auto other = make(0x7E, false);
    ack->query = dynamic_cast<sas::sas_data_pool_t*>(other.get());
    // A poll of another code is refused with the same error as no poll at all.
    EXPECT_EQ(error_text([&] { ack->write_connector(); }), "query = null");
    auto poll = sas::create<sas::receive_date_and_time_7F_t>(connector);
    // Leading zeros vanish in a number: 1012024 is 01 01 2024 and 80000 is 08 00 00.
    poll->date = 1012024;
    poll->time = 80000;
    // Only the address is kept, so poll must live for as long as the acknowledgement uses it.
    ack->query = poll.get();
    ack->write_connector();
    EXPECT_EQ(connector.calls, Calls{"write 7F 1012024 80000"});
    ack->connector = nullptr;
    EXPECT_EQ(error_text([&] { ack->write_connector(); }), "data = null");
    ack->query = nullptr;
    // The poll is looked at before the connector.
    EXPECT_EQ(error_text([&] { ack->write_connector(); }), "query = null");
    // Loading the acknowledgement needs neither poll nor connector; both are null here and nothing
    // is thrown.
    EXPECT_EQ(error_text([&] { ack->read_connector(); }), "");

    // Only the 7F poll is taken at the broadcast address.
    EXPECT_TRUE(poll->broadcast);
    EXPECT_EQ(error_text([&] { make(0x7E, true)->read_connector(); }), sas::error_not_implemented().what());
}

}  // namespace
