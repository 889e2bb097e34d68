// What the answers' handlers ask of the machine-data connector: the meters
// they read and store (code, game number, the dictionary's width), in which
// order, what they need first (their poll, a connector), and where they stop
// or carry on after a failure.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sas/codec/data_connector.h"
#include "sas/codec/errors.h"
#include "sas/messages/bill_config_08.h"
#include "sas/messages/command_table.h"
#include "sas/messages/meter_polls.h"
#include "tests/sas/codec/frame_bytes.h"
#include "tests/sas/messages/message_probe.h"

namespace {

using sas_test::error_text;
using Calls = std::vector<std::string>;

// Builds the answer through the command table's factory, so these tests also cover the link from a
// code to its type. The result has the base type; tests that need its fields cast it.
std::shared_ptr<sas::sas_data_t> answer_of(uint8_t code, sas::data_connector_t& connector) {
    return sas::get_command_table()[code].response_factory(connector);
}

TEST(SasMeterHandlers, SingleAndMultiMeterAnswersReadEachMeterInOrder) {
    struct Case {
        uint8_t code;
        Calls reads;
    };
    // The recorder prints code, game and width in decimal, so 4128 is 0x1020 and 36 is 0x24. The
    // order matters: in 19 and 1C, meter 36 comes between 1 and 2, and the values are stored in
    // this order.
    const std::vector<Case> cases = {
        {0x10, {"read_meter 4 0 4"}},
        {0x13, {"read_meter 36 0 4"}},
        {0x1A, {"read_meter 12 0 4"}},
        {0x20, {"read_meter 4128 0 4"}},
        {0x2C, {"read_meter 4140 0 4"}},
        {0x19, {"read_meter 0 0 4", "read_meter 1 0 4", "read_meter 36 0 4", "read_meter 2 0 4", "read_meter 5 0 4"}},
        {0x1C,
         {"read_meter 0 0 4", "read_meter 1 0 4", "read_meter 36 0 4", "read_meter 2 0 4", "read_meter 5 0 4",
          "read_meter 6 0 4", "read_meter 4097 0 4", "read_meter 4098 0 4"}},
        {0x1E,
         {"read_meter 64 0 4", "read_meter 66 0 4", "read_meter 67 0 4", "read_meter 68 0 4", "read_meter 70 0 4",
          "read_meter 71 0 4"}},
    };
    for (const Case& c : cases) {
        // A new connector for each case keeps the recorded calls of one answer from running into
        // the next.
        sas_test::recording_connector_t connector;
        const auto answer = answer_of(c.code, connector);
        answer->read_connector();
        EXPECT_EQ(connector.calls, c.reads) << int(c.code);
    }
}

TEST(SasMeterHandlers, ValuesGoBothWays) {
    sas_test::recording_connector_t connector;
    connector.meters = {{0x0000, 11}, {0x0006, 66}, {0x1002, 99}};
    const auto answer = answer_of(0x1C, connector);
    answer->read_connector();
    auto& fields = dynamic_cast<sas::meter_fields_response_t&>(*answer);
    // Values are found by their place in the read order, not by meter code: place 5 holds meter 6
    // and place 7 holds meter 4098, which is 0x1002. Meters not set in the recorder are read as 0.
    EXPECT_EQ(fields.values[0], 11u);
    EXPECT_EQ(fields.values[5], 66u);
    EXPECT_EQ(fields.values[7], 99u);
    connector.calls.clear();
    answer->write_connector();
    // The write uses the same order and codes as the read, so a value goes back to the meter it
    // came from. Each value stands between the game number and the width.
    EXPECT_EQ(connector.calls, (Calls{"write_meter 0 0 11 4", "write_meter 1 0 0 4", "write_meter 36 0 0 4",
                                      "write_meter 2 0 0 4", "write_meter 5 0 0 4", "write_meter 6 0 66 4",
                                      "write_meter 4097 0 0 4", "write_meter 4098 0 99 4"}));
}

TEST(SasMeterHandlers, GamesSinceKeepFourDigits) {
    sas_test::recording_connector_t connector;
    // 0x0025 and 0x0026 show as 37 and 38 in the calls. They are read with width 4, but the frame
    // gives each only two BCD bytes, so 123456 goes out as 34 56.
    connector.meters = {{0x0025, 123456}, {0x0026, 7}};
    const auto answer = answer_of(0x18, connector);
    answer->read_connector();
    answer->address = 1;
    std::vector<uint8_t> frame;
    answer->pack(frame);
    // Six bytes printed with single spaces take 6 * 2 + 5 = 17 characters, which leaves the CRC
    // out of the comparison.
    EXPECT_EQ(sas_test::hex(frame).substr(0, 17), "01 18 34 56 00 07");
    EXPECT_EQ(connector.calls, (Calls{"read_meter 37 0 4", "read_meter 38 0 4"}));
}

TEST(SasMeterHandlers, MultiMeterAnswerStopsAtTheFirstFailure) {
    sas_test::recording_connector_t connector;
    connector.meters = {{0x0000, 5}, {0x0024, 9}};
    connector.failing = {0x0001};
    const auto answer = answer_of(0x19, connector);
    EXPECT_EQ(error_text([&] { answer->read_connector(); }), "meter failed");
    auto& fields = dynamic_cast<sas::meter_fields_response_t&>(*answer);
    // What was read before the failure stays in the answer. Place 2 is still 0 although the
    // connector has 9 for meter 0x24, and the two recorded calls are the good read and the failing
    // one.
    EXPECT_EQ(fields.values[0], 5u);
    EXPECT_EQ(fields.values[2], 0u);
    EXPECT_EQ(connector.calls.size(), 2u);
}

TEST(SasMeterHandlers, NeedAConnector) {
    // The codes cover different kinds of answer. 2D belongs here too: its write does not need the
    // poll, so the missing connector is the first thing it reports.
    for (const uint8_t code : {0x0F, 0x10, 0x18, 0x1B, 0x2D}) {
        const auto answer = answer_of(code, sas::default_connector);
        answer->connector = nullptr;
        EXPECT_EQ(error_text([&] { answer->write_connector(); }), "data = null") << int(code);
    }
    const auto answer = answer_of(0x11, sas::default_connector);
    // The default connector is present but does not carry out the read, so the error differs from
    // that for a missing connector.
    EXPECT_THROW(answer->read_connector(), sas::error_not_implemented);
}

TEST(SasHandpayHandlers, HandTheWholeAnswerToTheConnector) {
    sas_test::recording_connector_t connector;
    const auto answer = answer_of(0x1B, connector);
    answer->read_connector();
    answer->write_connector();
    // No meter calls appear: the connector gets the message as a whole and fills in the fields
    // itself, as the amount below shows.
    EXPECT_EQ(connector.calls, (Calls{"read 1B", "write 1B"}));
    EXPECT_EQ(dynamic_cast<sas::handpay_info_1B_t&>(*answer).amount, 777u);
}

TEST(SasGameHandlers, HandPaidCreditsOfTheGameAsked) {
    sas_test::recording_connector_t connector;
    connector.meters = {{0x0003, 4242}};
    auto poll = sas::create<sas::total_hand_paid_cancelled_credits_2D_t>(connector);
    poll->game_number = 7;
    auto answer = sas::create<sas::total_hand_paid_cancelled_credits_response_2D_t>(connector);
    EXPECT_EQ(error_text([&] { answer->read_connector(); }), "query = null");
    // A poll of another type counts as no poll. If its type were not tested, the answer would take
    // its game number from the wrong message.
    auto other = sas::create<sas::delay_game_2E_t>(connector);
    answer->query = other.get();
    EXPECT_EQ(error_text([&] { answer->read_connector(); }), "query = null");
    // The poll is tested before the connector is used, so a refused read has no effect on the
    // machine.
    EXPECT_TRUE(connector.calls.empty());

    answer->query = poll.get();
    answer->read_connector();
    EXPECT_EQ(answer->game_number, 7);
    EXPECT_EQ(answer->hand_paid_credits, 4242u);
    answer->write_connector();
    // The second number in each call is game 7, taken from the poll when reading. The value 4242
    // then goes back to the same meter, 3, with the same width.
    EXPECT_EQ(connector.calls, (Calls{"read_meter 3 7 4", "write_meter 3 7 4242 4"}));
}

TEST(SasGameHandlers, DelayGamePassesThePollsDelay) {
    sas_test::recording_connector_t connector;
    auto answer = sas::create<sas::delay_game_response_2E_t>(connector);
    answer->connector = nullptr;
    // The poll is tested before the connector.
    EXPECT_EQ(error_text([&] { answer->write_connector(); }), "query = null");
    auto poll = sas::create<sas::delay_game_2E_t>(connector);
    // The delay is taken from the poll, not from the answer, which only acknowledges it. 0x1234 is
    // 4660 in the recorded call.
    poll->delay = 0x1234;
    answer->query = poll.get();
    EXPECT_EQ(error_text([&] { answer->write_connector(); }), "data = null");
    answer->connector = &connector;
    answer->write_connector();
    EXPECT_EQ(connector.calls, Calls{"delay_game 4660"});
    EXPECT_THROW(answer->read_connector(), sas::error_not_implemented);
}

TEST(SasGameHandlers, SelectedMetersAnswerWhatTheMachineCanGive) {
    sas_test::recording_connector_t connector;
    connector.meters = {{0x00, 10}, {0x0D, 20}, {0x05, 30}};
    connector.failing = {0x05};
    auto poll = sas::create<sas::meters_for_game_2F_t>(connector);
    poll->address = 1;
    poll->game_number = 3;
    // 3A is not in the dictionary, 05 fails in the machine, 00 is asked twice.
    poll->meter_codes = {0x00, 0x3A, 0x0D, 0x05, 0x00};
    auto answer = sas::create<sas::meters_for_game_response_2F_t>(connector);
    answer->query = poll.get();
    answer->read_connector();
    EXPECT_EQ(answer->game_number, 3);
    EXPECT_EQ(answer->meters, (sas::meter_records_t{{0x00, 10}, {0x0D, 20}, {0x00, 10}}));
    // 3A does not reach the connector, since it has no dictionary entry to give a width. 05 is
    // asked for but left out of the answer when it fails. The second 00 is read again and not
    // copied from the first.
    EXPECT_EQ(connector.calls,
              (Calls{"read_meter 0 3 4", "read_meter 13 3 5", "read_meter 5 3 4", "read_meter 0 3 4"}));

    answer->address = 1;
    std::vector<uint8_t> frame;
    answer->pack(frame);
    // Two bytes of game number, then one code byte and the value for each meter: 1 + 4 for 00, 1 +
    // 5 for 0D and 1 + 4 for the second 00, so 18 in all.
    EXPECT_EQ(frame[2], 2 + 5 + 6 + 5);

    connector.calls.clear();
    answer->write_connector();
    EXPECT_EQ(connector.calls, (Calls{"write_meter 0 3 10 4", "write_meter 13 3 20 5", "write_meter 0 3 10 4"}));
}

TEST(SasGameHandlers, SelectedMetersWithoutConnectorAnswerNoMeter) {
    auto poll = sas::create<sas::meters_for_game_2F_t>(sas::default_connector);
    poll->game_number = 9;
    poll->meter_codes = {0x00, 0x01};
    auto answer = sas::create<sas::meters_for_game_response_2F_t>(sas::default_connector);
    // An old entry is set beforehand so that the empty list below proves the read cleared it.
    answer->meters = {{0x05, 1}};
    EXPECT_EQ(error_text([&] { answer->read_connector(); }), "query = null");
    answer->query = poll.get();
    answer->connector = nullptr;
    // The missing connector is no error here: the answer names the game and lists no meters. A
    // missing poll still is one, as tested above.
    EXPECT_EQ(error_text([&] { answer->read_connector(); }), "");
    EXPECT_EQ(answer->game_number, 9);
    EXPECT_TRUE(answer->meters.empty());

    answer->meters = {{0x3A, 1}};
    answer->connector = &sas::default_connector;
    // Reading skips an unknown code, but writing one fails. The message is about the meter and not
    // the default connector, so the dictionary is searched before the connector is called.
    EXPECT_EQ(error_text([&] { answer->write_connector(); }), "meter not found");
}

TEST(SasControlHandlers, BillDenominationsAcknowledgementAppliesItsPoll) {
    sas_test::recording_connector_t connector;
    auto answer = sas::create<sas::config_bill_den_response_08_t>(connector);
    EXPECT_EQ(error_text([&] { answer->write_connector(); }), "query = null");
    auto wrong = sas::create<sas::delay_game_2E_t>(connector);
    answer->query = wrong.get();
    EXPECT_EQ(error_text([&] { answer->write_connector(); }), "query = null");
    EXPECT_TRUE(connector.calls.empty());
    auto poll = sas::create<sas::config_bill_den_08_t>(connector);
    answer->query = poll.get();
    answer->write_connector();
    // The answer has the connector apply the settings of its poll, which is why it refuses to go
    // on without a poll of the right type. Nothing can be read for it, so the read below throws.
    EXPECT_EQ(connector.calls, Calls{"write 08"});
    EXPECT_THROW(answer->read_connector(), sas::error_not_implemented);
}

}  // namespace
