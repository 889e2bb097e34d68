#pragma once
// A connector that records the whole-message operations of the long polls
// whose answers the connector fills and takes as a whole (AFT, ticketing,
// game identity, progressive, bonus, tournament, feature and
// multi-denomination): each call as "read XX", "write XX" or "exchange XX"
// (XX the message's code; "write 86" for the one operation named after its
// data), the message it was given, and, for a read, a value written into the
// message so that the test sees the answer filled; the ROM signature
// operations with their bare values.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sas/codec/errors.h"
#include "sas/messages/aft_polls.h"
#include "sas/messages/bonus_tournament_polls.h"
#include "sas/messages/feature_polls.h"
#include "sas/messages/game_identity_polls.h"
#include "sas/messages/multi_denom_polls.h"
#include "sas/messages/progressive_polls.h"
#include "sas/messages/ticket_polls.h"
#include "tests/sas/messages/frame_cases.h"
#include "tests/sas/messages/message_probe.h"

namespace sas_test {

class whole_message_recorder_t : public recording_connector_t {
public:
    using recording_connector_t::read;
    using recording_connector_t::write;

// Each read fills one field of the answer with a mark of its own.
#define VEK_RECORD_WRITE(Message) \
    void write(sas::Message& m) override { note("write", m); }
#define VEK_RECORD_BOTH(Message, field, mark) \
    VEK_RECORD_WRITE(Message)                  \
    void read(sas::Message& m) override {      \
        note("read", m);                       \
        m.field = mark;                        \
    }
#define VEK_RECORD_EXCHANGE(Message) \
    void exchange(sas::Message& m) override { note("exchange", m); }
    VEK_RECORD_BOTH(game_id_info_1F_t, identity.max_bet, 0x1F)
    VEK_RECORD_BOTH(cash_out_ticket_info_3D_t, ticket_amount, 0x3D)
    VEK_RECORD_EXCHANGE(set_secure_validation_response_4C_t)
    VEK_RECORD_EXCHANGE(send_enhanced_validation_response_4D_t)
    VEK_RECORD_BOTH(send_game_n_configuration_response_53_t, identity.max_bet, 0x53)
    VEK_RECORD_BOTH(sas_version_serial_response_54_t, sas_version, "602")
    VEK_RECORD_BOTH(enabled_games_response_56_t, number_of_games, 0x56)
    VEK_RECORD_BOTH(pending_cashout_info_response_57_t, cashout_type, 0x57)
    VEK_RECORD_BOTH(receive_validation_number_response_58_t, status, 0x58)
    VEK_RECORD_BOTH(send_authentication_info_response_6E_t, status, 0x6E)
    VEK_RECORD_BOTH(ticket_validation_data_response_70_t, ticket_status, 0x70)
    VEK_RECORD_BOTH(redeem_ticket_response_71_t, machine_status, 0x71)
    VEK_RECORD_BOTH(aft_transfer_inter_response_72_t, transfer_status, 0x72)
    VEK_RECORD_BOTH(aft_register_machine_response_73_t, reg_status, 0x73)
    VEK_RECORD_BOTH(aft_lock_response_74_t, lock_status, 0x74)
    VEK_RECORD_WRITE(aft_set_receipt_data_75_t)
    VEK_RECORD_BOTH(aft_set_ticket_data_response_76_t, data_element, {0x76})
    VEK_RECORD_BOTH(aft_set_extended_validation_status_response_7B_t, status_bits, 0x7B)
    VEK_RECORD_BOTH(aft_set_extended_ticket_data_response_7C_t, ticket_data_status_flag, 0x7C)
    VEK_RECORD_BOTH(set_ticket_data_long_response_7D_t, ticket_data_status_flag, 0x7D)
    VEK_RECORD_WRITE(receive_progressive_amount_80_t)
    VEK_RECORD_BOTH(send_cumulative_progressive_wins_response_83_t, cumulative_progressive_wins, 83)
    VEK_RECORD_BOTH(send_progressive_win_amount_84_t, amount, 84)
    VEK_RECORD_BOTH(send_sas_progressive_win_response_85_t, amount, 85)
    void setMultipleProgressiveAmounts(sas::receive_multiple_progressive_amount_86_t& m) override {
        note("write", m);
    }
    VEK_RECORD_BOTH(send_multiple_sas_prog_win_response_87_t, wins, (sas::code_value_records_t{{1, 87}}))
    VEK_RECORD_WRITE(init_legacy_bonus_pay_8A_t)
    VEK_RECORD_WRITE(init_multiplied_jackpot_mode_8B_t)
    VEK_RECORD_WRITE(enter_tournament_mode_8C_t)
    VEK_RECORD_BOTH(card_info_response_8E_t, hand_type, 0x8E)
    VEK_RECORD_BOTH(physical_reel_stop_info_response_8F_t, stops[8], 0x8F)
    VEK_RECORD_BOTH(legacy_bonus_win_response_90_t, bonus, 90)
    VEK_RECORD_BOTH(remote_handpay_reset_response_94_t, reset_code, 0x94)
    VEK_RECORD_BOTH(send_tournament_games_played_response_95_t, meters[0], 0x95)
    VEK_RECORD_BOTH(send_tournament_games_won_response_96_t, meters[0], 0x96)
    VEK_RECORD_BOTH(send_tournament_credits_wagered_response_97_t, meters[0], 0x97)
    VEK_RECORD_BOTH(send_tournament_credits_won_response_98_t, meters[0], 0x98)
    VEK_RECORD_BOTH(send_tournament_meters_response_99_t, meters[3], 0x99)
    VEK_RECORD_BOTH(send_legacy_bonus_meters_response_9A_t, meters[2], 0x9A)
    VEK_RECORD_BOTH(send_enabled_features_response_A0_t, features[2], 0xA0)
    VEK_RECORD_BOTH(send_cash_out_limit_response_A4_t, cash_out_limit, 1200)
    VEK_RECORD_BOTH(jackpot_handpay_reset_method_response_A8_t, ack_code, 0xA8)
    VEK_RECORD_BOTH(multi_denom_preamble_response_B0_t, data_varies, "B0")
    VEK_RECORD_BOTH(current_player_denomination_response_B1_t, current_player_denomination, 0xB1)
    VEK_RECORD_BOTH(enabled_player_donominations_response_B2_t, player_denomination, "B2")
    VEK_RECORD_BOTH(token_denomination_response_B3_t, token_denomination, 0xB3)
    VEK_RECORD_BOTH(send_wager_category_info_response_B4_t, payback_percentage, "B4B4")
    VEK_RECORD_BOTH(send_ext_game_info_response_B5_t, game_name, "B5")
#undef VEK_RECORD_EXCHANGE
#undef VEK_RECORD_BOTH
#undef VEK_RECORD_WRITE

