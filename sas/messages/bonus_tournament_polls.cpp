/*
 * Gives the byte layouts of the legacy bonus and tournament polls 8A to 8C and of the bonus win
 * answer 90, and lists the class pairs from 8A to 9A for the command table. The meter answers 95
 * to 9A get their layout from a template in the header.
 */
#include "sas/messages/bonus_tournament_polls.h"

#include "sas/messages/field_copy.h"

namespace sas {

void init_legacy_bonus_pay_8A_t::serialize(data_serial_t& visitor) {
    // Four BCD bytes hold eight digits, so 99,999,999 is the most the frame can carry although the
    // field is 64 bits wide.
    visitor.bcd4("bonus_amount", bonus_amount);
    visit_bin8(visitor, "tax_status", tax_status);
}

// Two BCD 4 limits and three single bytes make 11 bytes of data, 15 with address, command and CRC.
void init_multiplied_jackpot_mode_8B_t::serialize(data_serial_t& visitor) {
    visitor.bcd4("minimum_win", minimum_win);
    visitor.bcd4("maximum_win", maximum_win);
    visit_bin8(visitor, "multiplier_tax_status", multiplier_tax_status);
    visit_bin8(visitor, "enable", enable);
    visit_bin8(visitor, "wager_type", wager_type);
}

// The narrower fields go through visit_bcd with their byte count: 2 + 2 + 4 + 1 gives 9 bytes of
// data and a frame of 13.
void enter_tournament_mode_8C_t::serialize(data_serial_t& visitor) {
    visit_bcd(visitor, "game_number", game_number, 2);
    visit_bcd(visitor, "time", time, 2);
    visit_bcd(visitor, "credits", credits, 4);
    visit_bin8(visitor, "pulses", pulses);
}

void legacy_bonus_win_response_90_t::serialize(data_serial_t& visitor) {
    visit_bin8(visitor, "multiplier", multiplier);
    visit_bcd(visitor, "multiplied_win", multiplied_win, 4);
    visit_bin8(visitor, "tax_status", tax_status);
    visit_bcd(visitor, "bonus", bonus, 4);
}

std::vector<command_classes_t> bonus_tournament_polls_classes() {
    return {
        classes<init_legacy_bonus_pay_8A_t, init_legacy_bonus_pay_response_8A_t>(0x8A),
        classes<init_multiplied_jackpot_mode_8B_t, init_multiplied_jackpot_mode_response_8B_t>(0x8B),
        classes<enter_tournament_mode_8C_t, enter_tournament_mode_response_8C_t>(0x8C),
        classes<sas_data_pool_90_t, legacy_bonus_win_response_90_t>(0x90),
        classes<sas_data_pool_95_t, send_tournament_games_played_response_95_t>(0x95),
        classes<sas_data_pool_96_t, send_tournament_games_won_response_96_t>(0x96),
        classes<sas_data_pool_97_t, send_tournament_credits_wagered_response_97_t>(0x97),
        classes<sas_data_pool_98_t, send_tournament_credits_won_response_98_t>(0x98),
        classes<sas_data_pool_99_t, send_tournament_meters_response_99_t>(0x99),
        classes<sas_data_pool_9A_t, send_legacy_bonus_meters_response_9A_t>(0x9A),
    };
}

}  // namespace sas
