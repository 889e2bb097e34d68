// The feature, limit and handpay long polls 8E, 8F, 94, A0, A4, A8 and AA:
// their frames and what their handlers ask of the connector.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sas/codec/errors.h"
#include "sas/messages/feature_polls.h"
#include "tests/sas/messages/frame_cases.h"
#include "tests/sas/messages/whole_message_recorder.h"

namespace {

using namespace sas_test;

// Each row gives a code, poll or answer, a function that fills the fields and the bytes expected.
// check_frame_case sets address 1 and gives an answer its poll before the fill runs, so the rows
// set fields only. Frames quoted without with_crc, such as "01 8E" and the lone address byte of
// the AA acknowledgement, travel without a CRC.
TEST(SasFeatureFrames, PackAndUnpackAsQuoted) {
    const std::vector<frame_case_t> cases = {
        {"8E poll", 0x8E, false, [](auto&) {}, "01 8E"},
        {"8E answer", 0x8E, true,
         [](auto& m) {
             // The cast to a reference throws if the factory made another class, so a wrong table
             // entry fails here as well.
             auto& r = dynamic_cast<sas::card_info_response_8E_t&>(m);
             r.hand_type = 1;
             // Different values in each place, 10 to 14, make a swapped or repeated card show in
             // the bytes.
             for (uint8_t i = 0; i < 5; ++i)
                 r.hand[i] = uint8_t(0x10 + i);
         },
         with_crc("01 8E 01 10 11 12 13 14")},
        {"8F poll", 0x8F, false, [](auto&) {}, "01 8F"},
        {"8F answer, stops 0 to 8 in order", 0x8F, true,
         [](auto& m) {
             auto& r = dynamic_cast<sas::physical_reel_stop_info_response_8F_t&>(m);
             // Stop 0 gets 1 and stop 8 gets 9, so the frame shows the order directly.
             for (uint8_t i = 0; i < 9; ++i)
                 r.stops[i] = uint8_t(i + 1);
         },
         with_crc("01 8F 01 02 03 04 05 06 07 08 09")},
        {"94 poll, no fields", 0x94, false, [](auto&) {}, with_crc("01 94")},
        {"94 answer", 0x94, true, [](auto& m) { dynamic_cast<sas::remote_handpay_reset_response_94_t&>(m).reset_code = 2; },
         with_crc("01 94 02")},
        {"A0 poll", 0xA0, false, [](auto& m) { dynamic_cast<sas::sas_data_pool_M_game_t&>(m).game_number = 7; },
         with_crc("01 A0 00 07")},
        {"A0 answer", 0xA0, true,
         [](auto& m) {
             auto& r = dynamic_cast<sas::send_enabled_features_response_A0_t&>(m);
             r.game_number = 7;
             // Three different bytes go into the first places and the rest keep their zeros, so
             // the frame ends in 81 42 03 00 00 00.
             r.features[0] = 0x81;
             r.features[1] = 0x42;
             r.features[2] = 0x03;
         },
         with_crc("01 A0 00 07 81 42 03 00 00 00")},
        {"A4 poll", 0xA4, false, [](auto& m) { dynamic_cast<sas::sas_data_pool_M_game_t&>(m).game_number = 3; },
         with_crc("01 A4 00 03")},
        {"A4 answer", 0xA4, true,
         [](auto& m) {
             auto& r = dynamic_cast<sas::send_cash_out_limit_response_A4_t&>(m);
             r.game_number = 3;
             // The limit travels as BCD: 1200 becomes 12 00, where binary would give 04 B0.
             r.cash_out_limit = 1200;
         },
         with_crc("01 A4 00 03 12 00")},
        {"A8 poll", 0xA8, false,
         [](auto& m) { dynamic_cast<sas::jackpot_handpay_reset_method_A8_t&>(m).reset_method = 12; },
         with_crc("01 A8 12")},
        {"A8 answer", 0xA8, true,
         [](auto& m) { dynamic_cast<sas::jackpot_handpay_reset_method_response_A8_t&>(m).ack_code = 0xFF; },
         with_crc("01 A8 FF")},
        {"AA poll", 0xAA, false, [](auto& m) { dynamic_cast<sas::enable_game_auto_rebet_AA_t&>(m).enable = 1; },
         with_crc("01 AA 01")},
        {"AA acknowledgement", 0xAA, true, [](auto&) {}, "01"},
    };
    // A fatal failure ends only the case it occurs in; the rows after it still run.
    for (const frame_case_t& c : cases)
        check_frame_case(c);
}

// One BCD byte holds 0 to 99. A larger value is an error here, unlike the meters, which drop their
// high digits and pack.
TEST(SasFeatureFrames, OneByteBcdRefusesAThirdDigit) {
    const auto poll = make(0xA8, false);
    as<sas::jackpot_handpay_reset_method_A8_t>(poll).reset_method = 199;
    EXPECT_EQ(sas_test::packed(*poll), "parameter 'reset_method' write BCD, 199 has more than 2 digits");
    // 99 is the largest value that fits. The first eight characters are address, command and
    // field, which leaves the CRC out; the address is 00 because none was set.
    as<sas::jackpot_handpay_reset_method_A8_t>(poll).reset_method = 99;
    EXPECT_EQ(sas_test::packed(*poll).substr(0, 8), "00 A8 99");
}

TEST(SasFeatureHandlers, AnswersHandThemselvesToTheConnector) {
    // AA is left out because its answer acts on the poll's field and does not hand itself over.
    for (const uint8_t code : {0x8E, 0x8F, 0x94, 0xA0, 0xA4, 0xA8}) {
        check_hands_itself_over(code);
        const auto answer = make(code, true);
        // Without a connector the handler must report an error text and not call through the null
        // pointer.
        answer->connector = nullptr;
        EXPECT_EQ(error_text([&] { answer->read_connector(); }), "data = null") << int(code);
    }
}

// The order number has the code in its high byte and the switch in its low byte: 0xAA00 is 43520
// and 0xAA01 is 43521. An enable of 7 gives 43521 too, so the field is reduced to on or off and
// not copied into the order.
TEST(SasFeatureHandlers, AutoRebetOrdersOnOrOff) {
    struct Case {
        uint8_t enable;
        std::string order;
    };
    for (const Case& c : {Case{0, "execute_command 43520"}, Case{1, "execute_command 43521"},
                          Case{7, "execute_command 43521"}}) {
        // A new recorder for each case, since the comparison below expects exactly one call.
        whole_message_recorder_t connector;
        const auto poll = make(0xAA, false);
        as<sas::enable_game_auto_rebet_AA_t>(poll).enable = c.enable;
        const auto ack = make(0xAA, true, connector);
        // The acknowledgement has no fields of its own; the handler reads enable through this raw
        // pointer, so the poll has to outlive the call.
        as<sas::sas_data_response_t>(ack).query = &as<sas::sas_data_pool_t>(poll);
        ack->write_connector();
        EXPECT_EQ(connector.calls, std::vector<std::string>{c.order}) << int(c.enable);
    }
}

// Pins the order of the handler's checks: the poll comes first, then the connector. With both
// missing the text is therefore "query = null".
TEST(SasFeatureHandlers, AutoRebetNeedsItsPollFirst) {
    whole_message_recorder_t connector;
    const auto ack = make(0xAA, true, connector);
    ack->connector = nullptr;
    EXPECT_EQ(error_text([&] { ack->write_connector(); }), "query = null");
    // A poll of another class counts as no poll at all.
    const auto other = make(0xA8, false);
    as<sas::sas_data_response_t>(ack).query = &as<sas::sas_data_pool_t>(other);
    EXPECT_EQ(error_text([&] { ack->write_connector(); }), "query = null");
    // Once the right poll is there, the missing connector is what gets reported.
    const auto own = make(0xAA, false);
    as<sas::sas_data_response_t>(ack).query = &as<sas::sas_data_pool_t>(own);
    EXPECT_EQ(error_text([&] { ack->write_connector(); }), "data = null");
    EXPECT_THROW(make(0xAA, true)->read_connector(), sas::error_not_implemented);
    EXPECT_TRUE(connector.calls.empty());
}

TEST(SasFeatureHandlers, TheDefaultConnectorServesNone) {
    for (const uint8_t code : {0x8E, 0x8F, 0x94, 0xA0, 0xA4, 0xA8}) {
        const auto answer = make(code, true);
        EXPECT_THROW(answer->read_connector(), sas::error_not_implemented) << int(code);
        EXPECT_THROW(answer->write_connector(), sas::error_not_implemented) << int(code);
    }
    // The AA answer needs its own poll here, or it would stop at "query = null" before reaching
    // the connector.
    const auto poll = make(0xAA, false);
    const auto ack = make(0xAA, true);
    as<sas::sas_data_response_t>(ack).query = &as<sas::sas_data_pool_t>(poll);
    EXPECT_THROW(ack->write_connector(), sas::error_not_implemented);
}

}  // namespace