    uint16_t read_signature_seed() override {
        calls.push_back("read_signature_seed");
        return 0xABCD;
    }
    void write_signature_seed(uint16_t seed) override { calls.push_back("write_signature_seed " + std::to_string(seed)); }
    uint16_t read_signature() override {
        calls.push_back("read_signature");
        return 0x1234;
    }
    void write_signature(uint16_t signature) override {
        calls.push_back("write_signature " + std::to_string(signature));
    }

    const sas::sas_data_t* last = nullptr;  // the message of the last call

private:
    void note(const char* what, const sas::sas_data_t& message) {
        char code[4];
        std::snprintf(code, sizeof code, "%02X", message.command);
        calls.push_back(std::string(what) + " " + code);
        last = &message;
    }
};

// The answer of the code, paired with a poll of its code, hands itself to
// the connector's read of its class when it is read, and to the write when
// it is written, once each and nothing else.
inline void check_hands_itself_over(uint8_t code) {
    whole_message_recorder_t connector;
    const auto poll = make(code, false);
    const auto answer = make(code, true, connector);
    dynamic_cast<sas::sas_data_response_t&>(*answer).query = dynamic_cast<sas::sas_data_pool_t*>(poll.get());
    char name[4];
    std::snprintf(name, sizeof name, "%02X", code);
    answer->read_connector();
    EXPECT_EQ(connector.calls, std::vector<std::string>{std::string("read ") + name});
    EXPECT_EQ(connector.last, answer.get()) << name;
    connector.calls.clear();
    answer->write_connector();
    EXPECT_EQ(connector.calls, std::vector<std::string>{std::string("write ") + name});
    EXPECT_EQ(connector.last, answer.get()) << name;
}

// One handler of the answer of a code, answering a fresh poll of the code,
// and the calls it makes on a recording connector C.
struct handler_case_t {
    uint8_t code;
    bool read;  // read_connector, else write_connector
    std::vector<std::string> calls;
};

// Runs each handler on C, then checks that without a connector it fails with
// "data = null" and that the plain connector does not serve it.
template <class C>
void expect_handlers(const std::vector<handler_case_t>& cases) {
    for (const handler_case_t& c : cases) {
        const sas::command_info_t& entry = sas::get_command_table()[c.code];
        const auto poll = entry.poll_factory(sas::default_connector);
        C connector;
        const auto message = entry.response_factory(connector);
        auto& answer = dynamic_cast<sas::sas_data_response_t&>(*message);
        answer.query = dynamic_cast<sas::sas_data_pool_t*>(poll.get());
        const auto run = [&] { c.read ? answer.read_connector() : answer.write_connector(); };
        EXPECT_EQ(error_text(run), "") << int(c.code) << " read " << c.read;
        EXPECT_EQ(connector.calls, c.calls) << int(c.code) << " read " << c.read;

        answer.connector = nullptr;
        EXPECT_EQ(error_text(run), "data = null") << int(c.code) << " read " << c.read;
        answer.connector = &sas::default_connector;
        EXPECT_THROW(run(), sas::error_not_implemented) << int(c.code) << " read " << c.read;
    }
}

// The polls of these codes keep the handlers that no connector serves.
inline void expect_polls_without_handlers(const std::vector<uint8_t>& codes) {
    for (const uint8_t code : codes) {
        const auto poll = sas::get_command_table()[code].poll_factory(sas::default_connector);
        EXPECT_THROW(poll->read_connector(), sas::error_not_implemented) << int(code);
        EXPECT_THROW(poll->write_connector(), sas::error_not_implemented) << int(code);
    }
}

}  // namespace sas_test
