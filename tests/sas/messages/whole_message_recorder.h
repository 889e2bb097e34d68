#pragma once
// A connector that records the whole-message operations of the progressive,
// bonus, tournament, feature and multi-denomination long polls: each call as
// "read XX" or "write XX" (XX the message's code; "write 86" for the one
// operation named after its data), the message it was given, and, for a
// read, a value written into the message so that the test sees the answer
// filled.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sas/messages/bonus_tournament_polls.h"
#include "sas/messages/feature_polls.h"
#include "sas/messages/multi_denom_polls.h"
#include "sas/messages/progressive_polls.h"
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
#undef VEK_RECORD_BOTH
#undef VEK_RECORD_WRITE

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

}  // namespace sas_test
